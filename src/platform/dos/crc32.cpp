// CRC-32 of the zip format, a byte at a time through a table of 256
// remainders (1 KiB). The table is built on the first call rather than
// stored: every package carries this program, so its bytes are paid for on
// every disk, while building the table takes a few milliseconds once. A
// bitwise CRC (no table) costs twenty times the extraction itself on a 386.
#include "platform/platform.h"

namespace plat {
namespace {

uint32_t s_aulTable[256];
bool s_bTableReady = false;

void BuildTable()
{
    for (uint16_t i = 0; i < 256; ++i) {
        uint32_t ul = i;
        for (int k = 0; k < 8; ++k)
            ul = (ul & 1u) != 0 ? (ul >> 1) ^ 0xEDB88320u : ul >> 1;
        s_aulTable[i] = ul;
    }
    s_bTableReady = true;
}

}  // namespace

uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    if (!s_bTableReady)
        BuildTable();
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    uint32_t ul = ~ulCrc;
    while (unCount-- != 0)
        ul = s_aulTable[(ul ^ *pb++) & 0xFFu] ^ (ul >> 8);
    return ~ul;
}

}  // namespace plat
