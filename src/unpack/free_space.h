// Whether the carried files and the directory entries they add fit the
// target drive, asked before the first level is made or byte extracted.
#ifndef UNPACK_FREE_SPACE_H
#define UNPACK_FREE_SPACE_H

#include <stdint.h>

#include "package/records.h"

enum { DIRECTORY_ENTRY_SIZE = 32 };

// Bytes the nCount files of pfh take on a drive whose allocation unit is
// ulCluster bytes: each original size (size_table.h: pSizes null for an
// uncompressed package) rounded up to whole units, summed; 0xFFFFFFFF when
// the sum does not fit 32 bits.
uint32_t SpaceNeeded(const FILEHEADER* pfh, uint16_t nCount, uint32_t ulCluster, const unsigned char* pSizes = nullptr);

// Bytes the directory entries of an install take (ulCluster as above; an
// unknown one, 0, counts bytes): with no level to make, nFiles entries of
// DIRECTORY_ENTRY_SIZE bytes in the target, rounded up to whole units
// unless bFixed (the target's entries are fixed in number and take no
// space); with nToMake levels, a unit for the entry in the existing parent
// (none when bFixed), a unit for each level above the deepest one, and the
// deepest holding ".", ".." and the nFiles entries, rounded up. 0xFFFFFFFF
// when it does not fit 32 bits.
uint32_t EntrySpaceNeeded(uint16_t nFiles, uint16_t nToMake, int bFixed, uint32_t ulCluster);

// UNPACK_DONE when the files and their entries fit the free space of the
// drive that holds szDir, the deepest existing level of the target
// (absolute; the target itself when nToMake is 0), and, where szDir's
// entries are fixed in number, its free entries; or when the free space
// cannot be told (the extraction then reports what goes wrong).
// UNPACK_NO_SPACE after one line with both figures.
int CheckFreeSpace(const char* szDir, uint16_t nToMake, const FILEHEADER* pfh, uint16_t nCount,
                   const unsigned char* pSizes = nullptr);

#endif
