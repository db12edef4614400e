/*
 * Prints what LoadPackage has read: the file table, then the command table, then whether a
 * checksum trailer was found.
 */
#include "unpack/list_mode.h"

#include "unpack/extract.h"
#include "platform/platform.h"
#include "unpack/package_loader.h"

int ListPackage(const char* szFile)
{
    LOADEDPACKAGE pkg;
    int nStatus = LoadPackage(szFile, &pkg);
    // LoadPackage has printed its line and holds nothing on failure, so there is nothing to unload
    // here.
    if (nStatus != UNPACK_DONE)
        return nStatus;
    for (uint16_t i = 0; i < pkg.nCount; ++i)
        plat::printf("file \"%s\" %lu bytes\n", pkg.pfh[i].szFileName,
                     static_cast<unsigned long>(pkg.pfh[i].ulSize));
    for (uint16_t i = 0; i < pkg.nCmdCount; ++i) {
        const MYEXEDATA* p = &pkg.pmed[i];
        plat::printf("command %u: disks \"%s\" needs \"%s\" runs \"%s\"\n",
                     static_cast<unsigned>(i + 1), p->szDiskName, p->szNeedFiles, p->szCommand);
    }
    plat::printf("checksums: %s\n", pkg.ck.bChecksums ? "yes" : "no");
    // Comes after the last print, because it frees both tables.
    UnloadPackage(&pkg);
    return UNPACK_DONE;
}
