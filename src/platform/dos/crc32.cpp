// CRC-32 of the zip format, bit by bit: small rather than fast.
#include "platform/platform.h"

namespace plat {

uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    uint32_t ul = ~ulCrc;
    while (unCount-- != 0) {
        ul ^= *pb++;
        for (int k = 0; k < 8; ++k)
            ul = (ul & 1u) != 0 ? (ul >> 1) ^ 0xEDB88320u : ul >> 1;
    }
    return ~ul;
}

}  // namespace plat
