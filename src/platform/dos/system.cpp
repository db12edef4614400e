// Runs a line through the command interpreter named by COMSPEC, as the
// command tail "/C line". The tail holds at most 126 characters before its
// CR, which leaves 123 for the line.
#include "platform/dos/far_memory.h"
#include "platform/dos/int21.h"
#include "platform/dos/runtime.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { MAX_LINE = 123 };

const char s_szSwitch[] = "/C ";

}  // namespace

int system(const char* szLine)
{
    size_t nLine = strlen(szLine);
    if (g_szComspec[0] == '\0' || nLine > MAX_LINE)
        return -1;
    char achTail[1 + sizeof s_szSwitch - 1 + MAX_LINE + 1];
    uint8_t bLength = 0;
    if (nLine != 0) {
        memcpy(achTail + 1, s_szSwitch, sizeof s_szSwitch - 1);
        memcpy(achTail + sizeof s_szSwitch, szLine, nLine);
        bLength = static_cast<uint8_t>(sizeof s_szSwitch - 1 + nLine);
    }
    achTail[0] = static_cast<char>(bLength);
    achTail[1 + bLength] = '\r';
    uint16_t unDs = dos::DataSegment();
    dos::EXECBLOCK block;
    block.unEnvironment = 0;
    block.unTailOffset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(achTail));
    block.unTailSegment = unDs;
    block.unFcb1Offset = PSP_FCB1;
    block.unFcb1Segment = g_unPspSegment;
    block.unFcb2Offset = PSP_FCB2;
    block.unFcb2Segment = g_unPspSegment;
    return dos::DosResult(DosExec(g_szComspec, &block)) < 0 ? -1 : 0;
}

}  // namespace plat
