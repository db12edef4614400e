#include "unpack/command_runner.h"

#include "platform/platform.h"
#include "unpack/entry_drives.h"
#include "unpack/file_copy.h"
#include "unpack/interpreter_failure.h"
#include "unpack/run_report.h"
#include "unpack/target_path.h"
#include "unpack/unpack_result.h"

namespace {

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

void AskDisk(const char* pDiskNames, uint16_t nNum)
{
    plat::printf("Insert disk: %s and press Enter.\n", ItemAt(pDiskNames, nNum, true));
}

int CheckNeedFiles(const char* szTargetDir, char* szPath, const char* pCommand)
{
    const char* pNeeded = NeededFiles(pCommand);
    int rc = UNPACK_DONE;
    uint16_t i = 0;
    for (const char* szName; rc == UNPACK_DONE && (szName = ItemAt(pNeeded, i, false)) != nullptr;) {
        TargetFilePath(szPath, szTargetDir, szName);
        if (FileExists(szPath) >= 0) {
            ++i;
            continue;
        }
        // The bare name: copied from the current directory of the current drive.
        // A write that fails (a full disk) is no missing disk: asking for one
        // would not help.
        if (MyCopyFile(szName, szPath) == COPY_WRITE_FAILED) {
            plat::eprintf("cannot write \"%s\"\n", szPath);
            rc = UNPACK_IO_ERROR;
        } else if (FileExists(szPath) < 0) {
            AskDisk(pCommand, i);
            if (plat::getchar() == plat::END_OF_INPUT) {
                plat::eprintf("standard input ended at the disk prompt; no further command was run\n");
                rc = UNPACK_INPUT_ENDED;
            }
        }
    }
    return rc;
}

int ExecuteFile(const char* szTargetPath, const char* szTargetDir, char* szPath, const RUNTABLES* pTables)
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
    const char* pCommand = pTables->pText + pTables->nCommands;
    for (uint16_t i = 0; rc == UNPACK_DONE && i < pTables->nCmdCount; ++i) {
        const char* szLine = CommandLine(pCommand);
        plat::pollbreak();
        rc = CheckNeedFiles(szTargetDir, szPath, pCommand);
        if (rc == UNPACK_DONE && bChangeDrive)
            rc = RunLine(szTar);
        if (rc == UNPACK_DONE)
            rc = RunLine(szLine);
        if (rc == UNPACK_DONE && bChangeDrive)
            rc = RunLine(szSor);
        pCommand = szLine + plat::strlen(szLine) + 1;
    }
    if (rc == UNPACK_DONE)
        rc = RunLine("cls");
    // Whatever stopped the run, the user is back where they started, and no
    // drive's current directory keeps a level of the target from going.
    RestoreEntryDrives();
    return rc;
}
