#include "unpack/entry_drives.h"

#include "platform/platform.h"

namespace {

struct ENTRYDRIVES {
    volatile bool bKept;                 // false: nothing to set back
    int nDrive;                          // the entry drive
    char aszDir[2][plat::CURDIR_SIZE];   // as getcurdir gives them; "" for none
};

ENTRYDRIVES g_kept;

}  // namespace

void KeepEntryDrives(int nEntryDrive, char chTarget)
{
    // A break before the last store finds nothing kept.
    g_kept.bKept = false;
    g_kept.nDrive = nEntryDrive;
    plat::getcurdir(nEntryDrive, g_kept.aszDir[0]);
    // A letter's low five bits are its place in the alphabet, in either case.
    int nTarget = (chTarget & 0x1F) - 1;
    g_kept.aszDir[1][0] = '\0';
    if (nTarget >= 0 && nTarget != nEntryDrive)
        plat::getcurdir(nTarget, g_kept.aszDir[1]);
    g_kept.bKept = true;
}

void RestoreEntryDrives()
{
    if (!g_kept.bKept)
        return;
    for (const char* szDir : g_kept.aszDir)
        if (szDir[0] != '\0')
            plat::chdir(szDir);
    plat::setdisk(g_kept.nDrive);
    g_kept.bKept = false;
}
