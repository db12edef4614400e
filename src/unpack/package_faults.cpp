/*
 * Keeps the wording of each package fault together with its result, so that a caller can print and
 * fail in one return statement. The functions hold no state and release nothing; closing and
 * freeing stay with the caller.
 */
#include "unpack/package_faults.h"

#include "platform/platform.h"
#include "unpack/unpack_result.h"

int ReportNoPackage(const char* szFile)
{
    plat::eprintf("cannot open package \"%s\"\n", szFile);
    return UNPACK_NO_PACKAGE;
}

int ReportUnreadable(const char* szFile)
{
    plat::eprintf("cannot read package \"%s\"\n", szFile);
    return UNPACK_IO_ERROR;
}

// szWhy follows the colon, so it is a clause without a full stop or line break.
int ReportInvalid(const char* szFile, const char* szWhy)
{
    plat::eprintf("\"%s\" is not a valid package: %s\n", szFile, szWhy);
    return UNPACK_BAD_PACKAGE;
}

int ReportCompressedPackage(const char* szFile)
{
    plat::eprintf("\"%s\" is a compressed package, which this program cannot read\n", szFile);
    return UNPACK_BAD_PACKAGE;
}

int ReportHeadDamaged(const char* szFile)
{
    return ReportPartDamaged(szFile, "head");
}

int ReportPartDamaged(const char* szFile, const char* szPart)
{
    plat::eprintf("\"%s\" is damaged: the checksum of its %s does not match\n", szFile, szPart);
    return UNPACK_DAMAGED;
}

// szKind, uRecord and szFault join into one clause: "file", 3 and "has no valid file name" end the
// line with "file record 3 has no valid file name". The number is printed as given, and the
// callers count from 0.
int ReportBadRecord(const char* szFile, const char* szKind, unsigned uRecord, const char* szFault)
{
    plat::eprintf("\"%s\" is not a valid package: %s record %u %s\n", szFile, szKind, uRecord, szFault);
    return UNPACK_BAD_PACKAGE;
}

int ReportFileDamaged(const char* szName)
{
    plat::eprintf("\"%s\" is damaged: its checksum does not match\n", szName);
    return UNPACK_DAMAGED;
}

int ReportContentsUnreadable(const char* szName)
{
    plat::eprintf("cannot read the contents of \"%s\" from the package\n", szName);
    return UNPACK_IO_ERROR;
}

int ReportNoInflateMemory(const char* szName)
{
    plat::eprintf("not enough memory to inflate \"%s\"\n", szName);
    return UNPACK_NO_MEMORY;
}
