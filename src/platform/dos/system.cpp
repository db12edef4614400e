// Runs a line through the command interpreter named by COMSPEC, as the
// command tail "/C line". The tail holds at most 126 characters before its
// CR, which leaves 123 for the line. While the interpreter runs, the top of
// the heap (the transfer buffer) is lent to it, so the program holds only
// its code, static data, stack and small blocks; the contents of a large
// block are not kept across a command.
#include "platform/dos/error_results.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/int21.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/dos/lent_memory.h"
#include "platform/dos/runtime.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { MAX_LINE = 123 };

const char s_szSwitch[] = "/C ";

// Starts COMSPEC with the tail; 0 when it ran, or minus the DOS error.
// The int 24h handler stays for the exec itself (a COMSPEC on a missing
// disk fails instead of asking); the interpreter sets up its own.
int32_t RunInterpreter(const char* achTail)
{
    uint16_t unDs = dos::DataSegment();
    dos::EXECBLOCK block;
    block.unEnvironment = 0;
    block.unTailOffset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(achTail));
    block.unTailSegment = unDs;
    block.unFcb1Offset = PSP_FCB1;
    block.unFcb1Segment = g_unPspSegment;
    block.unFcb2Offset = PSP_FCB2;
    block.unFcb2Segment = g_unPspSegment;
    LendBreakVector();
    int32_t lRaw = DosExec(g_szComspec, &block);
    TakeBreakVectorBack();
    return lRaw;
}

}  // namespace

int system(const char* szLine)
{
    size_t nLine = strlen(szLine);
    if (g_szComspec[0] == '\0')
        return SYSTEM_NO_COMSPEC;
    if (nLine > MAX_LINE)
        return SYSTEM_FAILED;
    char achTail[1 + sizeof s_szSwitch - 1 + MAX_LINE + 1];
    uint8_t bLength = 0;
    if (nLine != 0) {
        memcpy(achTail + 1, s_szSwitch, sizeof s_szSwitch - 1);
        memcpy(achTail + sizeof s_szSwitch, szLine, nLine);
        bLength = static_cast<uint8_t>(sizeof s_szSwitch - 1 + nLine);
    }
    achTail[0] = static_cast<char>(bLength);
    achTail[1 + bLength] = '\r';

    LENTTOP lent;
    int32_t lRaw = LendHeapTop(&lent);
    if (lRaw >= 0)
        lRaw = RunInterpreter(achTail);
    bool bMemoryBack = TakeHeapTopBack(&lent) == 0;
    if (lRaw < 0)
        return SystemResultOfExecError(static_cast<uint16_t>(-lRaw));
    if ((dos::ChildReturnCode() >> 8) == dos::ENDED_BY_BREAK)
        return SYSTEM_BROKEN;
    return bMemoryBack ? SYSTEM_RAN : SYSTEM_MEMORY_LOST;
}

const char* getcomspec()
{
    return g_szComspec[0] != '\0' ? g_szComspec : nullptr;
}

}  // namespace plat
