// File handles on the host: plain descriptors, opened through the path
// translation, for ordinary files only. Descriptors are close-on-exec so
// that none leaks into the command interpreter.
#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Opens szHost without waiting (a FIFO without a writer, say) and keeps the
// handle only for an ordinary file, which then reads and writes blocking.
int OpenOrdinaryFile(const char* szHost, int nFlags)
{
    int nHandle;
    do {
        nHandle = ::open(szHost, nFlags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (nHandle < 0 && errno == EINTR);
    if (nHandle < 0)
        return -1;

    struct stat st;
    int nStatus = fcntl(nHandle, F_GETFL);
    if (fstat(nHandle, &st) != 0 || !S_ISREG(st.st_mode) || nStatus < 0 ||
        fcntl(nHandle, F_SETFL, nStatus & ~O_NONBLOCK) != 0) {
        ::close(nHandle);
        return -1;
    }
    return nHandle;
}

}  // namespace

int open(const char* szPath, int nMode)
{
    int nFlags;
    int nLookUp = LOOKUP_EVERY_COMPONENT;
    switch (nMode) {
    case OPEN_READ:
        nFlags = O_RDONLY;
        break;
    case OPEN_CREATE:
        nFlags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case OPEN_APPEND:
        nFlags = O_WRONLY | O_APPEND | O_NOFOLLOW;
        break;
    case OPEN_UPDATE:
        nFlags = O_RDWR | O_NOFOLLOW;
        break;
    case OPEN_CREATE_NEW:
        // Exclusive creation fails on anything under the name, a link
        // included; the name is taken as written, so its directory is not read.
        nFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        nLookUp = LOOKUP_KEEP_LAST;
        break;
    default:
        return -1;
    }
    char szHost[HOST_PATH_MAX];
    if (LookUpHostPath(szPath, szHost, sizeof szHost, nLookUp) == -1)
        return -1;
    return OpenOrdinaryFile(szHost, nFlags);
}

int read(int nHandle, void* pBuf, uint16_t unCount)
{
    ssize_t nRead;
    do {
        nRead = ::read(nHandle, pBuf, unCount);
    } while (nRead < 0 && errno == EINTR);
    return nRead < 0 ? -1 : static_cast<int>(nRead);
}

int write(int nHandle, const void* pBuf, uint16_t unCount)
{
    const char* p = static_cast<const char*>(pBuf);
    size_t nDone = 0;
    while (nDone < unCount) {
        ssize_t nWritten = ::write(nHandle, p + nDone, unCount - nDone);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return nDone == 0 ? -1 : static_cast<int>(nDone);
        nDone += static_cast<size_t>(nWritten);
    }
    return static_cast<int>(nDone);
}

int close(int nHandle)
{
    if (nHandle < 0)
        return -1;
    // Linux releases the descriptor even when close reports EINTR, so it is
    // not retried.
    return ::close(nHandle) == 0 ? 0 : -1;
}

int32_t filelength(int nHandle)
{
    struct stat st;
    if (nHandle < 0 || fstat(nHandle, &st) != 0)
        return -1;
    if (st.st_size < 0)
        return -1;
    if (st.st_size > INT32_MAX)
        return FILE_TOO_LONG;
    return static_cast<int32_t>(st.st_size);
}

int seek(int nHandle, uint32_t ulOffset)
{
    if (nHandle < 0)
        return -1;
    return ::lseek(nHandle, static_cast<off_t>(ulOffset), SEEK_SET) < 0 ? -1 : 0;
}

int remove(const char* szPath)
{
    char szHost[HOST_PATH_MAX];
    if (ResolveHostPath(szPath, szHost, sizeof szHost) != 0)
        return -1;
    return ::unlink(szHost) == 0 ? 0 : -1;
}

}  // namespace plat
