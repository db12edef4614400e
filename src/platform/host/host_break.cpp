// Breaks on the host are the signals SIGINT, SIGTERM and SIGHUP. Their
// handler runs with the other two blocked and ends the program; leaving
// with _exit is safe there, and console output has no buffer to flush.
#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

namespace plat {
namespace {

const int g_anBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

void (*volatile g_pfnOnBreak)() = nullptr;

void OnBreakSignal(int)
{
    void (*pfn)() = g_pfnOnBreak;
    if (pfn != nullptr)
        pfn();
}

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
        for (int nSignal : g_anBreakSignals)
            sigaddset(&sa.sa_mask, nSignal);
    }
    g_pfnOnBreak = pfnOnBreak;
    for (int nSignal : g_anBreakSignals)
        ::sigaction(nSignal, &sa, nullptr);
}

void pollbreak()
{
}

void exit(int nStatus)
{
    ::_exit(nStatus);
}

}  // namespace plat
