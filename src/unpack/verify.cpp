/*
 * Loads a package's stored checksums and compares them with those computed as its bytes are read.
 * ReadChecksums must fill the CHECKSUMS first, because its bChecksums flag steers the later
 * checks: at 0 a mismatch counts for nothing and no file CRC is asked for. Failures become one
 * printed line and an UNPACK_ result.
 */
#include "unpack/verify.h"

#include "platform/platform.h"
#include "unpack/extract.h"
#include "unpack/trailer_reader.h"

namespace {

// A package without a trailer passes like a good one; a code not listed counts as a read failure.
int StatusOfTrailer(int rc, const char* szFile)
{
    switch (rc) {
    case TRAILER_GOOD:
    case TRAILER_NONE:
        return UNPACK_DONE;
    case TRAILER_DAMAGED:
        plat::eprintf("\"%s\" is not a valid package: its checksum trailer is damaged\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case TRAILER_TRUNCATED:
        plat::eprintf("\"%s\" is not a valid package: it ends inside its checksum trailer\n", szFile);
        return UNPACK_BAD_PACKAGE;
    default:
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return UNPACK_IO_ERROR;
    }
}

}  // namespace

int ReadChecksums(const char* szFile, int nHandle, uint32_t ulLength, const FILEHEADER* pfh,
                  uint16_t nCount, uint32_t ulStartPos, PCHECKSUMS pck)
{
    pck->bChecksums = 0;
    pck->ulHeadCrc = 0;
    // One spare byte keeps an empty array a valid block.
    pck->pulFileCrc = static_cast<uint32_t*>(
        plat::malloc(static_cast<size_t>(nCount) * sizeof(uint32_t) + 1));
    if (pck->pulFileCrc == nullptr) {
        plat::eprintf("not enough memory for the checksums of \"%s\"\n", szFile);
        return UNPACK_NO_MEMORY;
    }
    // The payload ends behind its last file: a start of 100 with sizes 40 and 60 gives 200.
    uint32_t ulEnd = ulStartPos;
    for (uint16_t i = 0; i < nCount; ++i)
        ulEnd += pfh[i].ulSize;
    int rc = ReadTrailer(nHandle, ulLength, nCount, ulEnd, pck->pulFileCrc, &pck->ulHeadCrc);
    // Stays 0 when there is no trailer, although the call then succeeds and the array remains to
    // be released.
    pck->bChecksums = rc == TRAILER_GOOD ? 1 : 0;
    int nStatus = StatusOfTrailer(rc, szFile);
    if (nStatus != UNPACK_DONE)
        ReleaseChecksums(pck);
    return nStatus;
}

void ReleaseChecksums(PCHECKSUMS pck)
{
    plat::free(pck->pulFileCrc);
    pck->pulFileCrc = nullptr;
    // With the flag off, CheckFileBytes returns before it would index the array just freed.
    pck->bChecksums = 0;
}

int CheckHeadBytes(const char* szFile, int nHandle, uint32_t ulStartPos, const CHECKSUMS* pck)
{
    // Needed without checksums too, as this read moves the position to the payload start.
    int rc = CheckHead(nHandle, ulStartPos, pck->ulHeadCrc);
    if (rc == HEAD_READ_ERROR) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return UNPACK_IO_ERROR;
    }
    if (pck->bChecksums && rc == HEAD_DAMAGED) {
        plat::eprintf("\"%s\" is damaged: the checksum of its head does not match\n", szFile);
        return UNPACK_DAMAGED;
    }
    return UNPACK_DONE;
}

uint32_t* FileCrcSlot(const CHECKSUMS* pck, uint32_t* pulCrc)
{
    return pck->bChecksums ? pulCrc : nullptr;
}

int CheckFileBytes(const CHECKSUMS* pck, uint16_t i, const char* szName, uint32_t ulCrc)
{
    if (!pck->bChecksums || pck->pulFileCrc[i] == ulCrc)
        return UNPACK_DONE;
    ReportDamaged(szName);
    return UNPACK_DAMAGED;
}

void ReportDamaged(const char* szName)
{
    plat::eprintf("\"%s\" is damaged: its checksum does not match\n", szName);
}
