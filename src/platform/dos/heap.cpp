#include "platform/dos/crc_table.h"
#include "platform/dos/heap_arena.h"
#include "platform/platform.h"

namespace plat {

// The CRC's table is kept in the free store only while there is room for
// it: a block that the program asks for comes first, and the CRC builds
// its table on the stack until the store has room again.
void* malloc(size_t nSize)
{
    void* pBlock = HeapAlloc(nSize);
    if (pBlock == nullptr && g_pulCrcTable != nullptr) {
        ReleaseCrcTable();
        pBlock = HeapAlloc(nSize);
    }
    return pBlock;
}

void free(void* pBlock)
{
    HeapFree(pBlock);
}

}  // namespace plat
