#include "platform/dos/disk_geometry.h"

void FreeSpaceFromGeometry(uint16_t unSectorsPerCluster, uint16_t unBytesPerSector, uint16_t unFreeClusters,
                           uint32_t* pulFree, uint32_t* pulCluster)
{
    // Two 16-bit factors always fit 32 bits; the third may not.
    uint32_t ulCluster = static_cast<uint32_t>(unSectorsPerCluster) * unBytesPerSector;
    *pulCluster = ulCluster;
    if (unFreeClusters != 0 && ulCluster > 0xFFFFFFFFu / unFreeClusters)
        *pulFree = 0xFFFFFFFFu;
    else
        *pulFree = ulCluster * unFreeClusters;
}
