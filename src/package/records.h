// The two record types of a package and the layout limits. The records are
// packed: memory and file share one layout, so each table moves as one block.
#ifndef PACKAGE_RECORDS_H
#define PACKAGE_RECORDS_H

#include <stdint.h>

#include "package/marker.h"

// The fixed names of the package and of its stub, both in the current directory.
extern const char g_szPackageName[];  // "KORMIDEX.EXE"
extern const char g_szStubName[];     // "pack.exe"

// ft_SizeTable: record 0 of a compressed package, the size table (size_table.h).
enum FileType : uint16_t { ft_ImportantIni = 1, ft_Normal = 2, ft_SizeTable = 3 };

enum {
    FILE_NAME_SIZE = 13,   // 8.3 name and its NUL
    DISK_NAME_SIZE = 256,
    NEED_FILES_SIZE = 256,
    COMMAND_SIZE = 64,
    TRANSFER_SIZE = 0x8000,  // the transfer buffer g_buf
    MAX_STUB_SIZE = 0x8000,
    MAX_PAYLOAD_START = 0x8000,
    COUNT_SIZE = 2           // each table is preceded by a 16-bit count
};

typedef struct __attribute__((packed)) _tagFILEHEADER {
    char szFileName[FILE_NAME_SIZE];
    FileType ft;
    uint32_t ulSize;
} FILEHEADER, *PFILEHEADER;

typedef struct __attribute__((packed)) _tagMYEXEDATA {
    char szDiskName[DISK_NAME_SIZE];
    char szNeedFiles[NEED_FILES_SIZE];
    char szCommand[COMMAND_SIZE];
} MYEXEDATA, *PMYEXEDATA;

static_assert(sizeof(FILEHEADER) == 19, "FILEHEADER is 19 bytes");
static_assert(sizeof(MYEXEDATA) == 576, "MYEXEDATA is 576 bytes");

// Whether record *p puts a file into the target: it has a name and bytes.
// Record 0 of a compressed package (no name) is read, never written.
inline bool IsWrittenFile(const FILEHEADER* p)
{
    return p->ulSize != 0 && p->szFileName[0] != '\0';
}

// Offset of the payload behind a stub of ulStub bytes with the given counts.
inline uint32_t PayloadStart(uint32_t ulStub, uint16_t nCount, uint16_t nCmdCount)
{
    return ulStub + MARKER_LENGTH + COUNT_SIZE + static_cast<uint32_t>(sizeof(FILEHEADER)) * nCount
           + COUNT_SIZE + static_cast<uint32_t>(sizeof(MYEXEDATA)) * nCmdCount;
}

#endif
