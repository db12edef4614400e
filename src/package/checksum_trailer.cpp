/*
 * Builds and checks the checksum trailer, a block of signature, file CRCs, head CRC and footer.
 * EncodeTrailer fills a buffer that the caller sized with TrailerSize, and DecodeTrailer takes the
 * same layout apart. IsFooter needs just the last bytes of a file, so it works before the
 * payload's end is known. For two files the trailer is 30 bytes and its footer starts at byte 16.
 */
#include "package/checksum_trailer.h"

#include "platform/platform.h"

const char g_achTrailerSignature[TRAILER_SIGNATURE_SIZE] = {'K', 'X', 'C', 'K'};

namespace {

// CRC-32 of n bytes, taken in pieces that fit the service's count.
uint32_t CrcOf(const unsigned char* p, uint32_t n)
{
    uint32_t ulCrc = 0;
    while (n != 0) {
        // The count is 16 bits wide, so 70000 bytes go as 32768, 32768 and 4464, each call
        // continuing the last CRC.
        uint16_t unPiece = static_cast<uint16_t>(n > 0x8000u ? 0x8000u : n);
        ulCrc = plat::crc32(ulCrc, p, unPiece);
        p += unPiece;
        n -= unPiece;
    }
    return ulCrc;
}

}  // namespace

void EncodeTrailer(unsigned char* pOut, const uint32_t* pulFileCrc, uint16_t nCount,
                   uint32_t ulHeadCrc, uint32_t ulPayloadEnd)
{
    unsigned char* p = pOut;
    plat::memcpy(p, g_achTrailerSignature, TRAILER_SIGNATURE_SIZE);
    p += TRAILER_SIGNATURE_SIZE;
    // The entries are little-endian, as the footer's fields and both builds are.
    plat::memcpy(p, pulFileCrc, TRAILER_ENTRY_SIZE * static_cast<size_t>(nCount));
    p += TRAILER_ENTRY_SIZE * static_cast<size_t>(nCount);
    plat::memcpy(p, &ulHeadCrc, TRAILER_HEAD_CRC_SIZE);
    p += TRAILER_HEAD_CRC_SIZE;
    CRCFOOTER footer;
    plat::memcpy(footer.achSignature, g_achTrailerSignature, TRAILER_SIGNATURE_SIZE);
    footer.nCount = nCount;
    footer.ulPayloadEnd = ulPayloadEnd;
    footer.ulCheck = 0;
    plat::memcpy(p, &footer, FOOTER_SIZE);
    // The footer must already be in place, since the check covers its signature, count and offset;
    // for two files that is bytes 0 to 25.
    footer.ulCheck = CrcOf(pOut, TrailerSize(nCount) - sizeof footer.ulCheck);
    plat::memcpy(p, &footer, FOOTER_SIZE);
}

int StartsSignature(const unsigned char* p, uint32_t nSize)
{
    if (nSize > TRAILER_SIGNATURE_SIZE)
        nSize = TRAILER_SIGNATURE_SIZE;
    return plat::memcmp(p, g_achTrailerSignature, nSize) == 0 ? 1 : 0;
}

int IsFooter(const unsigned char* p, uint32_t ulLength)
{
    const CRCFOOTER* pFooter = reinterpret_cast<const CRCFOOTER*>(p);
    uint32_t ulSize = TrailerSize(pFooter->nCount);
    // The size is compared before the subtraction, which would wrap for a count too large for the
    // file. With 1000 bytes and two files the offset must be 970.
    return StartsSignature(p, TRAILER_SIGNATURE_SIZE) && ulSize <= ulLength
           && pFooter->ulPayloadEnd == ulLength - ulSize;
}

int DecodeTrailer(const unsigned char* p, uint16_t nCount, uint32_t ulPayloadEnd,
                  uint32_t* pulFileCrc, uint32_t* pulHeadCrc)
{
    uint32_t ulSize = TrailerSize(nCount);
    const unsigned char* pFooter = p + ulSize - FOOTER_SIZE;
    CRCFOOTER footer;
    plat::memcpy(&footer, pFooter, FOOTER_SIZE);
    if (!StartsSignature(p, TRAILER_SIGNATURE_SIZE)
        || !StartsSignature(pFooter, TRAILER_SIGNATURE_SIZE) || footer.nCount != nCount
        || footer.ulPayloadEnd != ulPayloadEnd
        || footer.ulCheck != CrcOf(p, ulSize - sizeof footer.ulCheck))
        return TRAILER_INVALID;
    // Both outputs stay untouched unless every test above passes.
    const unsigned char* q = p + TRAILER_SIGNATURE_SIZE;
    plat::memcpy(pulFileCrc, q, TRAILER_ENTRY_SIZE * static_cast<size_t>(nCount));
    plat::memcpy(pulHeadCrc, q + TRAILER_ENTRY_SIZE * static_cast<size_t>(nCount), TRAILER_HEAD_CRC_SIZE);
    return TRAILER_VALID;
}
