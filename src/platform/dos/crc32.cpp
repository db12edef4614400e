// CRC-32 of the zip format, four bits at a time through a table of 16
// remainders (64 bytes). The table of 256 remainders of a byte at a time
// would take 1 KiB of the data segment, which the program holds while a
// command runs, for half the work per byte; a bitwise CRC (no table) costs
// twenty times the extraction itself on a 386.
#include "platform/platform.h"

namespace plat {
namespace {

const uint32_t s_aulTable[16] = {
    0x00000000u, 0x1DB71064u, 0x3B6E20C8u, 0x26D930ACu, 0x76DC4190u, 0x6B6B51F4u, 0x4DB26158u, 0x5005713Cu,
    0xEDB88320u, 0xF00F9344u, 0xD6D6A3E8u, 0xCB61B38Cu, 0x9B64C2B0u, 0x86D3D2D4u, 0xA00AE278u, 0xBDBDF21Cu,
};

}  // namespace

uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    uint32_t ul = ~ulCrc;
    while (unCount-- != 0) {
        ul ^= *pb++;
        ul = s_aulTable[ul & 0x0Fu] ^ (ul >> 4);
        ul = s_aulTable[ul & 0x0Fu] ^ (ul >> 4);
    }
    return ~ul;
}

}  // namespace plat
