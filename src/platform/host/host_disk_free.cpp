// Free space on the host: what statvfs reports as available to an
// unprivileged user. The allocation unit is the fragment size, the unit in
// which the file system counts its blocks, so that the free figure is a
// whole number of units (the preferred I/O size can differ from it).
#include "platform/host/host_paths.h"
#include "platform/platform.h"

#include <sys/statvfs.h>

namespace plat {

int diskfree(const char* szDir, uint32_t* pulFree, uint32_t* pulCluster)
{
    char szHost[HOST_PATH_MAX];
    struct statvfs vfs;
    if (ResolveHostPath(szDir, szHost, sizeof szHost) != 0 ||
        statvfs(szHost[0] == '\0' ? "." : szHost, &vfs) != 0)
        return -1;
    const uint64_t ullCap = 0xFFFFFFFFu;
    uint64_t ullUnit = vfs.f_frsize;
    uint64_t ullBlocks = vfs.f_bavail;
    uint64_t ullFree = (ullUnit != 0 && ullBlocks > ullCap / ullUnit) ? ullCap : ullBlocks * ullUnit;
    *pulFree = static_cast<uint32_t>(ullFree);
    *pulCluster = static_cast<uint32_t>(ullUnit > ullCap ? ullCap : ullUnit);
    return 0;
}

// Host file systems are taken to grow every directory as entries are added.
int32_t freeentries(const char*)
{
    return DIRECTORY_GROWS;
}

}  // namespace plat
