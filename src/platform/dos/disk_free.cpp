// Free space on DOS: int 21h function 36h on the drive that szDir names
// ("X:..."), or on the current drive. DOS reports at most 65,535 clusters,
// so the figure of a large drive is its lower bound.
#include "platform/platform.h"

namespace plat {
namespace {

// 36h get free space: DL = drive (0 current, 1 = A) -> AX = sectors per
// cluster (FFFFh: no such drive), BX = free clusters, CX = bytes per sector.
void GetFreeSpace(uint8_t bDrive, uint16_t* punSectors, uint16_t* punFree, uint16_t* punBytes)
{
    uint16_t unAx;
    uint16_t unBx;
    uint16_t unCx;
    uint16_t unDx;
    __asm__ volatile("int $0x21"
                     : "=a"(unAx), "=b"(unBx), "=c"(unCx), "=d"(unDx)
                     : "a"(static_cast<uint16_t>(0x3600)), "d"(static_cast<uint16_t>(bDrive))
                     : "memory", "cc");
    *punSectors = unAx;
    *punFree = unBx;
    *punBytes = unCx;
}

}  // namespace

int diskfree(const char* szDir, uint32_t* pulFree, uint32_t* pulCluster)
{
    uint8_t bDrive = 0;
    if (szDir[0] != '\0' && szDir[1] == ':') {
        char ch = static_cast<char>(szDir[0] & ~0x20);
        if (ch < 'A' || ch > 'Z')
            return -1;
        bDrive = static_cast<uint8_t>(ch - 'A' + 1);
    }
    uint16_t unSectors;
    uint16_t unFree;
    uint16_t unBytes;
    GetFreeSpace(bDrive, &unSectors, &unFree, &unBytes);
    if (unSectors == 0xFFFF)
        return -1;
    uint32_t ulCluster = static_cast<uint32_t>(unSectors) * unBytes;
    uint32_t ulClusters = unFree;
    const uint32_t ulCap = 0xFFFFFFFFu;
    *pulFree = (ulCluster != 0 && ulClusters > ulCap / ulCluster) ? ulCap : ulClusters * ulCluster;
    *pulCluster = ulCluster;
    return 0;
}

}  // namespace plat
