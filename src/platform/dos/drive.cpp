#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {

int getdisk()
{
    return static_cast<int>(dos::CurrentDrive());
}

}  // namespace plat
