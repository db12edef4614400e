// Free space from what DOS reports about a drive (int 21h 36h): plain
// arithmetic, run by the host tests too.
#ifndef PLATFORM_DOS_DISK_GEOMETRY_H
#define PLATFORM_DOS_DISK_GEOMETRY_H

#include <stdint.h>

// The cluster size (sectors per cluster x bytes per sector) and the free
// bytes (free clusters x cluster size, capped at 0xFFFFFFFF).
void FreeSpaceFromGeometry(uint16_t unSectorsPerCluster, uint16_t unBytesPerSector, uint16_t unFreeClusters,
                           uint32_t* pulFree, uint32_t* pulCluster);

#endif
