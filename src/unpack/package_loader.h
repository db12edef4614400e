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
} LOADEDPACKAGE;

// Loads szFile into *p. UNPACK_DONE, and then UnloadPackage releases it; else
// an UNPACK_ result after one line on standard error, with nothing held. A
// trailer that is damaged or cut short makes an invalid package.
int LoadPackage(const char* szFile, LOADEDPACKAGE* p);
// Closes the package file early; the tables and checksums stay.
void ClosePackage(LOADEDPACKAGE* p);
void UnloadPackage(LOADEDPACKAGE* p);

#endif
