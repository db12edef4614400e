// Text streams for reading a whole file: buffered reads through a handle,
// CR bytes dropped, input ended by a Ctrl-Z byte or the end of the file.
#include "platform/platform.h"

namespace plat {

enum { TEXT_BUFFER_SIZE = 256, CTRL_Z = 0x1A };

struct TEXTFILE {
    int nHandle;
    uint16_t unNext;
    uint16_t unEnd;
    bool bEnded;
    char achBuf[TEXT_BUFFER_SIZE];
};

namespace {

// The next character, END_OF_INPUT once the input has ended.
int NextChar(TEXTFILE* pFile)
{
    while (!pFile->bEnded) {
        if (pFile->unNext == pFile->unEnd) {
            int nRead = read(pFile->nHandle, pFile->achBuf, TEXT_BUFFER_SIZE);
            if (nRead <= 0)
                break;
            pFile->unNext = 0;
            pFile->unEnd = static_cast<uint16_t>(nRead);
        }
        unsigned char c = static_cast<unsigned char>(pFile->achBuf[pFile->unNext++]);
        if (c == CTRL_Z)
            break;
        if (c != '\r')
            return c;
    }
    pFile->bEnded = true;
    return END_OF_INPUT;
}

}  // namespace

TEXTFILE* fopen(const char* szPath, const char* szMode)
{
    if (strcmp(szMode, "r") != 0)
        return nullptr;
    TEXTFILE* pFile = static_cast<TEXTFILE*>(malloc(sizeof(TEXTFILE)));
    if (pFile == nullptr)
        return nullptr;
    pFile->nHandle = open(szPath, OPEN_READ);
    if (pFile->nHandle < 0) {
        free(pFile);
        return nullptr;
    }
    pFile->unNext = 0;
    pFile->unEnd = 0;
    pFile->bEnded = false;
    return pFile;
}

char* fgets(char* szBuf, int n, TEXTFILE* pFile)
{
    if (n <= 0)
        return nullptr;
    int i = 0;
    while (i < n - 1) {
        int c = NextChar(pFile);
        if (c == END_OF_INPUT) {
            if (i == 0)
                return nullptr;
            break;
        }
        szBuf[i++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    szBuf[i] = '\0';
    return szBuf;
}

int fclose(TEXTFILE* pFile)
{
    if (pFile == nullptr)
        return -1;
    int nResult = close(pFile->nHandle);
    free(pFile);
    return nResult;
}

}  // namespace plat
