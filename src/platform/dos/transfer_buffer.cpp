// On DOS the placement of the transfer buffer makes no difference: it comes
// from the free store like any block.
#include "platform/platform.h"

namespace plat {

void* bufalloc(size_t nSize)
{
    return malloc(nSize);
}

}  // namespace plat
