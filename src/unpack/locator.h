// Finds the marker in the running package and reads both tables behind it.
#ifndef UNPACK_LOCATOR_H
#define UNPACK_LOCATOR_H

#include <stdint.h>

#include "package/records.h"

enum {
    LOCATE_FOUND = 0,       // counts, payload start and the given tables written
    LOCATE_NO_FILE = 1,     // the package does not open
    LOCATE_READ_ERROR = 2,  // a read failed or delivered nothing before the end
    LOCATE_NO_MARKER = 3,   // no chunk of the first MAX_PAYLOAD_START + 21 bytes holds the marker
    LOCATE_TRUNCATED = 4,   // the counts or tables reach past the bytes of the chunk
    LOCATE_TOO_MANY = 5,    // more records than the tables given can hold
    LOCATE_NO_MEMORY = 6    // the search string could not be taken
};

// The tables of a package and where its payload starts.
typedef struct _tagPACKAGETABLES {
    PFILEHEADER pfh;
    uint16_t nCount;
    PMYEXEDATA pmed;
    uint16_t nCmdCount;
    uint32_t ulPayloadStart;
} PACKAGETABLES;

// Fills *pt from the package szFile; written only for LOCATE_FOUND. A null
// table is not copied; with a table, its count on entry is the number of
// records it holds.
int GetFilesInfoAndStartPos(const char* szFile, PACKAGETABLES* pt);

// Offset of the first match of buf2sch in the unSize bytes at buf; 0 for no
// match, and also for a match at offset 0. The last start tried is
// unSize - len - 1.
uint16_t MemorySearcher(const unsigned char* buf, const char* buf2sch, uint16_t unSize);

#endif
