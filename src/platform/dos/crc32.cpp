// CRC-32 of the zip format, a byte at a time through a table of 256
// remainders (crc_table.h), four bytes a turn of the loop in crc_bytes.S:
// under four instructions a byte. When the free store has no room for the
// table, each call builds one on the stack, 1 KiB of its 2 KiB reserve:
// the CRC calls no DOS function, so no break's clean-up runs on top of it.
#include "platform/dos/crc_table.h"
#include "platform/dos/heap_arena.h"
#include "platform/platform.h"

uint32_t* g_pulCrcTable;

void ReleaseCrcTable()
{
    HeapFree(g_pulCrcTable);
    g_pulCrcTable = nullptr;
}

namespace plat {

uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    if (g_pulCrcTable == nullptr) {
        uint32_t* pulTable = static_cast<uint32_t*>(HeapAllocHigh(CRC_TABLE_SIZE));
        if (pulTable != nullptr)
            FillCrcTable(pulTable);
        g_pulCrcTable = pulTable;
    }
    return CrcBytes(ulCrc, p, unCount);
}

}  // namespace plat
