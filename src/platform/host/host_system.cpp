// The command interpreter on the host: the program that COMSPEC names runs
// as "$COMSPEC -c <line>", the line being one argument, or with no
// arguments for an empty line. A close-on-exec pipe brings the exec's errno
// back to the parent. As POSIX system() does, the parent ignores SIGINT and
// SIGQUIT while it waits, so a break from the keyboard reaches the command.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {
namespace {

// The one place where a failure to start the interpreter becomes a result.
int StartFailure(int nErrno)
{
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
        return SYSTEM_NOT_FOUND;
    case EACCES:
    case ENOEXEC:
    case EPERM:
        return SYSTEM_NOT_RUNNABLE;
    case ENOMEM:
    case E2BIG:
        return SYSTEM_NO_MEMORY;
    default:
        return SYSTEM_FAILED;
    }
}

// In the child before exec: SIGINT, SIGQUIT and SIGPIPE get their default actions,
// the break signals lose the program's handler, and the mask is restored.
void PrepareChild(const sigset_t* pOldMask)
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGQUIT, &sa, nullptr);
    // The program ignores SIGPIPE when it has no handler; the command must not.
    ::sigaction(SIGPIPE, &sa, nullptr);
    const int anCaught[] = {SIGTERM, SIGHUP};
    for (int nSignal : anCaught) {
        struct sigaction saOld;
        if (::sigaction(nSignal, nullptr, &saOld) == 0 && saOld.sa_handler != SIG_IGN)
            ::sigaction(nSignal, &sa, nullptr);
    }
    sigprocmask(SIG_SETMASK, pOldMask, nullptr);
}

// Forks, execs szComspec with apszArgs and waits; SYSTEM_RAN, SYSTEM_BROKEN
// or a start failure.
int RunAndWait(const char* szComspec, char* const* apszArgs)
{
    int anPipe[2];
    if (pipe2(anPipe, O_CLOEXEC) != 0)
        return StartFailure(errno);

    // The break signals are held across fork, so that none runs the
    // program's handler in the child before exec.
    sigset_t setBreaks, setOld;
    sigemptyset(&setBreaks);
    sigaddset(&setBreaks, SIGINT);
    sigaddset(&setBreaks, SIGQUIT);
    sigaddset(&setBreaks, SIGTERM);
    sigaddset(&setBreaks, SIGHUP);
    sigaddset(&setBreaks, SIGPIPE);
    sigprocmask(SIG_BLOCK, &setBreaks, &setOld);
    pid_t pid = fork();
    if (pid == 0) {
        ::close(anPipe[0]);
        PrepareChild(&setOld);
        execv(szComspec, apszArgs);
        int nError = errno;
        ssize_t nIgnored = ::write(anPipe[1], &nError, sizeof nError);
        (void)nIgnored;
        ::_exit(127);
    }
    int nForkError = errno;
    sigprocmask(SIG_SETMASK, &setOld, nullptr);
    ::close(anPipe[1]);
    if (pid < 0) {
        ::close(anPipe[0]);
        return StartFailure(nForkError);
    }

    // Bytes in the pipe mean the exec failed; end of pipe means it ran.
    int nExecError = 0;
    ssize_t nRead;
    do {
        nRead = ::read(anPipe[0], &nExecError, sizeof nExecError);
    } while (nRead < 0 && errno == EINTR);
    ::close(anPipe[0]);

    int nStatus = 0;
    pid_t pidDone;
    do {
        pidDone = waitpid(pid, &nStatus, 0);
    } while (pidDone < 0 && errno == EINTR);
    if (nRead != 0)
        return nRead == static_cast<ssize_t>(sizeof nExecError) ? StartFailure(nExecError)
                                                                 : SYSTEM_FAILED;
    if (pidDone == pid && WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGINT)
        return SYSTEM_BROKEN;
    return SYSTEM_RAN;
}

}  // namespace

int system(const char* szLine)
{
    // Console output is written unbuffered, so nothing is pending here.
    const char* szComspec = getcomspec();
    if (szComspec == nullptr || szComspec[0] == '\0')
        return SYSTEM_NO_COMSPEC;
    if (szLine == nullptr)
        return SYSTEM_FAILED;

    char* apszArgs[4];
    apszArgs[0] = const_cast<char*>(szComspec);
    if (szLine[0] == '\0') {
        apszArgs[1] = nullptr;
    } else {
        apszArgs[1] = const_cast<char*>("-c");
        apszArgs[2] = const_cast<char*>(szLine);
        apszArgs[3] = nullptr;
    }

    struct sigaction saIgnore = {};
    saIgnore.sa_handler = SIG_IGN;
    sigemptyset(&saIgnore.sa_mask);
    struct sigaction saOldInt, saOldQuit;
    ::sigaction(SIGINT, &saIgnore, &saOldInt);
    ::sigaction(SIGQUIT, &saIgnore, &saOldQuit);
    int rc = RunAndWait(szComspec, apszArgs);
    ::sigaction(SIGINT, &saOldInt, nullptr);
    ::sigaction(SIGQUIT, &saOldQuit, nullptr);
    return rc;
}

const char* getcomspec()
{
    return ::getenv("COMSPEC");
}

}  // namespace plat
