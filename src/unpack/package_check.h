#ifndef UNPACK_PACKAGE_CHECK_H
#define UNPACK_PACKAGE_CHECK_H

#include <stdint.h>

#include "unpack/locator.h"

// UNPACK_DONE when the tables describe a package that can be installed from
// a file of ulFileLength bytes; otherwise UNPACK_BAD_PACKAGE, after one line
// on standard error that names szFile and the fault.
int CheckPackageTables(const char* szFile, const PACKAGETABLES* pt, uint32_t ulFileLength);

#endif
