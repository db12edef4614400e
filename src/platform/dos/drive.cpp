/*
 * Gets and sets the current drive (0 = A); setdisk reports no failure itself.
 */
#include "platform/dos/drive_calls.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {

int getdisk()
{
    return static_cast<int>(dos::CurrentDrive());
}

void setdisk(int nDrive)
{
    dos::SelectDrive(static_cast<uint8_t>(nDrive));
}

}  // namespace plat
