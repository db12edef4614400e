// Held directories on DOS: DOS has no links, and the paths the installer
// removes by are absolute (or removed before any command can change a
// current directory), so a removal is int 21h 41h or 3Ah on the whole path.
#include "platform/dos/error_results.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {

int holddir(const char*)
{
    return 0;
}

void releasedir(int)
{
}

int removein(int, const char* szPath, const char*)
{
    return RemovalResult(dos::DeleteFile(szPath), false);
}

int rmdirin(int, const char* szPath, const char*)
{
    return RemovalResult(dos::RemoveDirectory(szPath), true);
}

}  // namespace plat
