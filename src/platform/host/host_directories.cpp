// Directories on the host, named by the installer's path rules: creation
// and removal, and the absolute form of one, links resolved.
#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// A last component that exists in another case resolves to that entry, so making FOO beside foo
// fails instead of adding a second directory.
int mkdir(const char* szPath)
{
    char szHost[HOST_PATH_MAX];
    if (ResolveHostPath(szPath, szHost, sizeof szHost) != 0 || szHost[0] == '\0')
        return -1;
    return ::mkdir(szHost, 0777) == 0 ? 0 : -1;
}

int rmdir(const char* szPath)
{
    char szHost[HOST_PATH_MAX];
    // An empty path resolves to an empty string, which fullpath takes as the current directory but
    // is refused here.
    if (ResolveHostPath(szPath, szHost, sizeof szHost) != 0 || szHost[0] == '\0')
        return -1;
    return ::rmdir(szHost) == 0 ? 0 : -1;
}

int fullpath(const char* szDir, char* szOut, size_t nSize)
{
    char szHost[HOST_PATH_MAX];
    char szReal[PATH_MAX];
    struct stat st;
    if (ResolveHostPath(szDir, szHost, sizeof szHost) != 0 ||
        ::realpath(szHost[0] == '\0' ? "." : szHost, szReal) == nullptr ||
        ::stat(szReal, &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    size_t nLen = ::strlen(szReal);
    // realpath's result is absolute, so nLen is at least 1; only the root already ends in a slash.
    bool bNeedSeparator = szReal[nLen - 1] != '/';
    // Room for the separator and the terminator: /tmp needs 4 + 1 + 1 = 6 bytes, the root 2. szOut
    // is untouched on failure.
    if (nLen + (bNeedSeparator ? 1 : 0) + 1 > nSize)
        return -1;
    ::memcpy(szOut, szReal, nLen);
    if (bNeedSeparator)
        szOut[nLen++] = '/';
    szOut[nLen] = '\0';
    return 0;
}

}  // namespace plat
