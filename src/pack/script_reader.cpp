#include "pack/script_reader.h"

#include "package/records.h"
#include "package/name_rules.h"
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

// What a refused name is told, for each rule of CheckFileName.
const char* NameFault(int rc)
{
    switch (rc) {
    case NAME_TOO_LONG:
        return "is longer than 12 characters";
    case NAME_ESCAPES:
        return "is not a bare file name";
    case NAME_WILDCARD:
        return "holds a wildcard";
    case NAME_BAD_CHARACTER:
        return "holds a blank or one of \"+,;<=>[]|";
    case NAME_NOT_8_3:
        return "is not a DOS 8.3 name";
    default:
        return "is a DOS device name";
    }
}

// Prints why szName (a carried file, or szKind "needed file") breaks rule
// rc; a name with a control byte is named by its line, not printed.
void ReportName(const char* szKind, const char* szName, int rc, const char* szIniFile, unsigned uLine)
{
    if (rc == NAME_CONTROL)
        plat::eprintf("%s on line %u of pack script \"%s\" holds a control byte\n", szKind, uLine,
                      szIniFile);
    else
        plat::eprintf("%s \"%s\" in pack script \"%s\" %s\n", szKind, szName, szIniFile,
                      NameFault(rc));
}

bool RefuseFileName(const char* szName, const char* szIniFile, unsigned uLine)
{
    int rc = CheckFileName(szName);
    if (rc != NAME_OK) {
        ReportName("file name", szName, rc, szIniFile, uLine);
        return true;
    }
    // The package itself cannot be carried: it is rewritten while it is read.
    if (NamesMatch(szName, g_szPackageName)) {
        plat::eprintf("file name \"%s\" in pack script \"%s\" is the package itself\n", szName,
                      szIniFile);
        return true;
    }
    return false;
}

bool RefuseNeededFiles(const char* szList, const char* szIniFile, unsigned uLine)
{
    char szItem[NEED_FILES_SIZE];
    int rc = CheckNameList(szList, szItem, sizeof szItem);
    if (rc == NAME_OK)
        return false;
    ReportName("needed file", szItem, rc, szIniFile, uLine);
    return true;
}

// One reading of the script, a piece of at most LINE_SIZE - 1 characters at
// a time, with the number of the text line each piece belongs to.
struct ScriptLines {
    plat::TEXTFILE* pScript;
    const char* szIniFile;
    unsigned uLine;   // line of the piece in szTmp, counted from 1
    bool bLineEnded;  // the last piece ended its line
    char szTmp[LINE_SIZE];
};

// Reads the next piece into pLines->szTmp. READ_DONE with a piece; with
// *pbEnd set at the end of the script; READ_REFUSED or READ_IO_ERROR, after
// one line on standard error, when the text ends at a byte no script holds
// or cannot be read.
int NextPiece(ScriptLines* pLines, bool* pbEnd)
{
    bool bRead = plat::fgets(pLines->szTmp, LINE_SIZE, pLines->pScript) != nullptr;
    if (pLines->bLineEnded)
        ++pLines->uLine;
    int nFault = plat::textfault(pLines->pScript);
    switch (nFault) {
    case plat::TEXT_NUL_BYTE:
    case plat::TEXT_BARE_CR:
        plat::eprintf("pack script \"%s\" holds %s on line %u\n", pLines->szIniFile,
                      nFault == plat::TEXT_NUL_BYTE ? "a NUL byte" : "a CR without LF",
                      pLines->uLine);
        return READ_REFUSED;
    case plat::TEXT_READ_FAILED:
        plat::eprintf("cannot read pack script \"%s\"\n", pLines->szIniFile);
        return READ_IO_ERROR;
    default:
        break;
    }
    *pbEnd = !bRead;
    if (bRead) {
        size_t n = plat::strlen(pLines->szTmp);
        pLines->bLineEnded = n != 0 && pLines->szTmp[n - 1] == '\n';
    }
    return READ_DONE;
}

// Opens the script for a pass; READ_DONE with the stream in pLines,
// READ_NO_SCRIPT or READ_NO_MEMORY.
int OpenScript(const char* szIniFile, ScriptLines* pLines)
{
    pLines->pScript = nullptr;
    pLines->szIniFile = szIniFile;
    pLines->uLine = 0;
    pLines->bLineEnded = true;
    switch (plat::textopen(szIniFile, &pLines->pScript)) {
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
    for (const char* p = s1;; ++p) {
        size_t i = 0;
        while (s2[i] != '\0' && plat::upcase(p[i]) == plat::upcase(s2[i]))
            ++i;
        if (s2[i] == '\0')
            return const_cast<char*>(p);
        if (*p == '\0')
            return nullptr;
    }
}

int GetFileHeaderInfo(const char* szFile, PFILEHEADER pfh, FileType ftThis)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    SetField(pfh->szFileName, FILE_NAME_SIZE, szFile);
    int32_t lLength = nHandle < 0 ? -1 : plat::filelength(nHandle);
    pfh->ulSize = lLength < 0 ? 0 : static_cast<uint32_t>(lLength);
    pfh->ft = ftThis;
    int rc = HEADER_INFO_DONE;
    if (nHandle < 0)
        rc = HEADER_INFO_NO_FILE;
    else if (lLength == plat::FILE_TOO_LONG)
        rc = HEADER_INFO_TOO_LONG;
    else if (lLength < 0)
        rc = HEADER_INFO_NO_LENGTH;
    if (nHandle >= 0)
        plat::close(nHandle);
    return rc;
}

namespace {

// Fills the filling pass's record for szName. READ_DONE (also for a file
// that does not open: CombineFile reports it); otherwise, after one line on
// standard error, READ_REFUSED or READ_IO_ERROR.
int FillFileRecord(const char* szName, PFILEHEADER pfh, const char* szIniFile)
{
    switch (GetFileHeaderInfo(szName, pfh, ft_Normal)) {
    case HEADER_INFO_TOO_LONG:
        plat::eprintf("listed file \"%s\" in pack script \"%s\" is longer than 2147483647 bytes\n",
                      szName, szIniFile);
        return READ_REFUSED;
    case HEADER_INFO_NO_LENGTH:
        plat::eprintf("cannot read the length of listed file \"%s\"\n", szName);
        return READ_IO_ERROR;
    default:
        return READ_DONE;
    }
}

}  // namespace

int HowManyFilesToPack(const char* szIniFile, PFILEHEADER pfh, uint16_t* pnCount)
{
    ScriptLines lines;
    int rc = OpenScript(szIniFile, &lines);
    if (rc != READ_DONE)
        return rc;
    uint16_t nCapacity = *pnCount;
    uint16_t nCount = 0;
    bool bFindFilesSection = false;
    char* szTmp = lines.szTmp;
    bool bEnd = false;
    while (rc == READ_DONE && (rc = NextPiece(&lines, &bEnd)) == READ_DONE && !bEnd) {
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
        if (RefuseFileName(szName, szIniFile, lines.uLine)) {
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
            rc = FillFileRecord(szName, &pfh[nCount], szIniFile);
        if (rc == READ_DONE)
            ++nCount;
    }
    plat::fclose(lines.pScript);
    *pnCount = nCount;
    return rc;
}

namespace {

// Whether sz is szWord, ignoring the case of a to z.
bool IsWord(const char* sz, const char* szWord)
{
    return plat::strlen(sz) == plat::strlen(szWord) && stristr(sz, szWord) == sz;
}

// For a key line of a [Package] section: when the text in front of its "="
// at pEquals holds Compress, sets *pbCompress from the value. READ_REFUSED
// after one line for a value other than yes or no.
int ReadCompressKey(char* szLine, char* pEquals, int* pbCompress, const ScriptLines* pLines)
{
    *pEquals = '\0';
    bool bKey = stristr(szLine, "Compress") != nullptr;
    *pEquals = '=';
    if (!bKey)
        return READ_DONE;
    *pbCompress = IsWord(pEquals + 1, "yes");
    if (*pbCompress || IsWord(pEquals + 1, "no"))
        return READ_DONE;
    plat::eprintf("pack script \"%s\" sets Compress to neither yes nor no on line %u\n", pLines->szIniFile,
                  pLines->uLine);
    return READ_REFUSED;
}

}  // namespace

int HowManyCommandsToPack(const char* szIniFile, PMYEXEDATA pmed, uint16_t* pnCount, int* pbCompress)
{
    ScriptLines lines;
    int rc = OpenScript(szIniFile, &lines);
    if (rc != READ_DONE)
        return rc;
    uint16_t nCapacity = *pnCount;
    uint16_t nCount = 0;
    bool bInCommand = false;      // a command header has been seen
    bool bInPackage = false;      // the latest header is a [Package] one
    if (pbCompress != nullptr)
        *pbCompress = 0;
    PMYEXEDATA pCurrent = nullptr;  // its record, in the filling pass
    char* szTmp = lines.szTmp;
    bool bEnd = false;
    while ((rc = NextPiece(&lines, &bEnd)) == READ_DONE && !bEnd) {
        CutFinalNewline(szTmp);
        bool bHeader = IsHeaderShape(szTmp);
        if (bHeader)
            bInPackage = stristr(szTmp, "[Package]") != nullptr;
        if (bHeader && stristr(szTmp, "Command") != nullptr) {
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
        char* pEquals = plat::strchr(szTmp, '=');
        if (pEquals != nullptr && bInPackage && pbCompress != nullptr
            && (rc = ReadCompressKey(szTmp, pEquals, pbCompress, &lines)) != READ_DONE)
            break;
        if (!bInCommand || pEquals == nullptr)
            continue;
        const char* szValue = pEquals + 1;
        // The first key found anywhere in the line decides, in this order.
        if (stristr(szTmp, "CmdDisk") != nullptr) {
            if (pCurrent != nullptr)
                SetField(pCurrent->szDiskName, DISK_NAME_SIZE, szValue);
        } else if (stristr(szTmp, "CmdNeedFiles") != nullptr) {
            if (RefuseNeededFiles(szValue, szIniFile, lines.uLine)) {
                rc = READ_REFUSED;
                break;
            }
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
    plat::fclose(lines.pScript);
    *pnCount = nCount;
    return rc;
}
