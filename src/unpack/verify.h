// The checksums that extraction and test mode hold the package against:
// read from its trailer before anything is written, then compared with the
// CRC of the head and of each file as their bytes pass through g_buf.
#ifndef UNPACK_VERIFY_H
#define UNPACK_VERIFY_H

#include <stdint.h>

#include "package/records.h"

typedef struct _tagCHECKSUMS {
    int bChecksums;        // 1: the trailer is good and the CRCs below hold
    uint32_t* pulFileCrc;  // one stored CRC per file record, from the free store
    uint32_t ulHeadCrc;
} CHECKSUMS, *PCHECKSUMS;

// Reads the trailer of the open package nHandle (ulLength bytes, whose
// tables pfh/nCount and payload start ulStartPos were checked against that
// length) into *pck, which ReleaseChecksums releases afterwards. A package
// without a trailer gives bChecksums 0. UNPACK_DONE with the file position
// at 0; otherwise an UNPACK_ result after one line on standard error that
// names szFile (a damaged or cut trailer makes an invalid package).
int ReadChecksums(const char* szFile, int nHandle, uint32_t ulLength, const FILEHEADER* pfh,
                  uint16_t nCount, uint32_t ulStartPos, PCHECKSUMS pck);
void ReleaseChecksums(PCHECKSUMS pck);

// Reads the head of nHandle (ulStartPos bytes from position 0) into g_buf
// with one read, which leaves the position at the payload start, and
// compares it with the stored CRC. UNPACK_DONE, UNPACK_DAMAGED or
// UNPACK_IO_ERROR, the last two after one line.
int CheckHeadBytes(const char* szFile, int nHandle, uint32_t ulStartPos, const CHECKSUMS* pck);

// The accumulator to hand CopyChunks for one file: pulCrc, or null when the
// package carries no checksums, so that none is computed.
uint32_t* FileCrcSlot(const CHECKSUMS* pck, uint32_t* pulCrc);

// UNPACK_DONE when ulCrc is the stored CRC of file record i (or there are no
// checksums); else UNPACK_DAMAGED after the line that names szName.
int CheckFileBytes(const CHECKSUMS* pck, uint16_t i, const char* szName, uint32_t ulCrc);

// The one line for a file whose bytes fail their checksum.
void ReportDamaged(const char* szName);

#endif
