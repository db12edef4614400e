// The checksum trailer behind the payload: a signature, the CRC-32 of each
// carried file in table order, the CRC-32 of the head (bytes 0 up to the
// payload start), and a fixed footer that ends the file. The footer holds the
// file count, the trailer's own offset and a CRC-32 of every trailer byte
// before that check, so a damaged trailer is told apart from none. No part of
// it is as long as the package marker, so it can never hold the marker.
#ifndef PACKAGE_CHECKSUM_TRAILER_H
#define PACKAGE_CHECKSUM_TRAILER_H

#include <stdint.h>

enum {
    TRAILER_SIGNATURE_SIZE = 4,
    TRAILER_HEAD_CRC_SIZE = 4,
    TRAILER_ENTRY_SIZE = 4
};

extern const char g_achTrailerSignature[TRAILER_SIGNATURE_SIZE];  // "KXCK", no NUL

typedef struct __attribute__((packed)) _tagCRCFOOTER {
    char achSignature[TRAILER_SIGNATURE_SIZE];  // "KXCK"
    uint16_t nCount;        // file entries in the trailer
    uint32_t ulPayloadEnd;  // offset of the trailer's first byte
    uint32_t ulCheck;       // CRC-32 of the trailer's bytes before this field
} CRCFOOTER;

static_assert(sizeof(CRCFOOTER) == 14, "CRCFOOTER is 14 bytes");

enum { FOOTER_SIZE = sizeof(CRCFOOTER) };

// Bytes of the trailer for nCount files: 22 + 4 nCount.
inline uint32_t TrailerSize(uint16_t nCount)
{
    return TRAILER_SIGNATURE_SIZE + TRAILER_ENTRY_SIZE * static_cast<uint32_t>(nCount)
           + TRAILER_HEAD_CRC_SIZE + FOOTER_SIZE;
}

// Writes the TrailerSize(nCount) bytes of the trailer to pOut: the nCount
// file CRCs at pulFileCrc, the head's CRC and the offset ulPayloadEnd at which
// the trailer starts.
void EncodeTrailer(unsigned char* pOut, const uint32_t* pulFileCrc, uint16_t nCount,
                   uint32_t ulHeadCrc, uint32_t ulPayloadEnd);

// 1 when the nSize bytes at p (at most a signature's) begin a trailer
// signature, else 0; used on the bytes behind the payload and on a footer.
int StartsSignature(const unsigned char* p, uint32_t nSize);

// 1 when the FOOTER_SIZE bytes at p, the last ones of a file of ulLength
// bytes, are a footer wherever the payload ends: the signature, and an
// offset and count that put the trailer's end at the file's end
// (offset + TrailerSize(count) = ulLength); else 0.
int IsFooter(const unsigned char* p, uint32_t ulLength);

enum {
    TRAILER_VALID = 0,
    TRAILER_INVALID = 1  // a signature, the count, the offset or the check is wrong
};

// Checks the TrailerSize(nCount) bytes at p, a trailer that should start at
// ulPayloadEnd and list nCount files. For TRAILER_VALID it writes the file
// CRCs to pulFileCrc (nCount entries) and the head's CRC to *pulHeadCrc.
int DecodeTrailer(const unsigned char* p, uint16_t nCount, uint32_t ulPayloadEnd,
                  uint32_t* pulFileCrc, uint32_t* pulHeadCrc);

#endif
