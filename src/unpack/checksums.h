// The checksums a package is held against: its trailer read from the end
// of the open package before anything is written, then compared with the
// CRC of the head and of each file as their bytes pass through g_buf.
#ifndef UNPACK_CHECKSUMS_H
#define UNPACK_CHECKSUMS_H

#include <stdint.h>

typedef struct _tagCHECKSUMS {
    int bChecksums;        // 1: the trailer is good and the CRCs below hold
    uint32_t* pulFileCrc;  // one stored CRC per file record, from the free store
    uint32_t ulHeadCrc;
} CHECKSUMS, *PCHECKSUMS;

void ReleaseChecksums(PCHECKSUMS pck);

enum {
    TRAILER_GOOD = 0,        // the stored CRCs were written to the outputs
    TRAILER_NONE = 1,        // the package carries no checksums: install unchecked
    TRAILER_DAMAGED = 2,     // a footer or trailer start is there, but the trailer fails its check
    TRAILER_TRUNCATED = 3,   // a trailer starts behind the payload but the file ends inside it
    TRAILER_READ_ERROR = 4   // a seek or read failed
};

// Reads the trailer of the package nHandle, ulLength bytes long, whose tables
// list nCount files and whose payload ends at ulPayloadEnd (at most
// ulLength: the tables were checked). For TRAILER_GOOD it writes nCount file
// CRCs to pulFileCrc and the head's to *pulHeadCrc. Uses g_buf; the file
// position is 0 afterwards, except after TRAILER_READ_ERROR.
int ReadTrailer(int nHandle, uint32_t ulLength, uint16_t nCount, uint32_t ulPayloadEnd,
                uint32_t* pulFileCrc, uint32_t* pulHeadCrc);

enum {
    HEAD_MATCHES = 0,
    HEAD_DAMAGED = 1,     // its CRC differs from ulHeadCrc
    HEAD_READ_ERROR = 2   // the head could not be read whole
};

// Reads the head of nHandle (ulPayloadStart bytes, at most MAX_PAYLOAD_START)
// into g_buf in one read from the current position, 0, and compares its CRC
// with ulHeadCrc. The position is then the payload start.
int CheckHead(int nHandle, uint32_t ulPayloadStart, uint32_t ulHeadCrc);

// CheckHead against *pck for the package szFile: UNPACK_DONE (also for a
// package without checksums), or UNPACK_DAMAGED or UNPACK_IO_ERROR after
// one line.
int CheckHeadBytes(const char* szFile, int nHandle, uint32_t ulPayloadStart, const CHECKSUMS* pck);

// The accumulator to hand CopyChunks for one file: pulCrc, or null when the
// package carries no checksums, so that none is computed.
uint32_t* FileCrcSlot(const CHECKSUMS* pck, uint32_t* pulCrc);

// Whether ulCrc is the stored CRC of file record i, or there are no checksums.
bool FileMatches(const CHECKSUMS* pck, uint16_t i, uint32_t ulCrc);

#endif
