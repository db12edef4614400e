// Breaks: onbreak sends SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE to the
// callback with the others blocked, null gives them their default actions
// back (SIGPIPE stays ignored), holdbreaks keeps them back until letbreaks,
// and exit ends the program at once with its status.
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

const int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Ends with BREAK_STATUS plus one bit for each break signal found unblocked.
void EndOnBreak()
{
    sigset_t setMask;
    sigprocmask(SIG_BLOCK, nullptr, &setMask);
    int nUnblocked = 0;
    for (size_t i = 0; i < sizeof kBreakSignals / sizeof kBreakSignals[0]; ++i)
        if (!sigismember(&setMask, kBreakSignals[i]))
            nUnblocked |= 1 << i;
    plat::exit(BREAK_STATUS + nUnblocked);
}

enum Outcome {
    CALLED,    // the callback ends the child
    KILLED,    // the signal does
    IGNORED    // neither: the child goes on
};

struct BreakCase {
    const char* szFault;
    int nSignal;
    bool bHandler;   // false: onbreak(null) follows onbreak(EndOnBreak)
    Outcome outcome;
};

TEST(HostBreak, BreakSignalsReachTheCallback)
{
    const BreakCase aCases[] = {
        {"SIGINT not taken", SIGINT, true, CALLED},
        {"SIGTERM not taken", SIGTERM, true, CALLED},
        {"SIGHUP not taken", SIGHUP, true, CALLED},
        {"SIGQUIT not taken", SIGQUIT, true, CALLED},
        {"SIGPIPE not taken", SIGPIPE, true, CALLED},
        {"SIGINT default not restored", SIGINT, false, KILLED},
        {"SIGTERM default not restored", SIGTERM, false, KILLED},
        {"SIGHUP default not restored", SIGHUP, false, KILLED},
        {"SIGQUIT default not restored", SIGQUIT, false, KILLED},
        {"SIGPIPE not ignored without a handler", SIGPIPE, false, IGNORED},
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
        if (c.outcome == CALLED) {
            // The handled signal is blocked by the kernel, the others by onbreak.
            ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
            EXPECT_EQ(WEXITSTATUS(nStatus), BREAK_STATUS);
        } else if (c.outcome == KILLED) {
            ASSERT_TRUE(WIFSIGNALED(nStatus)) << nStatus;
            EXPECT_EQ(WTERMSIG(nStatus), c.nSignal);
        } else {
            ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
            EXPECT_EQ(WEXITSTATUS(nStatus), 99);
        }
    }
}

volatile int g_nPhase = 0;

// Ends with 40 plus the phase the child had reached.
void EndWithPhase()
{
    plat::exit(40 + g_nPhase);
}

TEST(HostBreak, HeldBreaksArriveWhenTheOutermostHoldEnds)
{
    // 40: the break came through the hold; 41: at the inner letbreaks;
    // 42: at the outer one, as it should; 20: never.
    for (int nSignal : {SIGINT, SIGTERM, SIGPIPE}) {
        SCOPED_TRACE(nSignal);
        int nStatus = RunInChild([&] {
            plat::onbreak(EndWithPhase);
            plat::holdbreaks();
            plat::holdbreaks();
            raise(nSignal);
            g_nPhase = 1;
            plat::letbreaks();
            g_nPhase = 2;
            plat::letbreaks();
            return 20;
        });
        ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
        EXPECT_EQ(WEXITSTATUS(nStatus), 42);
    }
}

TEST(HostBreak, WriteIntoAClosedPipeFailsWithoutAHandler)
{
    int nStatus = RunInChild([] {
        int anPipe[2];
        if (pipe(anPipe) != 0)
            return 1;
        ::close(anPipe[0]);
        char ch = 'x';
        // Without a handler a closed pipe is a failed write, not a kill.
        return plat::write(anPipe[1], &ch, 1) == -1 ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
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
