// Whether a drive can take an install: function 47h tells a drive that
// does not exist (error 15) without touching its disk, then 36h reads the
// disk, which fails for an empty drive (the critical error is answered
// with Fail).
#include "platform/dos/drive_calls.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {

int drivestate(char chLetter)
{
    uint8_t bDrive = static_cast<uint8_t>((chLetter & ~0x20) - 'A' + 1);
    char achDirectory[dos::CURRENT_DIRECTORY_SIZE];
    int32_t lRaw = dos::CurrentDirectoryOf(bDrive, achDirectory);
    if (lRaw == -dos::ERROR_INVALID_DRIVE)
        return DRIVE_MISSING;
    dos::DISKSPACE space;
    if (lRaw < 0 || dos::DiskSpace(bDrive, &space) < 0)
        return DRIVE_NOT_READY;
    return DRIVE_READY;
}

}  // namespace plat
