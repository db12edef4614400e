// plat::diskfree on the fake platform: one figure for every directory, set
// by the test, and a log of the directories asked about.
#include "fake_platform.h"

#include "platform/platform.h"

namespace fake {
namespace {

struct DiskFree {
    uint32_t ulFree = 0xFFFFFFFFu;
    uint32_t ulCluster = 512;
    bool bFails = false;
    std::vector<std::string> dirs;
};

DiskFree& D()
{
    static DiskFree d;
    return d;
}

}  // namespace

void SetDiskFree(uint32_t ulFree, uint32_t ulCluster, bool bFails)
{
    D().ulFree = ulFree;
    D().ulCluster = ulCluster;
    D().bFails = bFails;
}

const std::vector<std::string>& DiskFreeDirs()
{
    return D().dirs;
}

void ResetDiskFree()
{
    D() = DiskFree();
}

}  // namespace fake

namespace plat {

int diskfree(const char* szDir, uint32_t* pulFree, uint32_t* pulCluster)
{
    fake::D().dirs.push_back(szDir);
    if (fake::D().bFails)
        return -1;
    *pulFree = fake::D().ulFree;
    *pulCluster = fake::D().ulCluster;
    return 0;
}

}  // namespace plat
