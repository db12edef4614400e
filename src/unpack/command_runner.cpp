#include "unpack/command_runner.h"

#include "package/name_rules.h"
#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/file_copy.h"
#include "unpack/interpreter_failure.h"
#include "unpack/run_report.h"
#include "unpack/target_path.h"
#include "unpack/unpack_result.h"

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

int NoMemoryForCommands()
{
    plat::eprintf("not enough memory to run the commands\n");
    return UNPACK_NO_MEMORY;
}

// Runs one line through the interpreter; an UNPACK_ result, after the line
// that says why the run stops.
int RunLine(const char* szLine)
{
    int rc = plat::system(szLine);
    switch (rc) {
    case plat::SYSTEM_RAN:
        return UNPACK_DONE;
    case plat::SYSTEM_BROKEN:
        ReportInterrupted();
        return UNPACK_INTERRUPTED;
    case plat::SYSTEM_MEMORY_LOST:
        plat::eprintf("the command interpreter did not give the program's memory back;"
                      " no further command was run\n");
        return UNPACK_NO_MEMORY;
    default:
        ReportInterpreterFailure(rc);
        return UNPACK_NO_INTERPRETER;
    }
}

}  // namespace

int AskDisk(const char* szStr, uint16_t nNum)
{
    char* pCopy = static_cast<char*>(plat::malloc(plat::strlen(szStr) + 1));
    if (pCopy == nullptr)
        return NoMemoryForCommands();
    plat::printf("Insert disk: %s and press Enter.\n", NameAt(pCopy, szStr, nNum, true));
    plat::free(pCopy);
    return UNPACK_DONE;
}

int CheckNeedFiles(const char* szTargetDir, PMYEXEDATA pmed)
{
    char* data = static_cast<char*>(plat::malloc(plat::strlen(pmed->szNeedFiles) + 1));
    if (data == nullptr)
        return NoMemoryForCommands();
    int rc = UNPACK_DONE;
    uint16_t i = 0;
    char* pTokenFile = NameAt(data, pmed->szNeedFiles, i, false);
    while (pTokenFile != nullptr) {
        char* szFile = static_cast<char*>(
            plat::malloc(plat::strlen(szTargetDir) + plat::strlen(pTokenFile) + 1));
        if (szFile == nullptr) {
            rc = NoMemoryForCommands();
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
            rc = UNPACK_IO_ERROR;
        } else if (FileExists(szFile) < 0) {
            rc = AskDisk(pmed->szDiskName, i);
            if (rc == UNPACK_DONE && plat::getchar() == plat::END_OF_INPUT) {
                plat::eprintf("standard input ended at the disk prompt; no further command was run\n");
                rc = UNPACK_INPUT_ENDED;
            }
        }
        plat::free(szFile);
        if (rc != UNPACK_DONE)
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
    for (uint16_t i = 0; rc == UNPACK_DONE && i < nCmdCount; ++i) {
        plat::pollbreak();
        rc = CheckNeedFiles(szTargetDir, &pmed[i]);
        if (rc == UNPACK_DONE && bChangeDrive)
            rc = RunLine(szTar);
        if (rc == UNPACK_DONE)
            rc = RunLine(pmed[i].szCommand);
        if (rc == UNPACK_DONE && bChangeDrive)
            rc = RunLine(szSor);
    }
    if (rc == UNPACK_DONE)
        rc = RunLine("cls");
    // Whatever stopped the run, the user is back where they started, and no
    // drive's current directory keeps a level of the target from going.
    RestoreEntryDrives();
    return rc;
}
