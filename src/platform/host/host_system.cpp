// The command interpreter on the host: the program that COMSPEC names runs
// as "$COMSPEC -c <line>", the line being one argument, or with no
// arguments for an empty line. A close-on-exec pipe tells the parent
// whether the exec succeeded.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

int system(const char* szLine)
{
    // Console output is written unbuffered, so nothing is pending here.
    const char* szComspec = ::getenv("COMSPEC");
    if (szLine == nullptr || szComspec == nullptr || szComspec[0] == '\0')
        return -1;

    char* apszArgs[4];
    apszArgs[0] = const_cast<char*>(szComspec);
    if (szLine[0] == '\0') {
        apszArgs[1] = nullptr;
    } else {
        apszArgs[1] = const_cast<char*>("-c");
        apszArgs[2] = const_cast<char*>(szLine);
        apszArgs[3] = nullptr;
    }

    int anPipe[2];
    if (pipe2(anPipe, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        ::close(anPipe[0]);
        ::close(anPipe[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(anPipe[0]);
        execv(szComspec, apszArgs);
        int nError = errno;
        ssize_t nIgnored = ::write(anPipe[1], &nError, sizeof nError);
        (void)nIgnored;
        _exit(127);
    }

    ::close(anPipe[1]);
    int nError;
    ssize_t nRead;
    do {
        nRead = ::read(anPipe[0], &nError, sizeof nError);
    } while (nRead < 0 && errno == EINTR);
    ::close(anPipe[0]);

    int nStatus;
    while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    // Bytes in the pipe mean the exec failed; end of pipe means it ran.
    return nRead == 0 ? 0 : -1;
}

}  // namespace plat
