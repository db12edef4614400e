#include "unpack/extract.h"

#include "package/records.h"
#include "package/transfer.h"
#include "platform/platform.h"
#include "unpack/command_runner.h"
#include "unpack/locator.h"
#include "unpack/package_check.h"
#include "unpack/target_path.h"

namespace {

int StatusOfLocate(int rc, const char* szFile)
{
    switch (rc) {
    case LOCATE_NO_FILE:
        plat::eprintf("cannot open package \"%s\"\n", szFile);
        return UNPACK_NO_PACKAGE;
    case LOCATE_NO_MARKER:
        plat::eprintf("\"%s\" is not a valid package: no package marker found\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case LOCATE_TRUNCATED:
        plat::eprintf("\"%s\" is not a valid package: its tables reach past its head\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case LOCATE_TOO_MANY:
        plat::eprintf("\"%s\" is not a valid package: it changed while it was read\n", szFile);
        return UNPACK_BAD_PACKAGE;
    case LOCATE_NO_MEMORY:
        plat::eprintf("not enough memory to read \"%s\"\n", szFile);
        return UNPACK_NO_MEMORY;
    default:
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        return UNPACK_IO_ERROR;
    }
}

// Copies ulSize payload bytes from the package to szPath; an UNPACK_ result.
int ExtractOne(int nHandle, const char* szPath, uint32_t ulSize)
{
    int nThisHandle = plat::open(szPath, plat::OPEN_CREATE);
    if (nThisHandle < 0) {
        plat::eprintf("cannot create \"%s\"\n", szPath);
        return UNPACK_CANNOT_CREATE;
    }
    int nStatus = UNPACK_DONE;
    switch (CopyChunks(nHandle, nThisHandle, ulSize)) {
    case CHUNKS_READ_FAILED:
        plat::eprintf("cannot read the contents of \"%s\" from the package\n", szPath);
        nStatus = UNPACK_IO_ERROR;
        break;
    case CHUNKS_WRITE_FAILED:
        plat::eprintf("cannot write \"%s\"\n", szPath);
        nStatus = UNPACK_IO_ERROR;
        break;
    default:
        break;
    }
    if (plat::close(nThisHandle) != 0 && nStatus == UNPACK_DONE) {
        plat::eprintf("cannot write \"%s\"\n", szPath);
        nStatus = UNPACK_IO_ERROR;
    }
    return nStatus;
}

// Extracts the records in table order; *pnExtracted counts the records
// whose output file was created, so that clean-up can remove them.
int ExtractAll(int nHandle, const char* szTargetPath, char* szSavedFile, const FILEHEADER* pfh,
               uint16_t nCount, uint16_t* pnExtracted)
{
    for (uint16_t i = 0; i < nCount; ++i) {
        if (pfh[i].ulSize == 0)
            continue;
        TargetFilePath(szSavedFile, szTargetPath, pfh[i].szFileName);
        int nStatus = ExtractOne(nHandle, szSavedFile, pfh[i].ulSize);
        if (nStatus != UNPACK_CANNOT_CREATE)
            *pnExtracted = static_cast<uint16_t>(i + 1);
        if (nStatus != UNPACK_DONE)
            return nStatus;
    }
    return UNPACK_DONE;
}

void RemoveExtracted(const char* szTargetPath, char* szSavedFile, const FILEHEADER* pfh,
                     uint16_t nExtracted)
{
    for (uint16_t j = 0; j < nExtracted; ++j) {
        if (pfh[j].ulSize == 0)
            continue;
        plat::remove(TargetFilePath(szSavedFile, szTargetPath, pfh[j].szFileName));
    }
}

// Opens the package, checks it, skips its head and extracts every file, then
// runs the commands; an UNPACK_ result. *pnExtracted tells clean-up what to
// remove.
int Install(const char* szTargetPath, char* szSavedFile, const char* szFile,
            const FILEHEADER* pfh, uint16_t nCount, PMYEXEDATA pmed, uint16_t nCmdCount,
            uint32_t ulPos, uint16_t* pnExtracted)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    if (nHandle < 0) {
        plat::eprintf("cannot open package \"%s\"\n", szFile);
        return UNPACK_NO_PACKAGE;
    }
    int32_t lLength = plat::filelength(nHandle);
    int nStatus = UNPACK_DONE;
    if (lLength < 0) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        nStatus = UNPACK_IO_ERROR;
    } else if (CheckPackageTables(szFile, pfh, nCount, pmed, nCmdCount, ulPos,
                                  static_cast<uint32_t>(lLength))
               != 0) {
        nStatus = UNPACK_BAD_PACKAGE;
    } else if (plat::read(nHandle, g_buf, static_cast<uint16_t>(ulPos))
               != static_cast<int>(ulPos)) {
        plat::eprintf("cannot read package \"%s\"\n", szFile);
        nStatus = UNPACK_IO_ERROR;
    } else {
        nStatus = ExtractAll(nHandle, szTargetPath, szSavedFile, pfh, nCount, pnExtracted);
    }
    plat::close(nHandle);
    if (nStatus != UNPACK_DONE)
        return nStatus;

    switch (ExecuteFile(szTargetPath, pmed, nCmdCount)) {
    case RUN_DONE:
        return UNPACK_DONE;
    case RUN_INPUT_ENDED:
        plat::eprintf("standard input ended at the disk prompt; no further command was run\n");
        return UNPACK_INPUT_ENDED;
    default:
        plat::eprintf("not enough memory to run the commands\n");
        return UNPACK_NO_MEMORY;
    }
}

}  // namespace

int UnpackFiles(const char* szTargetPath, const char* szFile)
{
    uint16_t nCount = 0;
    uint16_t nCmdCount = 0;
    uint32_t ulPos = 0;
    int rc = GetFilesInfoAndStartPos(szFile, nullptr, &nCount, nullptr, &nCmdCount, &ulPos);
    if (rc != LOCATE_FOUND)
        return StatusOfLocate(rc, szFile);

    // One spare byte keeps an empty table a valid block. One path buffer
    // serves every output file, so clean-up needs no memory of its own.
    PFILEHEADER pfh = static_cast<PFILEHEADER>(
        plat::malloc(static_cast<size_t>(nCount) * sizeof(FILEHEADER) + 1));
    PMYEXEDATA pmed = static_cast<PMYEXEDATA>(
        plat::malloc(static_cast<size_t>(nCmdCount) * sizeof(MYEXEDATA) + 1));
    char* szSavedFile = static_cast<char*>(plat::malloc(plat::strlen(szTargetPath) + FILE_NAME_SIZE));
    int nStatus = UNPACK_DONE;
    uint16_t nExtracted = 0;
    if (pfh == nullptr || pmed == nullptr || szSavedFile == nullptr) {
        plat::eprintf("not enough memory for the tables of \"%s\"\n", szFile);
        nStatus = UNPACK_NO_MEMORY;
    } else {
        rc = GetFilesInfoAndStartPos(szFile, pfh, &nCount, pmed, &nCmdCount, &ulPos);
        if (rc != LOCATE_FOUND)
            nStatus = StatusOfLocate(rc, szFile);
        else
            nStatus = Install(szTargetPath, szSavedFile, szFile, pfh, nCount, pmed, nCmdCount,
                              ulPos, &nExtracted);
        RemoveExtracted(szTargetPath, szSavedFile, pfh, nExtracted);
    }
    plat::free(szSavedFile);
    plat::free(pmed);
    plat::free(pfh);
    return nStatus;
}
