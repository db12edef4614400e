// Opens a package: both tables read and checked against the file, and its
// checksum trailer read. Install, test and list mode all start here.
#ifndef UNPACK_PACKAGE_LOADER_H
#define UNPACK_PACKAGE_LOADER_H

#include <stdint.h>

#include "package/size_table.h"
#include "unpack/checksums.h"
#include "unpack/locator.h"

typedef struct _tagLOADEDPACKAGE {
    PACKAGETABLES tables;  // from the free store
    int nHandle;           // open for reading, at position 0; -1 once closed
    uint32_t ulLength;
    CHECKSUMS ck;          // what the trailer holds
    int bCompressed;       // 1: record 0 is the size table (checked), read again where needed
} LOADEDPACKAGE;

// Loads szFile into *p. UNPACK_DONE, and then UnloadPackage releases it; else
// an UNPACK_ result after one line on standard error, with nothing held. A
// trailer that is damaged or cut short makes an invalid package. The size
// table of a compressed package is read from the payload's start and held
// against its checksum (UNPACK_DAMAGED) and its rules (size_table.h); it is
// not kept, so that it takes no memory while the commands run.
int LoadPackage(const char* szFile, LOADEDPACKAGE* p);
// Closes the package file early; the tables and checksums stay.
void ClosePackage(LOADEDPACKAGE* p);
// Reads the size table of the loaded compressed package *p into g_buf,
// which it fits (at most 4 + 5 x 1,723 bytes). UNPACK_DONE, or
// UNPACK_IO_ERROR after one line; the file position is then unknown.
int ReadSizeTable(const char* szFile, const LOADEDPACKAGE* p);
// The size record of file record i: read from the package's size table,
// after which the file position is ulResume; for an uncompressed package,
// or record 0, the record's size stored as it is, the position untouched.
// 0, or -1 when a seek or read fails.
int GetSizeRecord(const LOADEDPACKAGE* p, uint16_t i, uint32_t ulResume, SIZERECORD* psr);
void UnloadPackage(LOADEDPACKAGE* p);

#endif
