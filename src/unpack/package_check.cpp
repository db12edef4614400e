#include "unpack/package_check.h"

#include "package/name_rules.h"
#include "package/size_table.h"
#include "platform/platform.h"
#include "unpack/package_faults.h"
#include "unpack/unpack_result.h"

namespace {

// 0 when every item of the comma-separated list szList (empty items are
// skipped, as the runner skips them) is a safe name no longer than a
// carried one, so that the run's one path buffer holds any path it makes.
int CheckNeededNames(const char* szList)
{
    size_t n = 0;
    for (const char* p; (p = NextListItem(&szList, &n)) != nullptr;)
        if (n >= FILE_NAME_SIZE || CheckSafeNameN(p, n) != NAME_OK)
            return 1;
    return 0;
}

}  // namespace

int CheckPackageTables(const char* szFile, const PACKAGETABLES* pt, uint32_t ulFileLength)
{
    if (pt->ulPayloadStart > MAX_PAYLOAD_START)
        return ReportInvalid(szFile, "its head ends past byte 32768");
    if (pt->ulPayloadStart > ulFileLength)
        return ReportInvalid(szFile, "it ends inside its own tables");
    uint32_t ulLeft = ulFileLength - pt->ulPayloadStart;
    // Record 0 of a compressed package is its size table, no file.
    bool bCompressed = IsCompressedTable(pt->pfh, pt->nCount);
    uint16_t nAt = 0;
    if (bCompressed && CheckSizeTable(pt->pfh, pt->nCount, nullptr, &nAt) != SIZES_VALID)
        return ReportBadRecord(szFile, "file", 0, "is no valid size table");
    for (uint16_t i = 0; i < pt->nCount; ++i) {
        const FILEHEADER* p = &pt->pfh[i];
        // A file named like the package would overwrite it while it is read.
        // Names that would leave the target, reach a device or hide what
        // they are count as damage, wherever the package was made.
        bool bFile = i != 0 || !bCompressed;
        if (bFile
            && (!FieldIsTerminated(p->szFileName, FILE_NAME_SIZE)
                || (p->szFileName[0] != '\0' && CheckSafeName(p->szFileName) != NAME_OK)
                || (p->ulSize != 0 && p->szFileName[0] == '\0') || NamesMatch(p->szFileName, szFile)))
            return ReportBadRecord(szFile, "file", i, "has no valid file name");
        if (p->ulSize > ulLeft) {
            plat::eprintf("\"%s\" is not a valid package: it is shorter than its file table"
                          " says (file record %u)\n",
                          szFile, static_cast<unsigned>(i));
            return UNPACK_BAD_PACKAGE;
        }
        ulLeft -= p->ulSize;
    }
    for (uint16_t i = 0; i < pt->nCmdCount; ++i) {
        const MYEXEDATA* p = &pt->pmed[i];
        if (!FieldIsTerminated(p->szDiskName, DISK_NAME_SIZE)
            || !FieldIsTerminated(p->szNeedFiles, NEED_FILES_SIZE)
            || !FieldIsTerminated(p->szCommand, COMMAND_SIZE))
            return ReportBadRecord(szFile, "command", i, "has a text without an end");
        if (CheckNeededNames(p->szNeedFiles) != 0)
            return ReportBadRecord(szFile, "command", i, "names a needed file that is no valid file name");
    }
    return UNPACK_DONE;
}
