// Opens a package for looking at it: both tables read and checked against
// the file, and its checksum trailer read. Shared by the test and list modes.
#ifndef UNPACK_PACKAGE_LOADER_H
#define UNPACK_PACKAGE_LOADER_H

#include <stdint.h>

#include "package/records.h"
#include "unpack/verify.h"

typedef struct _tagLOADEDPACKAGE {
    int nHandle;              // open for reading, at position 0
    uint32_t ulLength;
    PFILEHEADER pfh;
    uint16_t nCount;
    PMYEXEDATA pmed;
    uint16_t nCmdCount;
    uint32_t ulPayloadStart;
    CHECKSUMS ck;             // what the trailer holds
} LOADEDPACKAGE;

// Loads szFile into *p. UNPACK_DONE, and then UnloadPackage releases it; else
// an UNPACK_ result after one line on standard error, with nothing held. A
// trailer that is damaged or cut short makes an invalid package.
int LoadPackage(const char* szFile, LOADEDPACKAGE* p);
void UnloadPackage(LOADEDPACKAGE* p);

#endif
