#include "platform/dos/heap_arena.h"
#include "platform/platform.h"

namespace plat {

void* malloc(size_t nSize)
{
    return HeapAlloc(nSize);
}

void free(void* pBlock)
{
    HeapFree(pBlock);
}

}  // namespace plat
