#include "unpack/command_runner.h"

#include "package/name_rules.h"
#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/file_copy.h"
#include "unpack/interpreter_failure.h"
#include "unpack/target_path.h"

namespace {

// Copies the name at position i of szList (empty items skipped), or with
// bLast the last one when the list is shorter, into szOut, which holds the
// list; szOut, or null when there is no such name.
char* NameAt(char* szOut, const char* szList, uint16_t i, bool bLast)
{
    const char* pName = nullptr;
    size_t nName = 0;
    size_t n = 0;
    bool bFound = false;
    for (const char* p; !bFound && (p = NextListItem(&szList, &n)) != nullptr; --i) {
        pName = p;
        nName = n;
        bFound = i == 0;
    }
    if (pName == nullptr || (!bFound && !bLast))
        return nullptr;
    plat::memcpy(szOut, pName, nName);
    szOut[nName] = '\0';
    return szOut;
}

// Runs one line through the interpreter; a RUN_ result. A start failure
// prints its line here, where the reason is known.
int RunLine(const char* szLine)
{
    int rc = plat::system(szLine);
    switch (rc) {
    case plat::SYSTEM_RAN:
        return RUN_DONE;
    case plat::SYSTEM_BROKEN:
        return RUN_BROKEN;
    case plat::SYSTEM_MEMORY_LOST:
        return RUN_MEMORY_LOST;
    default:
        ReportInterpreterFailure(rc);
        return RUN_NO_INTERPRETER;
    }
}

}  // namespace

int AskDisk(const char* szStr, uint16_t nNum)
{
    char* pCopy = static_cast<char*>(plat::malloc(plat::strlen(szStr) + 1));
    if (pCopy == nullptr)
        return RUN_NO_MEMORY;
    plat::printf("Insert disk: %s and press Enter.\n", NameAt(pCopy, szStr, nNum, true));
    plat::free(pCopy);
    return RUN_DONE;
}

int CheckNeedFiles(const char* szTargetDir, PMYEXEDATA pmed)
{
    char* data = static_cast<char*>(plat::malloc(plat::strlen(pmed->szNeedFiles) + 1));
    if (data == nullptr)
        return RUN_NO_MEMORY;
    int rc = RUN_DONE;
    uint16_t i = 0;
    char* pTokenFile = NameAt(data, pmed->szNeedFiles, i, false);
    while (pTokenFile != nullptr) {
        char* szFile = static_cast<char*>(
            plat::malloc(plat::strlen(szTargetDir) + plat::strlen(pTokenFile) + 1));
        if (szFile == nullptr) {
            rc = RUN_NO_MEMORY;
            break;
        }
        TargetFilePath(szFile, szTargetDir, pTokenFile);
        if (FileExists(szFile) >= 0) {
            plat::free(szFile);
            pTokenFile = NameAt(data, pmed->szNeedFiles, ++i, false);
            continue;
        }
        // The bare name: copied from the current directory of the current drive.
        // A write that fails (a full disk) is no missing disk: asking for one
        // would not help.
        if (MyCopyFile(pTokenFile, szFile) == COPY_WRITE_FAILED) {
            plat::eprintf("cannot write \"%s\"\n", szFile);
            rc = RUN_WRITE_FAILED;
        } else if (FileExists(szFile) < 0) {
            rc = AskDisk(pmed->szDiskName, i);
            if (rc == RUN_DONE && plat::getchar() == plat::END_OF_INPUT)
                rc = RUN_INPUT_ENDED;
        }
        plat::free(szFile);
        if (rc != RUN_DONE)
            break;
    }
    plat::free(data);
    return rc;
}

int ExecuteFile(const char* szTargetPath, const char* szTargetDir, PMYEXEDATA pmed,
                uint16_t nCmdCount)
{
    // Drives change only for a target path that begins with a drive
    // designation; any other path ("", ".\", "SUB\") runs where we are.
    char szTar[3] = {'\0', '\0', '\0'};
    bool bChangeDrive = DriveLength(szTargetPath) != 0;
    if (bChangeDrive) {
        szTar[0] = szTargetPath[0];
        szTar[1] = ':';
    }
    int nCur = plat::getdisk();
    char szSor[3] = {static_cast<char>('A' + nCur), ':', '\0'};
    KeepEntryDrives(nCur, szTar[0]);

    int rc = RunLine("cls");
    for (uint16_t i = 0; rc == RUN_DONE && i < nCmdCount; ++i) {
        plat::pollbreak();
        rc = CheckNeedFiles(szTargetDir, &pmed[i]);
        if (rc == RUN_DONE && bChangeDrive)
            rc = RunLine(szTar);
        if (rc == RUN_DONE)
            rc = RunLine(pmed[i].szCommand);
        if (rc == RUN_DONE && bChangeDrive)
            rc = RunLine(szSor);
    }
    if (rc == RUN_DONE)
        rc = RunLine("cls");
    // Whatever stopped the run, the user is back where they started, and no
    // drive's current directory keeps a level of the target from going.
    RestoreEntryDrives();
    return rc;
}
