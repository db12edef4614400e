// The host has no drives; it reports drive C as current, and "X:" in a path
// is a name like any other.
#include "platform/platform.h"

namespace plat {

int getdisk()
{
    return 2;
}

int drivestate(char)
{
    return DRIVE_NO_LETTERS;
}

}  // namespace plat
