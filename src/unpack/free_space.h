// Whether the carried files fit the target drive, asked before the first
// byte is extracted.
#ifndef UNPACK_FREE_SPACE_H
#define UNPACK_FREE_SPACE_H

#include <stdint.h>

#include "package/records.h"

// Bytes the nCount files of pfh take on a drive whose allocation unit is
// ulCluster bytes: each size rounded up to whole units, summed; 0xFFFFFFFF
// when the sum does not fit 32 bits.
uint32_t SpaceNeeded(const FILEHEADER* pfh, uint16_t nCount, uint32_t ulCluster);

// UNPACK_DONE when the files fit the free space of the drive that holds
// the target path's directory (the path up to its last "\", "/" or ":"; the
// current directory when it has none), or when that cannot be told (the
// extraction then reports what goes wrong); UNPACK_NO_SPACE after one line
// with both figures; UNPACK_NO_MEMORY after one line.
int CheckFreeSpace(const char* szTargetPath, const FILEHEADER* pfh, uint16_t nCount);

#endif
