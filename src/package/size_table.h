// The size table of a compressed package: the first item of its payload,
// carried as file record 0 (no name, ft_SizeTable, its length as the size).
// It gives every later record the length of its original bytes and how they
// are stored; a record's own size is that of its stored bytes, so that the
// payload offsets stay the sums of the record sizes.
#ifndef PACKAGE_SIZE_TABLE_H
#define PACKAGE_SIZE_TABLE_H

#include <stdint.h>

#include "package/records.h"

enum {
    METHOD_STORED = 0,   // the original bytes as they are
    METHOD_DEFLATE = 8,  // one raw deflate stream (32 KiB window)
    SIZE_SIGNATURE_SIZE = 4
};

extern const char g_achSizeSignature[SIZE_SIGNATURE_SIZE];  // "KXSZ", no NUL

typedef struct __attribute__((packed)) _tagSIZERECORD {
    uint32_t ulOriginal;  // length of the file as it is written out
    uint8_t bMethod;      // METHOD_STORED or METHOD_DEFLATE
} SIZERECORD, *PSIZERECORD;

static_assert(sizeof(SIZERECORD) == 5, "SIZERECORD is 5 bytes");

// Bytes of the size table for nFiles records behind it: 4 + 5 nFiles.
inline uint32_t SizeTableBytes(uint16_t nFiles)
{
    return SIZE_SIGNATURE_SIZE + static_cast<uint32_t>(sizeof(SIZERECORD)) * nFiles;
}

// The records of the size table at p (behind its signature); record i of the
// file table (i >= 1) is entry i - 1.
inline const SIZERECORD* SizeRecords(const unsigned char* p)
{
    return reinterpret_cast<const SIZERECORD*>(p + SIZE_SIGNATURE_SIZE);
}

// The length record i of pfh has once written out: with no size table
// (pSizes null) its size, else the size table's entry (0 for record 0, the
// table itself).
uint32_t OriginalSize(const FILEHEADER* pfh, const unsigned char* pSizes, uint16_t i);
// How record i is stored: METHOD_STORED without a size table.
uint8_t StorageMethod(const unsigned char* pSizes, uint16_t i);

// Whether the file table pfh (nCount records) is that of a compressed
// package: record 0 has an empty name and the type ft_SizeTable.
bool IsCompressedTable(const FILEHEADER* pfh, uint16_t nCount);

// Fills *pfh as record 0 of a compressed package with nFiles files behind it.
void MakeSizeTableRecord(PFILEHEADER pfh, uint16_t nFiles);

enum {
    SIZES_VALID = 0,
    SIZES_BAD_RECORD = 1,    // record 0 is not 13 NUL bytes, ft_SizeTable and 4 + 5 n bytes
    SIZES_BAD_SIGNATURE = 2,
    SIZES_BAD_METHOD = 3,    // entry *pnRecord names no method this reader knows
    SIZES_BAD_SIZE = 4       // entry *pnRecord: sizes that its method cannot give
};

// Checks record 0 of pfh (nCount records) and, unless p is null, the
// size table p, whose length record 0 gives. A stored file has its original
// size; a deflated one has at least one stored and one original byte; no
// original size passes 2,147,483,647. *pnRecord is the file record at fault.
int CheckSizeTable(const FILEHEADER* pfh, uint16_t nCount, const unsigned char* p, uint16_t* pnRecord);

#endif
