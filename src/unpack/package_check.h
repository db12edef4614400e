#ifndef UNPACK_PACKAGE_CHECK_H
#define UNPACK_PACKAGE_CHECK_H

#include <stdint.h>

#include "package/records.h"

// 0 when the tables describe a package that can be installed from a file of
// ulFileLength bytes; otherwise 1, after one line on standard error that
// names szFile and the fault.
int CheckPackageTables(const char* szFile, const FILEHEADER* pfh, uint16_t nCount, const MYEXEDATA* pmed,
                       uint16_t nCmdCount, uint32_t ulStartPos, uint32_t ulFileLength);

#endif
