// Writes the new package (new_package.h), which becomes "KORMIDEX.EXE" once
// complete: the stub "pack.exe", the marker and both tables, then each
// carried file in table order, then the checksum trailer. Every failure
// prints one line on standard error.
#ifndef PACK_PACKAGE_WRITER_H
#define PACK_PACKAGE_WRITER_H

#include <stdint.h>

#include "package/records.h"

enum {
    HEADER_DONE = 0,
    HEADER_NO_TABLE = 1,      // pfh is null; nothing opened
    HEADER_NO_STUB = 2,       // "pack.exe" does not open; nothing created
    HEADER_NO_PACKAGE = 3,    // the new package cannot be created (or its name is taken)
    HEADER_BAD_STUB = 4,      // the stub is empty, too long or holds the marker; nothing created
    HEADER_TOO_LARGE = 5,     // the payload would start past MAX_PAYLOAD_START; nothing created
    HEADER_IO_ERROR = 6       // a read of the stub or a write of the package failed
};

// Writes the head of a new package: the stub "pack.exe", the marker, both
// counts and both tables (contents are appended by CombineFile). A HEADER_
// result; on a failed write the incomplete package is removed. For
// HEADER_DONE *pulHeadCrc is the CRC-32 of all the bytes written. The table
// of a compressed package (IsCompressedTable) needs a stub with the tag of
// stub_tag.h (HEADER_BAD_STUB otherwise).
int CreateHeaderFile(PFILEHEADER pfh, uint16_t nCount, PMYEXEDATA pmed, uint16_t nCmdCount,
                     uint32_t* pulHeadCrc);

enum {
    COMBINE_DONE = 0,
    COMBINE_NO_SOURCE = 1,    // szFile does not open; nothing appended
    COMBINE_NO_PACKAGE = 2,   // the package does not open for appending; it was discarded
    COMBINE_IO_ERROR = 3,     // a read or write failed, or the file has fewer bytes than its record
    COMBINE_NO_MEMORY = 4     // the compressor's buffers cannot be taken; the package was discarded
};

// Appends exactly ulSize bytes of szFile, the size its record promises; a
// file whose length is no longer ulSize is not appended. *pulCrc becomes
// the CRC-32 of the bytes appended (0 for none). On COMBINE_IO_ERROR the
// incomplete package was discarded.
int CombineFile(const char* szFile, uint32_t ulSize, uint32_t* pulCrc);

// CombineFile for a compressed package: the bytes are appended as one
// deflate stream (*pbMethod METHOD_DEFLATE) unless that is not shorter, and
// then as they are (METHOD_STORED); *pulStored is the count appended and
// *pulCrc the CRC-32 of the original bytes.
int CombineCompressed(const char* szFile, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored,
                      uint8_t* pbMethod);

// Appends unCount zero bytes (at most TRANSFER_SIZE), the room of the size
// table until RewriteFileTable fills it. COMBINE_DONE, or COMBINE_IO_ERROR
// after the package was discarded and one line printed.
int AppendZeros(uint16_t unCount);

// Writes the file table pfh (nCount records) of a compressed package again
// over the one CreateHeaderFile wrote, and the size table pSizes at the
// payload start, then reads the head back for its CRC, *pulHeadCrc.
// COMBINE_DONE, or COMBINE_IO_ERROR as AppendZeros.
int RewriteFileTable(const FILEHEADER* pfh, uint16_t nCount, const unsigned char* pSizes, uint32_t* pulHeadCrc);

// Appends the checksum trailer: the nCount file CRCs at pulFileCrc and the
// head's CRC. COMBINE_DONE, or COMBINE_IO_ERROR after the package was
// discarded and one line printed.
int AppendTrailer(const uint32_t* pulFileCrc, uint16_t nCount, uint32_t ulHeadCrc);

#endif
