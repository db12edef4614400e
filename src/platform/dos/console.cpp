// The console: output on handles 1 and 2 with each LF sent as CR LF, and
// standard input read a line (or, redirected, a buffer) at a time.
#include "platform/common/console_sink.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { INPUT_BUFFER_SIZE = 130, CTRL_Z = 0x1A, DEVICE = 0x80, NUL_DEVICE = 0x04 };

char s_achInput[INPUT_BUFFER_SIZE];
uint16_t s_unInputNext;
uint16_t s_unInputEnd;

int WriteAll(uint16_t unHandle, const char* p, size_t n)
{
    if (n == 0)
        return 0;
    return dos::DosResult(dos::WriteFile(unHandle, p, static_cast<uint16_t>(n))) == static_cast<int32_t>(n) ? 0 : -1;
}

}  // namespace

int ConsoleWrite(int nStream, const char* p, size_t n)
{
    uint16_t unHandle = nStream == STREAM_ERR ? dos::HANDLE_STDERR : dos::HANDLE_STDOUT;
    size_t nStart = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\n')
            continue;
        if (WriteAll(unHandle, p + nStart, i - nStart) < 0 || WriteAll(unHandle, "\r\n", 2) < 0)
            return -1;
        nStart = i + 1;
    }
    if (WriteAll(unHandle, p + nStart, n - nStart) < 0)
        return -1;
    return static_cast<int>(n);
}

namespace {

// Standard input redirected from NUL holds nothing. DOSBox delivers zero
// bytes from NUL without end instead of reporting the end of the input.
bool InputIsNul()
{
    int32_t lInfo = dos::DeviceInfo(dos::HANDLE_STDIN);
    return lInfo >= 0 && (lInfo & DEVICE) != 0 && (lInfo & NUL_DEVICE) != 0;
}

}  // namespace

// The console hands over a whole line, CR LF included, once Enter is
// pressed; redirected input gives the file's bytes.
int getchar()
{
    for (;;) {
        if (s_unInputNext == s_unInputEnd) {
            if (InputIsNul())
                return END_OF_INPUT;
            int32_t lRead = dos::DosResult(dos::ReadFile(dos::HANDLE_STDIN, s_achInput, INPUT_BUFFER_SIZE));
            if (lRead <= 0)
                return END_OF_INPUT;
            s_unInputNext = 0;
            s_unInputEnd = static_cast<uint16_t>(lRead);
        }
        unsigned char c = static_cast<unsigned char>(s_achInput[s_unInputNext++]);
        if (c == CTRL_Z) {
            s_unInputNext = s_unInputEnd;
            return END_OF_INPUT;
        }
        if (c != '\r')
            return c;
    }
}

}  // namespace plat
