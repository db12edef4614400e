// The console on the host: unbuffered writes to descriptors 1 and 2, so a
// prompt is on screen before the program waits, and single-byte reads from
// descriptor 0, so that nothing behind the current line is taken from a
// command interpreter that inherits standard input.
#include "platform/common/console_sink.h"
#include "platform/platform.h"

#include <errno.h>
#include <unistd.h>

namespace plat {

int ConsoleWrite(int nStream, const char* p, size_t n)
{
    if (nStream != STREAM_OUT && nStream != STREAM_ERR)
        return -1;
    int nFd = nStream == STREAM_OUT ? STDOUT_FILENO : STDERR_FILENO;
    size_t nDone = 0;
    while (nDone < n) {
        ssize_t nWritten = ::write(nFd, p + nDone, n - nDone);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return -1;
        nDone += static_cast<size_t>(nWritten);
    }
    return static_cast<int>(n);
}

int getchar()
{
    unsigned char ch;
    ssize_t nRead;
    do {
        nRead = ::read(STDIN_FILENO, &ch, 1);
    } while (nRead < 0 && errno == EINTR);
    return nRead == 1 ? static_cast<int>(ch) : static_cast<int>(END_OF_INPUT);
}

}  // namespace plat
