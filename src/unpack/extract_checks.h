// What extraction makes sure of before it writes the first byte.
#ifndef UNPACK_EXTRACT_CHECKS_H
#define UNPACK_EXTRACT_CHECKS_H

#include <stdint.h>

#include "package/records.h"
#include "unpack/verify.h"

// For the open package nHandle (ulLength bytes, tables checked): reads its
// checksums into *pck, reads its head (the file position is then the
// payload start) and checks it. UNPACK_DONE, or an UNPACK_ result after one
// line. *pck is released by the caller with ReleaseChecksums in either case.
// The free space is checked later, once the target directory is fixed.
int PrepareExtraction(const char* szFile, int nHandle, uint32_t ulLength, const FILEHEADER* pfh,
                      uint16_t nCount, uint32_t ulStartPos, PCHECKSUMS pck);

#endif
