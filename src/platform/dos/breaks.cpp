// Ctrl-C and Ctrl-Break, critical errors, and the program's end: the
// vectors of int 23h and int 24h are saved at start-up and restored by
// exit, which every end of the program goes through.
#include "platform/dos/int21.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/platform.h"

extern "C" {
void BreakHandler();
void CriticalErrorHandler();
void OnBreakInterrupt();
}

namespace {

enum { INT_BREAK = 0x23, INT_CRITICAL_ERROR = 0x24 };

uint32_t s_ulDosBreak;
uint32_t s_ulDosCriticalError;
void (*s_pfnOnBreak)();
bool s_bInBreak;
unsigned s_nHeld;
bool s_bPending;

uint32_t HandlerVector(void (*pfnHandler)())
{
    uint16_t unCs;
    __asm__("movw %%cs, %0" : "=r"(unCs));
    return static_cast<uint32_t>(unCs) << 16 | static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pfnHandler));
}

}  // namespace

// Called by BreakHandler. A break that comes while the function runs (its
// clean-up, say) is ignored; one that comes while breaks are held waits for
// letbreaks.
void OnBreakInterrupt()
{
    if (s_pfnOnBreak == nullptr || s_bInBreak)
        return;
    if (s_nHeld != 0) {
        s_bPending = true;
        return;
    }
    s_bInBreak = true;
    s_pfnOnBreak();
    s_bInBreak = false;
}

void TakeInterruptVectors()
{
    s_ulDosBreak = dos::GetVector(INT_BREAK);
    s_ulDosCriticalError = dos::GetVector(INT_CRITICAL_ERROR);
    dos::SetVector(INT_CRITICAL_ERROR, HandlerVector(CriticalErrorHandler));
}

void RestoreInterruptVectors()
{
    dos::SetVector(INT_BREAK, s_ulDosBreak);
    dos::SetVector(INT_CRITICAL_ERROR, s_ulDosCriticalError);
}

void LendBreakVector()
{
    if (s_pfnOnBreak != nullptr)
        dos::SetVector(INT_BREAK, s_ulDosBreak);
}

void TakeBreakVectorBack()
{
    if (s_pfnOnBreak != nullptr)
        dos::SetVector(INT_BREAK, HandlerVector(BreakHandler));
}

namespace plat {

void onbreak(void (*pfnOnBreak)())
{
    s_pfnOnBreak = pfnOnBreak;
    dos::SetVector(INT_BREAK, pfnOnBreak != nullptr ? HandlerVector(BreakHandler) : s_ulDosBreak);
}

void holdbreaks()
{
    ++s_nHeld;
}

void letbreaks()
{
    if (s_nHeld > 0 && --s_nHeld == 0 && s_bPending) {
        s_bPending = false;
        OnBreakInterrupt();
    }
}

void pollbreak()
{
    dos::InputStatus();
}

void exit(int nStatus)
{
    RestoreInterruptVectors();
    dos::Terminate(static_cast<uint8_t>(nStatus));
}

}  // namespace plat
