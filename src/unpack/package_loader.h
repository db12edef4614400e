// Opens a package: both tables read and checked against the file, and its
// checksum trailer read. Install, test and list mode all start here.
#ifndef UNPACK_PACKAGE_LOADER_H
#define UNPACK_PACKAGE_LOADER_H

#include <stdint.h>

#include "unpack/checksums.h"
#include "unpack/locator.h"

typedef struct _tagLOADEDPACKAGE {
    PACKAGETABLES tables;  // from the free store
    int nHandle;           // open for reading, at position 0; -1 once closed
    uint32_t ulLength;
    CHECKSUMS ck;          // what the trailer holds
    unsigned char* pSizes; // the size table of a compressed package (checked), or null
} LOADEDPACKAGE;

// Loads szFile into *p. UNPACK_DONE, and then UnloadPackage releases it; else
// an UNPACK_ result after one line on standard error, with nothing held. A
// trailer that is damaged or cut short makes an invalid package. The size
// table of a compressed package is read from the payload's start and held
// against its checksum (UNPACK_DAMAGED) and its rules (size_table.h).
int LoadPackage(const char* szFile, LOADEDPACKAGE* p);
// Closes the package file early and releases the size table, which only the
// reading of the payload needs; the tables and checksums stay.
void ClosePackage(LOADEDPACKAGE* p);
void UnloadPackage(LOADEDPACKAGE* p);

#endif
