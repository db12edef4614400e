// Text-mode reading over a raw handle with a small buffer of its own:
// CR bytes are dropped and a Ctrl-Z byte ends the input.
#include "platform/platform.h"

#include <stdlib.h>

namespace plat {

enum { TEXT_BUFFER_SIZE = 512, CTRL_Z = 0x1A };

struct TEXTFILE {
    int nHandle;
    int nUsed;   // bytes of achBuf already handed out
    int nFilled; // bytes of achBuf read from the file
    bool bEnd;   // the end of the input, the Ctrl-Z or a read failure was met
    char achBuf[TEXT_BUFFER_SIZE];
};

namespace {

// The next byte of the input with CR dropped, or END_OF_INPUT.
int NextChar(TEXTFILE* pFile)
{
    for (;;) {
        if (pFile->bEnd)
            return END_OF_INPUT;
        if (pFile->nUsed == pFile->nFilled) {
            int nRead = read(pFile->nHandle, pFile->achBuf, sizeof pFile->achBuf);
            if (nRead <= 0) {
                pFile->bEnd = true;
                continue;
            }
            pFile->nUsed = 0;
            pFile->nFilled = nRead;
        }
        unsigned char ch = static_cast<unsigned char>(pFile->achBuf[pFile->nUsed++]);
        if (ch == CTRL_Z) {
            pFile->bEnd = true;
            continue;
        }
        if (ch != '\r')
            return ch;
    }
}

}  // namespace

TEXTFILE* fopen(const char* szPath, const char* szMode)
{
    if (szMode == nullptr || szMode[0] != 'r' || szMode[1] != '\0')
        return nullptr;
    int nHandle = open(szPath, OPEN_READ);
    if (nHandle < 0)
        return nullptr;
    TEXTFILE* pFile = static_cast<TEXTFILE*>(::malloc(sizeof(TEXTFILE)));
    if (pFile == nullptr) {
        close(nHandle);
        return nullptr;
    }
    pFile->nHandle = nHandle;
    pFile->nUsed = 0;
    pFile->nFilled = 0;
    pFile->bEnd = false;
    return pFile;
}

char* fgets(char* szBuf, int n, TEXTFILE* pFile)
{
    if (pFile == nullptr || n <= 0)
        return nullptr;
    int nStored = 0;
    while (nStored < n - 1) {
        int ch = NextChar(pFile);
        if (ch == END_OF_INPUT)
            break;
        szBuf[nStored++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
    }
    if (nStored == 0 && n > 1)
        return nullptr;
    szBuf[nStored] = '\0';
    return szBuf;
}

int fclose(TEXTFILE* pFile)
{
    if (pFile == nullptr)
        return -1;
    int nResult = close(pFile->nHandle);
    ::free(pFile);
    return nResult;
}

}  // namespace plat
