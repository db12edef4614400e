/*
 * Maps each failure of the package search to one printed line and a coarser result: three
 * different LOCATE_ values end as UNPACK_BAD_PACKAGE, told apart only by their text. LOCATE_FOUND
 * would fall into the default and be reported as a read error, so callers must test for it first.
 */
#include "unpack/locate_status.h"

#include "platform/platform.h"
#include "unpack/extract.h"
#include "unpack/locator.h"

int StatusOfLocate(int rc, const char* szFile)
{
    switch (rc) {
    case LOCATE_NO_FILE:
        plat::eprintf("cannot open package \"%s\"\n", szFile);
        return UNPACK_NO_PACKAGE;
    case LOCATE_NO_MARKER:
        plat::eprintf("\"%s\" is not a valid package: no package marker found\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case LOCATE_TRUNCATED:
        plat::eprintf("\"%s\" is not a valid package: its tables reach past its head\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case LOCATE_TOO_MANY:
        plat::eprintf("\"%s\" is not a valid package: it changed while it was read\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case LOCATE_NO_MEMORY:
        plat::eprintf("not enough memory to read \"%s\"\n", szFile);
        return UNPACK_NO_MEMORY;
    default:
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return UNPACK_IO_ERROR;
    }
}
