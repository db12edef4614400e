// Renaming a file over another: DOS's rename does not replace, so the file
// under the new name is deleted first.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace {

// 56h rename: DS:DX = old name, ES:DI = new name (ES = DS here)
int32_t RenameFile(const char* szFrom, const char* szTo)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x5600)), "d"(szFrom), "D"(szTo)
                     : "memory", "cc");
    return dos::FromCarry(unAx, bCarry);
}

}  // namespace

namespace plat {

int rename(const char* szFrom, const char* szTo)
{
    if (exists(szFrom) != 1)
        return -1;
    // A szTo that is missing is fine; one that stays (read-only, a
    // directory) makes the rename fail below.
    dos::DeleteFile(szTo);
    return dos::DosResult(RenameFile(szFrom, szTo)) < 0 ? -1 : 0;
}

}  // namespace plat
