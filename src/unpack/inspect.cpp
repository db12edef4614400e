#include "unpack/inspect.h"

#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/package_faults.h"
#include "unpack/package_loader.h"
#include "unpack/unpack_result.h"

namespace {

// Reads the head (checked against its CRC when there are checksums), then
// every file; *pbHead is 1 for a damaged head, *pnDamaged the first damaged
// file or nCount. UNPACK_DONE or UNPACK_IO_ERROR.
int CheckAll(const char* szFile, const LOADEDPACKAGE* p, int* pbHead, uint16_t* pnDamaged)
{
    const PACKAGETABLES* pt = &p->tables;
    int rc = CheckHead(p->nHandle, pt->ulPayloadStart, p->ck.ulHeadCrc);
    if (rc == HEAD_READ_ERROR)
        return ReportUnreadable(szFile);
    *pbHead = p->ck.bChecksums && rc == HEAD_DAMAGED;
    *pnDamaged = pt->nCount;
    for (uint16_t i = 0; i < pt->nCount; ++i) {
        const FILEHEADER* pfh = &pt->pfh[i];
        uint32_t ulCrc = 0;
        if (CopyChunks(p->nHandle, -1, pfh->ulSize, &ulCrc) != CHUNKS_DONE)
            return ReportContentsUnreadable(pfh->szFileName);
        const char* szVerdict = "not checked: no checksums";
        if (p->ck.bChecksums)
            szVerdict = FileMatches(&p->ck, i, ulCrc) ? "ok" : "damaged";
        if (!FileMatches(&p->ck, i, ulCrc) && *pnDamaged == pt->nCount)
            *pnDamaged = i;
        plat::printf("file \"%s\" %lu bytes: %s\n", pfh->szFileName,
                     static_cast<unsigned long>(pfh->ulSize), szVerdict);
    }
    return UNPACK_DONE;
}

}  // namespace

int TestPackage(const char* szFile)
{
    LOADEDPACKAGE pkg;
    int nStatus = LoadPackage(szFile, &pkg);
    if (nStatus != UNPACK_DONE)
        return nStatus;
    int bHead = 0;
    uint16_t nDamaged = 0;
    nStatus = CheckAll(szFile, &pkg, &bHead, &nDamaged);
    if (nStatus == UNPACK_DONE && bHead)
        nStatus = ReportHeadDamaged(szFile);
    else if (nStatus == UNPACK_DONE && nDamaged < pkg.tables.nCount)
        nStatus = ReportFileDamaged(pkg.tables.pfh[nDamaged].szFileName);
    UnloadPackage(&pkg);
    return nStatus;
}

int ListPackage(const char* szFile)
{
    LOADEDPACKAGE pkg;
    int nStatus = LoadPackage(szFile, &pkg);
    if (nStatus != UNPACK_DONE)
        return nStatus;
    const PACKAGETABLES* pt = &pkg.tables;
    for (uint16_t i = 0; i < pt->nCount; ++i)
        plat::printf("file \"%s\" %lu bytes\n", pt->pfh[i].szFileName,
                     static_cast<unsigned long>(pt->pfh[i].ulSize));
    for (uint16_t i = 0; i < pt->nCmdCount; ++i) {
        const MYEXEDATA* p = &pt->pmed[i];
        plat::printf("command %u: disks \"%s\" needs \"%s\" runs \"%s\"\n",
                     static_cast<unsigned>(i + 1), p->szDiskName, p->szNeedFiles, p->szCommand);
    }
    plat::printf("checksums: %s\n", pkg.ck.bChecksums ? "yes" : "no");
    UnloadPackage(&pkg);
    return UNPACK_DONE;
}
