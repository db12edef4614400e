// Free space on the drive of a directory (int 21h 36h). DOS reports at most
// 65,535 clusters of at most 32 KiB, about 2 GiB, on a larger drive.
#include "platform/dos/disk_geometry.h"
#include "platform/dos/int21.h"
#include "platform/dos/path_text.h"
#include "platform/platform.h"

namespace plat {

int diskfree(const char* szDir, uint32_t* pulFree, uint32_t* pulCluster)
{
    dos::DISKSPACE space;
    if (dos::DosResult(dos::DiskSpace(PathDriveNumber(szDir), &space)) < 0)
        return -1;
    FreeSpaceFromGeometry(space.unSectorsPerCluster, space.unBytesPerSector, space.unFreeClusters, pulFree,
                          pulCluster);
    return 0;
}

}  // namespace plat
