// Breaks: onbreak sends SIGINT, SIGTERM and SIGHUP to the callback with the
// other two blocked, null gives them their default actions back, and exit
// ends the program at once with its status.
#include "host_test_support.h"

#include "platform/platform.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host_test {
namespace {

enum { BREAK_STATUS = 33 };

// Ends with BREAK_STATUS plus one bit for each break signal found unblocked.
void EndOnBreak()
{
    sigset_t setMask;
    sigprocmask(SIG_BLOCK, nullptr, &setMask);
    int nUnblocked = 0;
    if (!sigismember(&setMask, SIGINT))
        nUnblocked |= 1;
    if (!sigismember(&setMask, SIGTERM))
        nUnblocked |= 2;
    if (!sigismember(&setMask, SIGHUP))
        nUnblocked |= 4;
    plat::exit(BREAK_STATUS + nUnblocked);
}

struct BreakCase {
    const char* szFault;
    int nSignal;
    bool bHandler;   // false: onbreak(null) follows onbreak(EndOnBreak)
    bool bCalled;    // the callback ends the child; else the signal does
};

TEST(HostBreak, BreakSignalsReachTheCallback)
{
    const BreakCase aCases[] = {
        {"SIGINT not taken", SIGINT, true, true},
        {"SIGTERM not taken", SIGTERM, true, true},
        {"SIGHUP not taken", SIGHUP, true, true},
        {"SIGQUIT taken", SIGQUIT, true, false},
        {"SIGINT default not restored", SIGINT, false, false},
        {"SIGTERM default not restored", SIGTERM, false, false},
        {"SIGHUP default not restored", SIGHUP, false, false},
    };
    for (const BreakCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        int nStatus = RunInChild([&] {
            struct rlimit rlNoCore = {0, 0};
            setrlimit(RLIMIT_CORE, &rlNoCore);
            plat::onbreak(EndOnBreak);
            if (!c.bHandler)
                plat::onbreak(nullptr);
            raise(c.nSignal);
            return 99;
        });
        if (c.bCalled) {
            // The handled signal is blocked by the kernel, the other two by onbreak.
            ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
            EXPECT_EQ(WEXITSTATUS(nStatus), BREAK_STATUS);
        } else {
            ASSERT_TRUE(WIFSIGNALED(nStatus)) << nStatus;
            EXPECT_EQ(WTERMSIG(nStatus), c.nSignal);
        }
    }
}

TEST(HostBreak, ExitEndsAtOnceWithTheStatus)
{
    static int s_anPipe[2];
    ASSERT_EQ(pipe(s_anPipe), 0);
    int nStatus = RunInChild([]() -> int {
        ::close(s_anPipe[0]);
        // Would show that the C library's exit ran.
        atexit([] { ssize_t n = ::write(s_anPipe[1], "x", 1); (void)n; });
        plat::exit(42);
    });
    ::close(s_anPipe[1]);
    char ch;
    ssize_t nRead = ::read(s_anPipe[0], &ch, 1);
    ::close(s_anPipe[0]);
    ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
    EXPECT_EQ(WEXITSTATUS(nStatus), 42);
    EXPECT_EQ(nRead, 0);
}

}  // namespace
}  // namespace host_test
