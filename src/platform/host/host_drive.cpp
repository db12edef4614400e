// The host has no drives; it reports drive C as current, and "X:" in a path
// is a name like any other. Commands run in child processes, which cannot
// change the program's current directory, so there is no drive directory
// to keep or to set back.
#include "platform/platform.h"

namespace plat {

int getdisk()
{
    return 2;
}

void setdisk(int)
{
}

int getcurdir(int, char* szOut)
{
    szOut[0] = '\0';
    return -1;
}

int chdir(const char*)
{
    return -1;
}

int drivestate(char)
{
    return DRIVE_NO_LETTERS;
}

}  // namespace plat
