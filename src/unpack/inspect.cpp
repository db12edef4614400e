#include "unpack/inspect.h"

#include "package/size_table.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/compressed_reading.h"
#include "unpack/inflate.h"
#include "unpack/package_faults.h"
#include "unpack/package_loader.h"
#include "unpack/unpack_result.h"

namespace {

// -1 once any line of the listing could not be written.
int s_nShown = 0;

// A listing that did not reach standard output is no listing: the run ends
// as a failed write unless it failed already.
int StatusOfListing(int nStatus)
{
    if (s_nShown >= 0 || nStatus != UNPACK_DONE)
        return nStatus;
    plat::eprintf("cannot write to standard output\n");
    return UNPACK_IO_ERROR;
}

void Note(int nWritten)
{
    if (nWritten < 0)
        s_nShown = -1;
}

// Reads record i's bytes from ulAt, inflated when its size record *psr
// says so, into *pulCrc (of the original bytes); CHUNKS_BAD_STREAM for a
// damaged stream.
int CheckRecord(const LOADEDPACKAGE* p, uint16_t i, const SIZERECORD* psr, uint32_t ulAt, uint32_t* pulCrc)
{
    uint32_t ulStored = p->tables.pfh[i].ulSize;
    // A damaged stream may stop anywhere in its bytes; a program without the
    // inflater copies each record to its end, where the next one starts.
    if (g_bReadsCompressed && plat::seek(p->nHandle, ulAt) != 0)
        return CHUNKS_READ_FAILED;
    if (g_bReadsCompressed && psr->bMethod == METHOD_DEFLATE)
        return InflateChunks(p->nHandle, -1, ulStored, psr->ulOriginal, pulCrc);
    return CopyChunks(p->nHandle, -1, ulStored, pulCrc);
}

// Reads the head (checked against its CRC when there are checksums), then
// every file; *pbHead is 1 for a damaged head, *pnDamaged the first damaged
// file or nCount. The size table of a compressed package was checked when
// it was loaded and gets no line. UNPACK_DONE, UNPACK_IO_ERROR or
// UNPACK_NO_MEMORY.
int CheckAll(const char* szFile, const LOADEDPACKAGE* p, int* pbHead, uint16_t* pnDamaged)
{
    const PACKAGETABLES* pt = &p->tables;
    int rc = CheckHead(p->nHandle, pt->ulPayloadStart, p->ck.ulHeadCrc);
    if (rc == HEAD_READ_ERROR)
        return ReportUnreadable(szFile);
    *pbHead = p->ck.bChecksums && rc == HEAD_DAMAGED;
    *pnDamaged = pt->nCount;
    uint16_t nFirst = IsCompressedPackage(p) ? 1 : 0;
    uint32_t ulAt = pt->ulPayloadStart + (IsCompressedPackage(p) ? pt->pfh[0].ulSize : 0);
    for (uint16_t i = nFirst; i < pt->nCount; ulAt += pt->pfh[i].ulSize, ++i) {
        const FILEHEADER* pfh = &pt->pfh[i];
        SIZERECORD sr;
        uint32_t ulCrc = 0;
        int rcCheck = GetSizeRecord(p, i, ulAt, &sr) == 0 ? CheckRecord(p, i, &sr, ulAt, &ulCrc) : CHUNKS_READ_FAILED;
        if (rcCheck == CHUNKS_READ_FAILED)
            return ReportContentsUnreadable(pfh->szFileName);
        if (g_bReadsCompressed && rcCheck == CHUNKS_NO_MEMORY)
            return ReportNoInflateMemory(pfh->szFileName);
        bool bGood = rcCheck == CHUNKS_DONE && FileMatches(&p->ck, i, ulCrc);
        const char* szVerdict = "not checked: no checksums";
        if (p->ck.bChecksums || !bGood)
            szVerdict = bGood ? "ok" : "damaged";
        if (!bGood && *pnDamaged == pt->nCount)
            *pnDamaged = i;
        Note(plat::printf("file \"%s\" %lu bytes: %s\n", pfh->szFileName, static_cast<unsigned long>(sr.ulOriginal),
                          szVerdict));
    }
    return UNPACK_DONE;
}

// What the files of a compressed package take, as a share of their
// original bytes in whole percent (rounded down; 100 for no bytes), without
// passing 32 bits.
unsigned long Percent(uint32_t ulStored, uint32_t ulOriginal)
{
    if (ulOriginal == 0)
        return 100;
    if (ulOriginal >= 0x1000000u)
        return ulStored / (ulOriginal / 100);
    return static_cast<unsigned long>(ulStored) * 100 / ulOriginal;
}

// The lines of the files of -L; a compressed package adds each file's
// stored size and method from its size table, and the share of all of them.
int ListFiles(const char* szFile, const LOADEDPACKAGE* p)
{
    const PACKAGETABLES* pt = &p->tables;
    const unsigned char* pSizes = IsCompressedPackage(p) ? g_buf : nullptr;
    if (pSizes != nullptr && ReadSizeTable(szFile, p) != UNPACK_DONE)
        return UNPACK_IO_ERROR;
    uint32_t ulOriginal = 0;
    uint32_t ulStored = 0;
    for (uint16_t i = IsCompressedPackage(p) ? 1 : 0; i < pt->nCount; ++i) {
        const FILEHEADER* pfh = &pt->pfh[i];
        uint32_t ulSize = OriginalSize(pt->pfh, pSizes, i);
        Note(plat::printf("file \"%s\" %lu bytes", pfh->szFileName, static_cast<unsigned long>(ulSize)));
        if (pSizes != nullptr)
            Note(plat::printf(", %s %lu bytes",
                              StorageMethod(pSizes, i) == METHOD_DEFLATE ? "deflated to" : "stored in",
                              static_cast<unsigned long>(pfh->ulSize)));
        Note(plat::printf("\n"));
        ulOriginal += ulSize;
        ulStored += pfh->ulSize;
    }
    if (pSizes != nullptr)
        Note(plat::printf("compressed: %lu bytes in %lu (%lu%%)\n", static_cast<unsigned long>(ulOriginal),
                          static_cast<unsigned long>(ulStored), Percent(ulStored, ulOriginal)));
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
    s_nShown = 0;
    nStatus = CheckAll(szFile, &pkg, &bHead, &nDamaged);
    if (nStatus == UNPACK_DONE && bHead)
        nStatus = ReportHeadDamaged(szFile);
    else if (nStatus == UNPACK_DONE && nDamaged < pkg.tables.nCount)
        nStatus = ReportFileDamaged(pkg.tables.pfh[nDamaged].szFileName);
    UnloadPackage(&pkg);
    return StatusOfListing(nStatus);
}

int ListPackage(const char* szFile)
{
    LOADEDPACKAGE pkg;
    int nStatus = LoadPackage(szFile, &pkg);
    if (nStatus != UNPACK_DONE)
        return nStatus;
    const PACKAGETABLES* pt = &pkg.tables;
    s_nShown = 0;
    nStatus = ListFiles(szFile, &pkg);
    for (uint16_t i = 0; nStatus == UNPACK_DONE && i < pt->nCmdCount; ++i) {
        const MYEXEDATA* p = &pt->pmed[i];
        Note(plat::printf("command %u: disks \"%s\" needs \"%s\" runs \"%s\"\n",
                          static_cast<unsigned>(i + 1), p->szDiskName, p->szNeedFiles, p->szCommand));
    }
    if (nStatus == UNPACK_DONE)
        Note(plat::printf("checksums: %s\n", pkg.ck.bChecksums ? "yes" : "no"));
    UnloadPackage(&pkg);
    return StatusOfListing(nStatus);
}
