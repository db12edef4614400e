#include "pack/script_reader.h"

#include "package/file_names.h"
#include "package/names.h"
#include "platform/platform.h"

namespace {

enum { LINE_SIZE = 255, WORK_SIZE = 1024, MAX_COUNT = 0xFFFF };

// A line whose first character is "[" and whose last or second-to-last is "]".
bool IsHeaderShape(const char* szLine)
{
    size_t n = plat::strlen(szLine);
    return szLine[0] == '[' && n >= 2 && (szLine[n - 1] == ']' || szLine[n - 2] == ']');
}

void CutFinalNewline(char* sz)
{
    size_t n = plat::strlen(sz);
    if (n != 0 && sz[n - 1] == '\n')
        sz[n - 1] = '\0';
}

// Stores szValue in a field of nWidth bytes, zero-filled behind the NUL.
void SetField(char* pField, size_t nWidth, const char* szValue)
{
    plat::memset(pField, 0, nWidth);
    for (size_t i = 0; i + 1 < nWidth && szValue[i] != '\0'; ++i)
        pField[i] = szValue[i];
}

bool RefuseFileName(const char* szName, const char* szIniFile)
{
    // The package itself cannot be carried: it is rewritten while it is read.
    if (NamesMatch(szName, g_szPackageName)) {
        plat::eprintf("file name \"%s\" in pack script \"%s\" is the package itself\n", szName,
                      szIniFile);
        return true;
    }
    switch (CheckFileName(szName)) {
    case NAME_TOO_LONG:
        plat::eprintf("file name \"%s\" in pack script \"%s\" is longer than 12 characters\n",
                      szName, szIniFile);
        return true;
    case NAME_ESCAPES:
        plat::eprintf("file name \"%s\" in pack script \"%s\" is not a bare file name\n", szName,
                      szIniFile);
        return true;
    default:
        return false;
    }
}

// Opens the script for a pass; READ_DONE with the stream in *ppScript,
// READ_NO_SCRIPT or READ_NO_MEMORY.
int OpenScript(const char* szIniFile, plat::TEXTFILE** ppScript)
{
    switch (plat::textopen(szIniFile, ppScript)) {
    case plat::TEXT_OPENED:
        return READ_DONE;
    case plat::TEXT_NO_MEMORY:
        return READ_NO_MEMORY;
    default:
        return READ_NO_SCRIPT;
    }
}

void ReportTooMany(const char* szWhat, const char* szIniFile)
{
    plat::eprintf("pack script \"%s\" holds more %s than its table can take\n", szIniFile,
                  szWhat);
}

}  // namespace

char* stristr(const char* s1, const char* s2)
{
    char c1[WORK_SIZE];
    char c2[WORK_SIZE];
    size_t n1 = plat::strlen(s1);
    size_t n2 = plat::strlen(s2);
    if (n1 >= WORK_SIZE || n2 >= WORK_SIZE)
        return nullptr;
    plat::strupr(plat::strcpy(c1, s1));
    plat::strupr(plat::strcpy(c2, s2));
    char* pFound = plat::strstr(c1, c2);
    return pFound == nullptr ? nullptr : const_cast<char*>(s1) + (pFound - c1);
}

int GetFileHeaderInfo(const char* szFile, PFILEHEADER pfh, FileType ftThis)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    SetField(pfh->szFileName, FILE_NAME_SIZE, szFile);
    int32_t lLength = nHandle < 0 ? -1 : plat::filelength(nHandle);
    pfh->ulSize = lLength < 0 ? 0 : static_cast<uint32_t>(lLength);
    pfh->ft = ftThis;
    if (nHandle >= 0)
        plat::close(nHandle);
    return lLength < 0 ? 1 : 0;
}

int HowManyFilesToPack(const char* szIniFile, PFILEHEADER pfh, uint16_t* pnCount)
{
    plat::TEXTFILE* pScript = nullptr;
    int rc = OpenScript(szIniFile, &pScript);
    if (rc != READ_DONE)
        return rc;
    uint16_t nCapacity = *pnCount;
    uint16_t nCount = 0;
    bool bFindFilesSection = false;
    char szTmp[LINE_SIZE];
    while (plat::fgets(szTmp, LINE_SIZE, pScript) != nullptr) {
        if (!bFindFilesSection) {
            bFindFilesSection = stristr(szTmp, "[files]") != nullptr;
            continue;
        }
        // The LF is still attached here, unlike in the command reader.
        if (IsHeaderShape(szTmp))
            break;
        char* pEquals = plat::strchr(szTmp, '=');
        if (pEquals == nullptr)
            continue;
        char* szName = pEquals + 1;
        CutFinalNewline(szName);
        if (RefuseFileName(szName, szIniFile)) {
            rc = READ_REFUSED;
            break;
        }
        if (nCount == MAX_COUNT || (pfh != nullptr && nCount >= nCapacity)) {
            if (pfh == nullptr)
                ReportTooMany("files", szIniFile);
            rc = READ_TOO_MANY;
            break;
        }
        if (pfh != nullptr)
            GetFileHeaderInfo(szName, &pfh[nCount], ft_Normal);
        ++nCount;
    }
    plat::fclose(pScript);
    *pnCount = nCount;
    return rc;
}

int HowManyCommandsToPack(const char* szIniFile, PMYEXEDATA pmed, uint16_t* pnCount)
{
    plat::TEXTFILE* pScript = nullptr;
    int rc = OpenScript(szIniFile, &pScript);
    if (rc != READ_DONE)
        return rc;
    uint16_t nCapacity = *pnCount;
    uint16_t nCount = 0;
    bool bInCommand = false;      // a command header has been seen
    PMYEXEDATA pCurrent = nullptr;  // its record, in the filling pass
    char szTmp[LINE_SIZE];
    while (plat::fgets(szTmp, LINE_SIZE, pScript) != nullptr) {
        CutFinalNewline(szTmp);
        if (IsHeaderShape(szTmp) && stristr(szTmp, "Command") != nullptr) {
            if (nCount == MAX_COUNT || (pmed != nullptr && nCount >= nCapacity)) {
                if (pmed == nullptr)
                    ReportTooMany("commands", szIniFile);
                rc = READ_TOO_MANY;
                break;
            }
            if (pmed != nullptr) {
                // A field whose key line the section lacks stays the empty string.
                pCurrent = &pmed[nCount];
                plat::memset(pCurrent, 0, sizeof(MYEXEDATA));
            }
            bInCommand = true;
            ++nCount;
            continue;
        }
        if (!bInCommand)
            continue;
        char* pEquals = plat::strchr(szTmp, '=');
        if (pEquals == nullptr)
            continue;
        const char* szValue = pEquals + 1;
        // The first key found anywhere in the line decides, in this order.
        if (stristr(szTmp, "CmdDisk") != nullptr) {
            if (pCurrent != nullptr)
                SetField(pCurrent->szDiskName, DISK_NAME_SIZE, szValue);
        } else if (stristr(szTmp, "CmdNeedFiles") != nullptr) {
            if (pCurrent != nullptr)
                SetField(pCurrent->szNeedFiles, NEED_FILES_SIZE, szValue);
        } else if (stristr(szTmp, "CmdLine") != nullptr) {
            if (plat::strlen(szValue) > COMMAND_SIZE - 1) {
                plat::eprintf("CmdLine \"%s\" in pack script \"%s\" is longer than 63 characters\n",
                              szValue, szIniFile);
                rc = READ_REFUSED;
                break;
            }
            if (pCurrent != nullptr)
                SetField(pCurrent->szCommand, COMMAND_SIZE, szValue);
        }
    }
    plat::fclose(pScript);
    *pnCount = nCount;
    return rc;
}
