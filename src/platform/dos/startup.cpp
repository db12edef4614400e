// What runs between crt0.S and main: the memory block is cut to what the
// program uses (so that the command interpreter can be started), the
// interrupt vectors are taken, COMSPEC and the arguments are copied into
// the data segment, the free store is set up, the static initializers run,
// then main, whose result becomes the exit status through plat::exit.
#include "platform/dos/command_tail.h"
#include "platform/dos/environment.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/heap_arena.h"
#include "platform/dos/int21.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/dos/runtime.h"
#include "platform/platform.h"
#include "platform/startup_status.h"

int main(int argc, char** argv);

extern "C" {
// From the linker script.
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
extern uint8_t __heap_start[];
extern uint8_t __heap_end[];

uint16_t g_unPspSegment;
[[noreturn]] void RuntimeStart();
}

char g_szComspec[ENV_VALUE_SIZE];

namespace {

enum {
    DATA_SEGMENT_PARAS = 0x1000,  // the data segment takes a whole 64 KiB
    TAIL_SIZE = 128,
    MAX_ARGS = 64                 // a tail of 127 characters holds at most 64 words
};

char s_szTail[TAIL_SIZE];
char s_szProgramPath[ENV_VALUE_SIZE];
char* s_apArgs[MAX_ARGS + 2];

// Cuts the program's memory block to PSP, code and data segment; 0 or -1.
int ReserveMemory()
{
    uint16_t unTop = static_cast<uint16_t>(dos::DataSegment() + DATA_SEGMENT_PARAS);
    if (unTop < dos::DataSegment() || dos::PeekWord(g_unPspSegment, PSP_MEMORY_TOP) < unTop)
        return -1;
    return dos::DosResult(dos::ResizeBlock(g_unPspSegment, static_cast<uint16_t>(unTop - g_unPspSegment))) < 0 ? -1 : 0;
}

// Kept out of line: it starts code that runs only before main, which the
// transient code takes (plat::releasetransient).
__attribute__((noinline)) int BuildArguments()
{
    uint16_t unEnvironment = dos::PeekWord(g_unPspSegment, PSP_ENVIRONMENT);
    CopyEnvironmentValue(unEnvironment, "COMSPEC", g_szComspec, sizeof g_szComspec);
    CopyProgramPath(unEnvironment, s_szProgramPath, sizeof s_szProgramPath);
    uint8_t bLength = dos::PeekByte(g_unPspSegment, PSP_TAIL);
    for (uint8_t b = 0; b < bLength && b < TAIL_SIZE - 1; ++b)
        s_szTail[b] = static_cast<char>(dos::PeekByte(g_unPspSegment, static_cast<uint16_t>(PSP_TAIL + 1 + b)));
    s_apArgs[0] = s_szProgramPath;
    int argc = 1 + SplitCommandTail(s_szTail, s_apArgs + 1, MAX_ARGS);
    s_apArgs[argc] = nullptr;
    return argc;
}

}  // namespace

void RuntimeStart()
{
    if (ReserveMemory() < 0) {
        plat::eprintf("not enough memory\n");
        dos::Terminate(plat::STARTUP_NO_MEMORY);
    }
    TakeInterruptVectors();
    int argc = BuildArguments();
    HeapInit(__heap_start, __heap_end);
    for (void (**ppInit)() = __init_array_start; ppInit != __init_array_end; ++ppInit)
        (*ppInit)();
    plat::exit(main(argc, s_apArgs));
}
