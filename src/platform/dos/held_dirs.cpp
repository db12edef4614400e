// Held directories on DOS: DOS has no links, and the paths the installer
// removes by are absolute (or removed before any command can change a
// current directory), so a removal is int 21h 41h or 3Ah on the whole path.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { ERROR_ACCESS_DENIED = 5 };

// The one place where a removal becomes a result; DOS refuses to remove a
// directory that holds entries with "access denied" (nDenied).
int RemovalResult(int32_t lRaw, int nDenied)
{
    if (lRaw >= 0)
        return 0;
    if (lRaw == -dos::ERROR_FILE_NOT_FOUND || lRaw == -dos::ERROR_PATH_NOT_FOUND)
        return REMOVE_NOTHING_THERE;
    return lRaw == -ERROR_ACCESS_DENIED ? nDenied : -1;
}

}  // namespace

int holddir(const char*)
{
    return 0;
}

void releasedir(int)
{
}

int removein(int, const char* szPath, const char*)
{
    return RemovalResult(dos::DeleteFile(szPath), -1);
}

int rmdirin(int, const char* szPath, const char*)
{
    return RemovalResult(dos::RemoveDirectory(szPath), REMOVE_NOT_EMPTY);
}

}  // namespace plat
