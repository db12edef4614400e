#include "unpack/command_runner.h"

#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/file_copy.h"
#include "unpack/interpreter_failure.h"
#include "unpack/target_path.h"

namespace {

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Copies szList into data afresh and returns its name at position i (empty
// pieces skipped), or null. Restarting each time keeps the walk independent
// of strtok's shared position, which AskDisk moves.
char* NameAt(char* data, const char* szList, uint16_t i)
{
    char* pToken = plat::strtok(plat::strcpy(data, szList), ",");
    for (uint16_t n = 0; pToken != nullptr && n < i; ++n)
        pToken = plat::strtok(nullptr, ",");
    return pToken;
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
    char* pLast = plat::strtok(plat::strcpy(pCopy, szStr), ",");
    const char* op = pLast;
    for (uint16_t n = 0; pLast != nullptr && n < nNum; ++n) {
        pLast = plat::strtok(nullptr, ",");
        if (pLast != nullptr)
            op = pLast;
    }
    plat::printf("Insert disk: %s and press Enter.\n", op);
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
    char* pTokenFile = NameAt(data, pmed->szNeedFiles, i);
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
            pTokenFile = NameAt(data, pmed->szNeedFiles, ++i);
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
    bool bChangeDrive = IsDriveLetter(szTargetPath[0]) && szTargetPath[1] == ':';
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
