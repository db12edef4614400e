// The current directory of a drive, taken and set back whole (int 21h 47h,
// 3Bh): DOS keeps one per drive for the whole machine, so a command's CD
// stays in force after it returns.
#include "platform/dos/drive_calls.h"
#include "platform/platform.h"

namespace plat {

int getcurdir(int nDrive, char* szOut)
{
    szOut[0] = static_cast<char>('A' + nDrive);
    szOut[1] = ':';
    szOut[2] = '\\';
    if (dos::DosResult(dos::GetCurrentDirectory(static_cast<uint8_t>(nDrive + 1), szOut + 3)) < 0) {
        szOut[0] = '\0';
        return -1;
    }
    return 0;
}

int chdir(const char* szDir)
{
    return dos::DosResult(dos::ChangeCurrentDirectory(szDir)) < 0 ? -1 : 0;
}

}  // namespace plat
