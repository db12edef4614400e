// plat::diskfree on the fake platform: one figure for every directory, set
// by the test, and a log of the directories asked about; the free entries
// of every drive's root and the state of each drive, set by the test too.
#include "fake_platform.h"

#include "platform/platform.h"

#include <map>

namespace fake {
namespace {

struct DiskFree {
    uint32_t ulFree = 0xFFFFFFFFu;
    uint32_t ulCluster = 512;
    bool bFails = false;
    std::vector<std::string> dirs;
    int32_t lRootEntries = plat::DIRECTORY_GROWS;
    std::map<char, int> driveStates;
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

void SetRootEntries(int32_t lFree)
{
    D().lRootEntries = lFree;
}

void SetDriveState(char chLetter, int nState)
{
    D().driveStates[static_cast<char>(chLetter & ~0x20)] = nState;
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

int32_t freeentries(const char* szDir)
{
    std::string s = szDir;
    bool bRoot = s.size() == 3 && s[1] == ':' && (s[2] == '\\' || s[2] == '/');
    return bRoot ? fake::D().lRootEntries : DIRECTORY_GROWS;
}

int drivestate(char chLetter)
{
    auto it = fake::D().driveStates.find(static_cast<char>(chLetter & ~0x20));
    return it == fake::D().driveStates.end() ? DRIVE_READY : it->second;
}

}  // namespace plat
