// Held directories on the host: an open descriptor of the directory, and
// removals relative to it (unlinkat), each level below it opened with
// O_NOFOLLOW, so that neither a rename nor a link put in its place can
// redirect them. Only async-signal-safe calls, so that a break handler may
// use them, except for nothing held, where the path is looked up as always.
#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

const int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The one place where a failed removal becomes a result.
int RemovalResult(int nErrno)
{
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return REMOVE_NOTHING_THERE;
    case ENOTEMPTY:
    case EEXIST:
        return REMOVE_NOT_EMPTY;
    default:
        return -1;
    }
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Nothing held: szPath by the installer's path rules, as it stands.
int RemoveByPath(const char* szPath, int nFlags)
{
    char szHost[HOST_PATH_MAX];
    if (ResolveHostPath(szPath, szHost, sizeof szHost) != 0 || szHost[0] == '\0')
        return -1;
    return ::unlinkat(AT_FDCWD, szHost, nFlags) == 0 ? 0 : RemovalResult(errno);
}

}  // namespace

int holddir(const char* szDir)
{
    char szHost[HOST_PATH_MAX];
    if (ResolveHostPath(szDir, szHost, sizeof szHost) != 0)
        return -1;
    int nFd;
    do {
        nFd = ::open(szHost[0] == '\0' ? "." : szHost, kDirFlags);
    } while (nFd < 0 && errno == EINTR);
    return nFd < 0 ? -1 : nFd;
}

void releasedir(int nDir)
{
    if (nDir >= 0)
        ::close(nDir);
}

int removein(int nDir, const char* szPath, const char* szBelow)
{
    if (nDir < 0)
        return RemoveByPath(szPath, 0);
    return ::unlinkat(nDir, szBelow, 0) == 0 ? 0 : RemovalResult(errno);
}

int rmdirin(int nDir, const char* szPath, const char* szBelow)
{
    if (nDir < 0)
        return RemoveByPath(szPath, AT_REMOVEDIR);
    char szName[HOST_PATH_MAX];
    int nAt = nDir;
    int rc = REMOVE_NOTHING_THERE;
    const char* p = szBelow;
    for (;;) {
        while (IsSeparator(*p))
            ++p;
        size_t n = 0;
        while (p[n] != '\0' && !IsSeparator(p[n]))
            ++n;
        if (n == 0 || n >= sizeof szName)
            break;
        for (size_t i = 0; i < n; ++i)
            szName[i] = p[i];
        szName[n] = '\0';
        p += n;
        while (IsSeparator(*p))
            ++p;
        if (n == 1 && szName[0] == '.')
            continue;
        if (*p == '\0') {
            rc = ::unlinkat(nAt, szName, AT_REMOVEDIR) == 0 ? 0 : RemovalResult(errno);
            break;
        }
        int nNext = ::openat(nAt, szName, kDirFlags | O_NOFOLLOW);
        if (nNext < 0) {
            rc = RemovalResult(errno);
            if (rc == REMOVE_NOT_EMPTY)
                rc = -1;
            break;
        }
        if (nAt != nDir)
            ::close(nAt);
        nAt = nNext;
    }
    if (nAt != nDir)
        ::close(nAt);
    return rc;
}

}  // namespace plat
