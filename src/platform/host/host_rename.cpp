// Renaming a file over another: rename() replaces the directory entry under
// the new name in one step, whatever it is (a link is not followed).
#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <stdio.h>

namespace plat {

int rename(const char* szFrom, const char* szTo)
{
    char szHostFrom[HOST_PATH_MAX];
    char szHostTo[HOST_PATH_MAX];
    if (ResolveHostPath(szFrom, szHostFrom, sizeof szHostFrom) != 0
        || ResolveHostPath(szTo, szHostTo, sizeof szHostTo) != 0)
        return -1;
    return ::rename(szHostFrom, szHostTo) == 0 ? 0 : -1;
}

}  // namespace plat
