#include "unpack/run_tables.h"

#include "platform/platform.h"

namespace {

// Copies szText with its NUL to p; returns where the next string goes.
char* PutText(char* p, const char* szText)
{
    while ((*p++ = *szText++) != '\0') {
    }
    return p;
}

// Puts the name szName, led by how many characters it shares with szNext
// (the name behind it, "" for none) unless it shares none.
char* PutName(char* p, const char* szName, const char* szNext)
{
    uint8_t bShared = 0;
    while (szName[bShared] != '\0' && szName[bShared] == szNext[bShared])
        ++bShared;
    if (bShared != 0)
        *p++ = static_cast<char>(bShared);
    return PutText(p, szName + bShared);
}

// Puts the comma-separated list szList to p as a list of strings: every
// item ends at a comma or the list's end, and an empty one is left out.
char* PutList(char* p, const char* szList)
{
    char chLast = '\0';
    for (;; ++szList) {
        char ch = *szList == ',' ? '\0' : *szList;
        if (ch != '\0' || chLast != '\0')
            *p++ = ch;
        chLast = ch;
        if (*szList == '\0')
            break;
    }
    *p = '\0';
    return p + 1;
}

// Behind the empty string that ends the list pList.
const char* ListEnd(const char* pList)
{
    while (*pList != '\0')
        pList += plat::strlen(pList) + 1;
    return pList + 1;
}

}  // namespace

uint16_t PackRunTables(const FILEHEADER* pfh, uint16_t nCount, const MYEXEDATA* pmed, uint16_t nCmdCount,
                       char* pOut, RUNTABLES* pTables)
{
    char* p = pOut;
    const char* szName = nullptr;  // the name to put once the one behind it is known
    for (uint16_t i = 0; i < nCount; ++i) {
        if (!IsWrittenFile(&pfh[i]))
            continue;
        if (szName != nullptr)
            p = PutName(p, szName, pfh[i].szFileName);
        szName = pfh[i].szFileName;
    }
    if (szName != nullptr)
        p = PutName(p, szName, "");
    pTables->pText = pOut;
    pTables->pBlock = nullptr;
    pTables->nNamesEnd = static_cast<uint16_t>(p - pOut);
    pTables->nCommands = pTables->nNamesEnd;
    pTables->nCmdCount = nCmdCount;
    for (uint16_t i = 0; i < nCmdCount; ++i)
        p = PutText(PutList(PutList(p, pmed[i].szDiskName), pmed[i].szNeedFiles), pmed[i].szCommand);
    return static_cast<uint16_t>(p - pOut);
}

void MoveRunTables(RUNTABLES* pTables, char* pBlock, uint16_t unSize)
{
    plat::memcpy(pBlock, pTables->pText, unSize);
    pTables->pBlock = pBlock;
    pTables->pText = pBlock;
}

void ReleaseRunTables(RUNTABLES* pTables)
{
    plat::free(pTables->pBlock);
    pTables->pBlock = nullptr;
}

uint16_t LastName(const RUNTABLES* pTables, char* szName)
{
    const char* pText = pTables->pText;
    uint16_t n = static_cast<uint16_t>(pTables->nNamesEnd - 1);
    // An entry is never empty: step back over its NUL and its text.
    while (n != 0 && pText[n - 1] != '\0')
        --n;
    const char* p = pText + n;
    unsigned char chShared = static_cast<unsigned char>(*p);
    if (chShared < ' ')
        ++p;
    else
        chShared = 0;
    PutText(szName + chShared, p);
    return n;
}

const char* NeededFiles(const char* pCommand)
{
    return ListEnd(pCommand);
}

const char* CommandLine(const char* pCommand)
{
    return ListEnd(NeededFiles(pCommand));
}

const char* ItemAt(const char* pList, uint16_t i, bool bLast)
{
    const char* pItem = nullptr;
    for (; *pList != '\0'; pList += plat::strlen(pList) + 1) {
        pItem = pList;
        if (i-- == 0)
            return pItem;
    }
    return bLast ? pItem : nullptr;
}
