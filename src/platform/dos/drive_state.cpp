// Whether a drive can take an install: function 4408h tells a drive that
// does not exist (error 15) without touching its disk (FreeDOS answers 47h
// on an empty floppy drive with 15 too), then 36h reads the disk, which
// fails for an empty drive (the critical error is answered with Fail).
#include "platform/dos/drive_calls.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {

int drivestate(char chLetter)
{
    uint8_t bDrive = static_cast<uint8_t>((chLetter & ~0x20) - 'A' + 1);
    // Another failure (a network drive may not know the call) says nothing.
    if (dos::IsInvalidDrive(dos::RemovableMedia(bDrive)))
        return DRIVE_MISSING;
    dos::DISKSPACE space;
    if (dos::DiskSpace(bDrive, &space) < 0)
        return DRIVE_NOT_READY;
    return DRIVE_READY;
}

}  // namespace plat
