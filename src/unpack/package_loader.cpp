/*
 * Loads a package in two passes over its head, the first for the counts and the second to fill
 * tables of that size, then opens the file again and checks it. The checks build on each other:
 * table bounds first, then the trailer, then the size table, which needs the trailer's checksums.
 * A failure in any of them returns to LoadPackage, which releases everything through
 * UnloadPackage. The size table passes through the shared g_buf and must be used before anything
 * else fills it.
 */
#include "unpack/package_loader.h"

#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/package_check.h"
#include "unpack/package_faults.h"
#include "unpack/unpack_result.h"

namespace {

// The line and result for a GetFilesInfoAndStartPos result other than
// LOCATE_FOUND.
int StatusOfLocate(int rc, const char* szFile)
{
    switch (rc) {
    case LOCATE_NO_FILE:
        return ReportNoPackage(szFile);
    case LOCATE_NO_MARKER:
        return ReportInvalid(szFile, "no package marker found");
    case LOCATE_TRUNCATED:
        return ReportInvalid(szFile, "its tables reach past its head");
    case LOCATE_TOO_MANY:
        return ReportInvalid(szFile, "it changed while it was read");
    case LOCATE_NO_MEMORY:
        plat::eprintf("not enough memory to read \"%s\"\n", szFile);
        return UNPACK_NO_MEMORY;
    default:
        return ReportUnreadable(szFile);
    }
}

// Reads the trailer of the open package into p->ck; a package without one
// gives bChecksums 0. The file position is 0 afterwards.
int ReadChecksums(const char* szFile, LOADEDPACKAGE* p)
{
    const PACKAGETABLES* pt = &p->tables;
    // One checksum for each file record, record 0 of a compressed package included. It belongs to
    // *p from here on, so the error returns below do not free it.
    p->ck.pulFileCrc = static_cast<uint32_t*>(plat::malloc(static_cast<size_t>(pt->nCount) * sizeof(uint32_t)));
    if (p->ck.pulFileCrc == nullptr) {
        plat::eprintf("not enough memory for the checksums of \"%s\"\n", szFile);
        return UNPACK_NO_MEMORY;
    }
    // The end of the payload, where the trailer is looked for. The sum cannot wrap, because
    // CheckPackageTables has already taken every size off the bytes left in the file.
    uint32_t ulEnd = pt->ulPayloadStart;
    for (uint16_t i = 0; i < pt->nCount; ++i)
        ulEnd += pt->pfh[i].ulSize;
    int rc = ReadTrailer(p->nHandle, p->ulLength, pt->nCount, ulEnd, p->ck.pulFileCrc, &p->ck.ulHeadCrc);
    p->ck.bChecksums = rc == TRAILER_GOOD ? 1 : 0;
    switch (rc) {
    case TRAILER_GOOD:
    case TRAILER_NONE:
        return UNPACK_DONE;
    case TRAILER_DAMAGED:
        return ReportInvalid(szFile, "its checksum trailer is damaged");
    case TRAILER_TRUNCATED:
        return ReportInvalid(szFile, "it ends inside its checksum trailer");
    default:
        return ReportUnreadable(szFile);
    }
}

// Reads the size table of a compressed package and checks it; the file
// position is 0 afterwards.
int CheckSizes(const char* szFile, LOADEDPACKAGE* p)
{
    const PACKAGETABLES* pt = &p->tables;
    p->bCompressed = 1;
    int nStatus = ReadSizeTable(szFile, p);
    if (nStatus != UNPACK_DONE)
        return nStatus;
    // Puts the position back to 0, as LoadPackage promises; the table itself is already in g_buf.
    if (plat::seek(p->nHandle, 0) != 0)
        return ReportUnreadable(szFile);
    // The checksum is tested before the contents, so a damaged table is reported as damage and not
    // as a bad record.
    if (!FileMatches(&p->ck, 0, plat::crc32(0, g_buf, static_cast<uint16_t>(pt->pfh[0].ulSize))))
        return ReportPartDamaged(szFile, "size table");
    uint16_t nRecord = 0;
    switch (CheckSizeTable(pt->pfh, pt->nCount, g_buf, &nRecord)) {
    case SIZES_VALID:
        return UNPACK_DONE;
    case SIZES_BAD_METHOD:
        return ReportBadRecord(szFile, "file", nRecord, "is stored by a method this program cannot read");
    case SIZES_BAD_SIZE:
        return ReportBadRecord(szFile, "file", nRecord, "has sizes that its method cannot give");
    default:
        return ReportBadRecord(szFile, "file", 0, "is no valid size table");
    }
}

// Opens the package whose tables *p holds, checks them against the file
// and reads the trailer.
int OpenAndCheck(const char* szFile, LOADEDPACKAGE* p)
{
    // The search closed its own handle, so the package is opened anew. The early returns leave
    // this handle open for UnloadPackage to close.
    p->nHandle = plat::open(szFile, plat::OPEN_READ);
    if (p->nHandle < 0)
        return ReportNoPackage(szFile);
    int32_t lLength = plat::filelength(p->nHandle);
    if (lLength < 0)
        return ReportUnreadable(szFile);
    p->ulLength = static_cast<uint32_t>(lLength);
    int nStatus = CheckPackageTables(szFile, &p->tables, p->ulLength);
    // Must follow the table check, since ReadChecksums adds up the sizes without testing them.
    if (nStatus == UNPACK_DONE)
        nStatus = ReadChecksums(szFile, p);
    if (nStatus == UNPACK_DONE && IsCompressedTable(p->tables.pfh, p->tables.nCount))
        nStatus = CheckSizes(szFile, p);
    return nStatus;
}

}  // namespace

int LoadPackage(const char* szFile, LOADEDPACKAGE* p)
{
    plat::memset(p, 0, sizeof *p);
    // After the memset the handle would be 0, which ClosePackage would take for an open file.
    p->nHandle = -1;
    PACKAGETABLES* pt = &p->tables;
    // The table pointers are still null, so this call only delivers the counts. It holds nothing
    // when it fails, hence the plain return.
    int rc = GetFilesInfoAndStartPos(szFile, pt);
    if (rc != LOCATE_FOUND)
        return StatusOfLocate(rc, szFile);
    pt->pfh = static_cast<PFILEHEADER>(plat::malloc(static_cast<size_t>(pt->nCount) * sizeof(FILEHEADER)));
    pt->pmed = static_cast<PMYEXEDATA>(plat::malloc(static_cast<size_t>(pt->nCmdCount) * sizeof(MYEXEDATA)));
    int nStatus = UNPACK_DONE;
    if (pt->pfh == nullptr || pt->pmed == nullptr) {
        plat::eprintf("not enough memory for the tables of \"%s\"\n", szFile);
        nStatus = UNPACK_NO_MEMORY;
    } else {
        // Fills the tables, whose counts now serve as capacities; a file that has more records by
        // now gives LOCATE_TOO_MANY.
        rc = GetFilesInfoAndStartPos(szFile, pt);
        nStatus = rc == LOCATE_FOUND ? OpenAndCheck(szFile, p) : StatusOfLocate(rc, szFile);
    }
    // Covers each failure after the first allocation, including the case where only one of the two
    // tables was obtained.
    if (nStatus != UNPACK_DONE)
        UnloadPackage(p);
    return nStatus;
}

void ClosePackage(LOADEDPACKAGE* p)
{
    if (p->nHandle >= 0)
        plat::close(p->nHandle);
    // Makes a second call harmless, so UnloadPackage may follow an early ClosePackage.
    p->nHandle = -1;
}

int ReadSizeTable(const char* szFile, const LOADEDPACKAGE* p)
{
    uint16_t unSize = static_cast<uint16_t>(p->tables.pfh[0].ulSize);
    // A short read counts as a failure, so g_buf holds the whole table whenever UNPACK_DONE is
    // returned.
    if (plat::seek(p->nHandle, p->tables.ulPayloadStart) != 0
        || plat::read(p->nHandle, g_buf, unSize) != static_cast<int>(unSize))
        return ReportUnreadable(szFile);
    return UNPACK_DONE;
}

int GetSizeRecord(const LOADEDPACKAGE* p, uint16_t i, uint32_t ulResume, SIZERECORD* psr)
{
    psr->ulOriginal = p->tables.pfh[i].ulSize;
    psr->bMethod = METHOD_STORED;
    // Leaves the stored defaults in place, and keeps i - 1 below from wrapping for record 0.
    if (!p->bCompressed || i == 0)
        return 0;
    // File record i has entry i - 1, as record 0 is the table itself: record 1 is found
    // SizeTableBytes(0) behind the payload's start.
    uint32_t ulAt = p->tables.ulPayloadStart + SizeTableBytes(static_cast<uint16_t>(i - 1));
    // The last seek returns to ulResume, so a caller in the middle of reading a file can go on.
    // After -1 the position and *psr are not to be relied on.
    if (plat::seek(p->nHandle, ulAt) != 0 || plat::read(p->nHandle, psr, sizeof *psr) != static_cast<int>(sizeof *psr)
        || plat::seek(p->nHandle, ulResume) != 0)
        return -1;
    return 0;
}

void UnloadPackage(LOADEDPACKAGE* p)
{
    ClosePackage(p);
    ReleaseChecksums(&p->ck);
    plat::free(p->tables.pmed);
    plat::free(p->tables.pfh);
    p->tables.pmed = nullptr;
    p->tables.pfh = nullptr;
}
