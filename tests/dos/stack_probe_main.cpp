// PACKSTK.EXE: the installer with a main that measures its stack use. It
// fills the stack area below its own frame with a pattern, runs the
// installer, and appends to STACK.TXT how many bytes below the initial SP
// were touched at the deepest point.
#include "MAINUNIT/run_installer.h"
#include "platform/platform.h"

extern "C" uint8_t __stack_bottom[];  // the bottom of the stack area
extern "C" uint8_t __stack_top[];     // the initial SP

namespace {

enum { PATTERN = 0xA5, SPARE_BELOW_FRAME = 64 };

void AppendNumber(const char* szName, unsigned long ul)
{
    char ach[12];
    int n = sizeof ach;
    ach[--n] = '\n';
    ach[--n] = '\r';
    do {
        ach[--n] = static_cast<char>('0' + ul % 10);
        ul /= 10;
    } while (ul != 0);
    int nHandle = plat::open(szName, plat::OPEN_APPEND);
    if (nHandle < 0)
        nHandle = plat::open(szName, plat::OPEN_CREATE);
    plat::write(nHandle, ach + n, static_cast<uint16_t>(sizeof ach - n));
    plat::close(nHandle);
}

// The installer in a frame of its own below main's: the link optimises the
// whole program and would otherwise inline it into main, whose frame the
// pattern must not reach.
__attribute__((noinline)) int RunMeasured(int argc, char** argv)
{
    return RunInstaller(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    uint8_t* pFrame = static_cast<uint8_t*>(__builtin_frame_address(0));
    plat::memset(__stack_bottom, PATTERN, static_cast<size_t>(pFrame - SPARE_BELOW_FRAME - __stack_bottom));
    int nStatus = RunMeasured(argc, argv);
    uint8_t* p = __stack_bottom;
    while (p < pFrame && *p == PATTERN)
        ++p;
    AppendNumber("STACK.TXT", static_cast<unsigned long>(__stack_top - p));
    return nStatus;
}
