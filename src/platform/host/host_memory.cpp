// The free store on the host is the C library's.
#include "platform/platform.h"

#include <stdlib.h>

namespace plat {

void* malloc(size_t nSize)
{
    return ::malloc(nSize == 0 ? 1 : nSize);
}

void free(void* pBlock)
{
    ::free(pBlock);
}

// The host keeps all its code in memory: nothing to give back.
void releasetransient() {}

}  // namespace plat
