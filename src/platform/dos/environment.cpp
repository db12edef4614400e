/*
 * Walks the environment block byte by byte through far reads, either to the value of a named
 * variable or past the empty string that ends the variables to the program's path. Both searches
 * leave an empty string on failure and take segment 0 as no environment.
 */
#include "platform/dos/environment.h"

#include "platform/dos/far_memory.h"

namespace {

enum { ENVIRONMENT_MAX = 0x8000 };

// Copies the string at unSegment:unOffset; 0, or -1 when it does not fit.
int CopyFarString(uint16_t unSegment, uint16_t unOffset, char* sz, int nSize)
{
    for (int i = 0; i < nSize; ++i) {
        sz[i] = static_cast<char>(dos::PeekByte(unSegment, static_cast<uint16_t>(unOffset + i)));
        if (sz[i] == '\0')
            return 0;
    }
    // A cut string could pass for a whole one, so none of it is kept.
    sz[0] = '\0';
    return -1;
}

// Offset of the string behind the one at unOffset.
uint16_t NextString(uint16_t unSegment, uint16_t unOffset)
{
    // The limit ends the walk in a block without a NUL; the result is then 8001h, which stops the
    // callers' loops too.
    while (unOffset < ENVIRONMENT_MAX && dos::PeekByte(unSegment, unOffset) != 0)
        ++unOffset;
    return static_cast<uint16_t>(unOffset + 1);
}

// Length of the variable name szName= when the string at unOffset begins with it, else 0.
int MatchName(uint16_t unSegment, uint16_t unOffset, const char* szName)
{
    int i = 0;
    for (; szName[i] != '\0'; ++i)
        if (dos::PeekByte(unSegment, static_cast<uint16_t>(unOffset + i)) != static_cast<uint8_t>(szName[i]))
            return 0;
    if (dos::PeekByte(unSegment, static_cast<uint16_t>(unOffset + i)) != '=')
        return 0;
    // The count takes in the '=': PATH gives 5, the distance to its value.
    return i + 1;
}

}  // namespace

int CopyEnvironmentValue(uint16_t unEnvironment, const char* szName, char* szValue, int nSize)
{
    szValue[0] = '\0';
    if (unEnvironment == 0)
        return -1;
    for (uint16_t un = 0; un < ENVIRONMENT_MAX && dos::PeekByte(unEnvironment, un) != 0;
         un = NextString(unEnvironment, un)) {
        int nName = MatchName(unEnvironment, un, szName);
        if (nName != 0)
            return CopyFarString(unEnvironment, static_cast<uint16_t>(un + nName), szValue, nSize);
    }
    return -1;
}

void CopyProgramPath(uint16_t unEnvironment, char* szPath, int nSize)
{
    szPath[0] = '\0';
    if (unEnvironment == 0)
        return;
    uint16_t un = 0;
    while (un < ENVIRONMENT_MAX && dos::PeekByte(unEnvironment, un) != 0)
        un = NextString(unEnvironment, un);
    // un is at the empty string's NUL: after A=B it is 4, the count is at 5 and the path at 7.
    if (un >= ENVIRONMENT_MAX || dos::PeekWord(unEnvironment, static_cast<uint16_t>(un + 1)) == 0)
        return;
    CopyFarString(unEnvironment, static_cast<uint16_t>(un + 3), szPath, nSize);
}
