// The transfer buffer is the heap's top block, the memory that is lent to
// each command while it runs.
#include "platform/dos/heap_arena.h"
#include "platform/platform.h"

namespace plat {

void* bufalloc(size_t nSize)
{
    return HeapAllocTop(nSize);
}

}  // namespace plat
