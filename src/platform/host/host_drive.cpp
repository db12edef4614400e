// The host has no drives; it reports drive C as current.
#include "platform/platform.h"

namespace plat {

int getdisk()
{
    return 2;
}

}  // namespace plat
