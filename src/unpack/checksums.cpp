/*
 * Decides whether a package carries usable checksums and compares its head and files with them.
 * ReadTrailer sorts the bytes behind the payload into a TRAILER_ result and rewinds, so that
 * CheckHeadBytes can then read the head from position 0. The later per-file calls depend on
 * bChecksums alone. All reads here share g_buf, so each one overwrites the last.
 */
#include "unpack/checksums.h"

#include "package/checksum_trailer.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/package_faults.h"
#include "unpack/unpack_result.h"

namespace {

// Reads unCount bytes at ulOffset into g_buf; 0, or -1 when fewer arrive.
int ReadAt(int nHandle, uint32_t ulOffset, uint16_t unCount)
{
    if (plat::seek(nHandle, ulOffset) != 0)
        return -1;
    return plat::read(nHandle, g_buf, unCount) == static_cast<int>(unCount) ? 0 : -1;
}

// What the bytes behind the payload hold, read from both ends. The file's
// last bytes decide when they are a footer, even where the payload reaches
// into them: then the trailer does not sit behind the payload.
int Classify(int nHandle, uint32_t ulLength, uint16_t nCount, uint32_t ulPayloadEnd,
             uint32_t* pulFileCrc, uint32_t* pulHeadCrc)
{
    // Also keeps the subtraction below from wrapping around.
    if (ulPayloadEnd > ulLength)
        return TRAILER_TRUNCATED;
    uint32_t ulExtra = ulLength - ulPayloadEnd;
    uint32_t ulSize = TrailerSize(nCount);
    int bStart = 0;
    if (ulExtra != 0) {
        uint32_t ulSignature = TRAILER_SIGNATURE_SIZE;
        // A tail shorter than the signature is read only as far as it goes: with 2 bytes left, 2
        // are compared.
        uint16_t unStart = static_cast<uint16_t>(ulExtra < ulSignature ? ulExtra : ulSignature);
        if (ReadAt(nHandle, ulPayloadEnd, unStart) != 0)
            return TRAILER_READ_ERROR;
        // Kept now, because the footer read below reuses g_buf.
        bStart = StartsSignature(g_buf, unStart);
    }
    int bFooter = 0;
    if (ulLength >= FOOTER_SIZE) {
        if (ReadAt(nHandle, ulLength - FOOTER_SIZE, FOOTER_SIZE) != 0)
            return TRAILER_READ_ERROR;
        // With fewer extra bytes than a footer, the bytes read begin inside the payload, so
        // IsFooter judges them together with the file length.
        bFooter = ulExtra >= FOOTER_SIZE ? StartsSignature(g_buf, TRAILER_SIGNATURE_SIZE)
                                         : IsFooter(g_buf, ulLength);
    }
    if (!bStart && !bFooter)
        return TRAILER_NONE;
    // Too few bytes with a footer at the end mean damage, since the file's end is present; without
    // one the file was cut off.
    if (ulExtra < ulSize)
        return bFooter ? TRAILER_DAMAGED : TRAILER_TRUNCATED;
    if (ulExtra != ulSize)
        return TRAILER_DAMAGED;
    // At most 22 + 4 x 1,723 bytes: it fits g_buf.
    if (ReadAt(nHandle, ulPayloadEnd, static_cast<uint16_t>(ulSize)) != 0)
        return TRAILER_READ_ERROR;
    if (DecodeTrailer(g_buf, nCount, ulPayloadEnd, pulFileCrc, pulHeadCrc) != TRAILER_VALID)
        return TRAILER_DAMAGED;
    return TRAILER_GOOD;
}

}  // namespace

int ReadTrailer(int nHandle, uint32_t ulLength, uint16_t nCount, uint32_t ulPayloadEnd,
                uint32_t* pulFileCrc, uint32_t* pulHeadCrc)
{
    int rc = Classify(nHandle, ulLength, nCount, ulPayloadEnd, pulFileCrc, pulHeadCrc);
    // A failed rewind replaces even a good result, as CheckHead reads from the current position.
    if (rc != TRAILER_READ_ERROR && plat::seek(nHandle, 0) != 0)
        rc = TRAILER_READ_ERROR;
    return rc;
}

int CheckHead(int nHandle, uint32_t ulPayloadStart, uint32_t ulHeadCrc)
{
    // The size must fit 16 bits: 65,537 would become 1.
    uint16_t unSize = static_cast<uint16_t>(ulPayloadStart);
    if (plat::read(nHandle, g_buf, unSize) != static_cast<int>(unSize))
        return HEAD_READ_ERROR;
    return plat::crc32(0, g_buf, unSize) == ulHeadCrc ? HEAD_MATCHES : HEAD_DAMAGED;
}

int CheckHeadBytes(const char* szFile, int nHandle, uint32_t ulPayloadStart, const CHECKSUMS* pck)
{
    int rc = CheckHead(nHandle, ulPayloadStart, pck->ulHeadCrc);
    // Checked before bChecksums, so an unreadable head fails a package without checksums too.
    if (rc == HEAD_READ_ERROR)
        return ReportUnreadable(szFile);
    if (pck->bChecksums && rc == HEAD_DAMAGED)
        return ReportHeadDamaged(szFile);
    return UNPACK_DONE;
}

void ReleaseChecksums(PCHECKSUMS pck)
{
    plat::free(pck->pulFileCrc);
    pck->pulFileCrc = nullptr;
    // FileMatches then accepts every file and no longer indexes the null table.
    pck->bChecksums = 0;
}

uint32_t* FileCrcSlot(const CHECKSUMS* pck, uint32_t* pulCrc)
{
    return pck->bChecksums ? pulCrc : nullptr;
}

bool FileMatches(const CHECKSUMS* pck, uint16_t i, uint32_t ulCrc)
{
    return !pck->bChecksums || pck->pulFileCrc[i] == ulCrc;
}
