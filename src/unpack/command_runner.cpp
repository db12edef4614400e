#include "unpack/command_runner.h"

#include "platform/platform.h"
#include "unpack/file_copy.h"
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

int CheckNeedFiles(const char* szTargetPath, PMYEXEDATA pmed)
{
    char* data = static_cast<char*>(plat::malloc(plat::strlen(pmed->szNeedFiles) + 1));
    if (data == nullptr)
        return RUN_NO_MEMORY;
    int rc = RUN_DONE;
    uint16_t i = 0;
    char* pTokenFile = NameAt(data, pmed->szNeedFiles, i);
    while (pTokenFile != nullptr) {
        char* szFile = static_cast<char*>(
            plat::malloc(plat::strlen(szTargetPath) + plat::strlen(pTokenFile) + 1));
        if (szFile == nullptr) {
            rc = RUN_NO_MEMORY;
            break;
        }
        TargetFilePath(szFile, szTargetPath, pTokenFile);
        if (FileExists(szFile) >= 0) {
            plat::free(szFile);
            pTokenFile = NameAt(data, pmed->szNeedFiles, ++i);
            continue;
        }
        // The bare name: copied from the current directory of the current drive.
        MyCopyFile(pTokenFile, szFile);
        if (FileExists(szFile) < 0) {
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

int ExecuteFile(const char* szTargetPath, PMYEXEDATA pmed, uint16_t nCmdCount)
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

    plat::system("cls");
    for (uint16_t i = 0; i < nCmdCount; ++i) {
        int rc = CheckNeedFiles(szTargetPath, &pmed[i]);
        if (rc != RUN_DONE)
            return rc;
        if (bChangeDrive)
            plat::system(szTar);
        plat::system(pmed[i].szCommand);
        if (bChangeDrive)
            plat::system(szSor);
    }
    plat::system("cls");
    return RUN_DONE;
}
