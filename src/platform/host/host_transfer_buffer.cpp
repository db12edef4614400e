// The transfer buffer on the host starts a page: the kernel copies a read
// into it at twice the cost when the buffer's offset in its page runs
// ahead of the file's.
#include "platform/platform.h"

#include <stdlib.h>
#include <unistd.h>

namespace plat {

void* bufalloc(size_t nSize)
{
    long lPage = sysconf(_SC_PAGESIZE);
    void* p = nullptr;
    if (posix_memalign(&p, lPage > 0 ? static_cast<size_t>(lPage) : 4096, nSize) != 0)
        return nullptr;
    return p;
}

}  // namespace plat
