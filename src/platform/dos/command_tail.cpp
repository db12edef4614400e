/*
 * Cuts words apart by writing NULs into the tail itself; the stored pointers point into szTail,
 * which must outlive them.
 */
#include "platform/dos/command_tail.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsEnd(char c)
{
    return c == '\0' || c == '\r';
}

}  // namespace

int SplitCommandTail(char* szTail, char** ppWords, int nMax)
{
    int nWords = 0;
    char* p = szTail;
    while (nWords < nMax) {
        while (IsBlank(*p))
            ++p;
        if (IsEnd(*p))
            break;
        ppWords[nWords++] = p;
        while (!IsBlank(*p) && !IsEnd(*p))
            ++p;
        // Stops here, since stepping over the end would read bytes behind the tail.
        if (IsEnd(*p)) {
            *p = '\0';
            break;
        }
        *p++ = '\0';
    }
    return nWords;
}
