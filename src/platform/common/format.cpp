// printf and eprintf for every backend: a small formatter that hands its
// output to ConsoleWrite in pieces, so no line length is imposed.
#include "platform/common/console_sink.h"
#include "platform/platform.h"

namespace plat {
namespace {

struct Sink {
    int nStream;
    char achBuf[128];
    size_t nUsed;
    int nTotal;
    bool bFailed;  // a piece could not be written
};

void Flush(Sink* pSink)
{
    if (pSink->nUsed != 0 && ConsoleWrite(pSink->nStream, pSink->achBuf, pSink->nUsed) < 0)
        pSink->bFailed = true;
    pSink->nUsed = 0;
}

void Put(Sink* pSink, char c)
{
    if (pSink->nUsed == sizeof pSink->achBuf)
        Flush(pSink);
    pSink->achBuf[pSink->nUsed++] = c;
    ++pSink->nTotal;
}

// Text given through %s comes from outside (a package, a script, the user):
// a control byte in it is shown as <HH>, two upper-case hex digits, so that
// it can neither drive the terminal nor break the line.
void PutString(Sink* pSink, const char* sz)
{
    static const char achHex[] = "0123456789ABCDEF";
    if (sz == nullptr)
        sz = "(null)";
    for (; *sz != '\0'; ++sz) {
        unsigned char b = static_cast<unsigned char>(*sz);
        if (b >= 0x20 && b != 0x7F) {
            Put(pSink, *sz);
            continue;
        }
        Put(pSink, '<');
        Put(pSink, achHex[b >> 4]);
        Put(pSink, achHex[b & 0x0F]);
        Put(pSink, '>');
    }
}

void PutUnsigned(Sink* pSink, unsigned long ul)
{
    char achDigits[12];
    int n = 0;
    do {
        achDigits[n++] = static_cast<char>('0' + ul % 10);
        ul /= 10;
    } while (ul != 0);
    while (n > 0)
        Put(pSink, achDigits[--n]);
}

void PutSigned(Sink* pSink, long l)
{
    if (l < 0) {
        Put(pSink, '-');
        PutUnsigned(pSink, 0ul - static_cast<unsigned long>(l));
    } else {
        PutUnsigned(pSink, static_cast<unsigned long>(l));
    }
}

int Format(int nStream, const char* szFormat, va_list args)
{
    Sink sink;
    sink.nStream = nStream;
    sink.nUsed = 0;
    sink.nTotal = 0;
    sink.bFailed = false;
    for (const char* p = szFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            Put(&sink, *p);
            continue;
        }
        ++p;
        bool bLong = false;
        if (*p == 'l') {
            bLong = true;
            ++p;
        }
        switch (*p) {
        case 's':
            PutString(&sink, va_arg(args, const char*));
            break;
        case 'c':
            Put(&sink, static_cast<char>(va_arg(args, int)));
            break;
        case 'd':
            PutSigned(&sink, bLong ? va_arg(args, long) : va_arg(args, int));
            break;
        case 'u':
            PutUnsigned(&sink, bLong ? va_arg(args, unsigned long) : va_arg(args, unsigned));
            break;
        case '%':
            Put(&sink, '%');
            break;
        case '\0':
            --p;
            break;
        default:
            Put(&sink, '%');
            Put(&sink, *p);
            break;
        }
    }
    Flush(&sink);
    return sink.bFailed ? -1 : sink.nTotal;
}

}  // namespace

int printf(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    int n = Format(STREAM_OUT, szFormat, args);
    va_end(args);
    return n;
}

int eprintf(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    int n = Format(STREAM_ERR, szFormat, args);
    va_end(args);
    return n;
}

}  // namespace plat
