// Breaks on the host are the signals SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE. Their handler runs with all of them blocked and ends the
// program; leaving with _exit is safe there, and console output has no
// buffer to flush. Without a handler SIGPIPE is ignored, so that a write
// into a closed pipe fails with EPIPE instead of killing the program.
#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

namespace plat {
namespace {

const int g_anBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void (*volatile g_pfnOnBreak)() = nullptr;
int g_nHeld = 0;
sigset_t g_setBeforeHold;

void OnBreakSignal(int)
{
    void (*pfn)() = g_pfnOnBreak;
    if (pfn != nullptr)
        pfn();
}

sigset_t BreakSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int nSignal : g_anBreakSignals)
        sigaddset(&set, nSignal);
    return set;
}

void IgnorePipeSignal()
{
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &sa, nullptr);
}

// From the start, before any output: a closed pipe is a failed write.
const bool g_bPipeIgnored = (IgnorePipeSignal(), true);

}  // namespace

void onbreak(void (*pfnOnBreak)())
{
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    if (pfnOnBreak == nullptr) {
        sa.sa_handler = SIG_DFL;
    } else {
        sa.sa_handler = OnBreakSignal;
        sa.sa_flags = SA_RESTART;
        sa.sa_mask = BreakSignals();
    }
    g_pfnOnBreak = pfnOnBreak;
    for (int nSignal : g_anBreakSignals)
        ::sigaction(nSignal, &sa, nullptr);
    if (pfnOnBreak == nullptr)
        IgnorePipeSignal();
}

// The mask before the outermost hold comes back at its end: in the handler,
// where the breaks are blocked already, they stay blocked.
void holdbreaks()
{
    if (g_nHeld++ == 0) {
        sigset_t set = BreakSignals();
        sigprocmask(SIG_BLOCK, &set, &g_setBeforeHold);
    }
}

void letbreaks()
{
    if (g_nHeld > 0 && --g_nHeld == 0)
        sigprocmask(SIG_SETMASK, &g_setBeforeHold, nullptr);
}

void pollbreak()
{
}

void exit(int nStatus)
{
    (void)g_bPipeIgnored;
    ::_exit(nStatus);
}

}  // namespace plat
