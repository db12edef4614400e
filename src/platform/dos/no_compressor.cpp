// The DOS build packs files as they are: it has no compressor.
#include "platform/platform.h"

namespace plat {

bool cancompress()
{
    return false;
}

int deflate(int, int, uint32_t, uint32_t*, uint32_t*)
{
    return DEFLATE_UNAVAILABLE;
}

}  // namespace plat
