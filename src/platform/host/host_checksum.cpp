// CRC-32 on the host: zlib's, which is fast enough to keep pace with the
// file copies.
#include "platform/platform.h"

#include <zlib.h>

namespace plat {

uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    return static_cast<uint32_t>(
        ::crc32(ulCrc, static_cast<const Bytef*>(p), static_cast<uInt>(unCount)));
}

}  // namespace plat
