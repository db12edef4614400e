/*
 * Two flags shared by the calls decide the closing lines: the first path that stays is printed,
 * later ones are dropped.
 */
#include "unpack/run_report.h"

#include "platform/platform.h"

namespace {

volatile bool g_bAfterBreak = false;
volatile bool g_bStays = false;

}  // namespace

void StartRunReport()
{
    g_bAfterBreak = false;
    g_bStays = false;
}

void NoteBreak()
{
    g_bAfterBreak = true;
}

void ReportStays(const char* szPath)
{
    if (g_bStays)
        return;
    // Set before printing, so a call arriving meanwhile adds no second line.
    g_bStays = true;
    plat::eprintf("%scannot remove \"%s\", which this run made; it stays\n",
                  g_bAfterBreak ? "interrupted; " : "", szPath);
}

bool SomethingStays()
{
    return g_bStays;
}

void ReportInterrupted()
{
    plat::eprintf("interrupted; the files extracted so far were removed\n");
}
