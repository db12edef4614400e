// Renaming a file over another: DOS's rename does not replace, so the file
// under the new name is deleted first.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {

int rename(const char* szFrom, const char* szTo)
{
    if (exists(szFrom) != 1)
        return -1;
    // A szTo that is missing is fine; one that stays (read-only, a
    // directory) makes the rename fail below.
    dos::DeleteFile(szTo);
    return dos::DosResult(dos::RenameFile(szFrom, szTo)) < 0 ? -1 : 0;
}

}  // namespace plat
