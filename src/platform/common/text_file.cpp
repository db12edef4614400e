// Text-mode reading over a raw handle with a small buffer of its own, the
// same on every platform: CR bytes are dropped and a Ctrl-Z byte ends the
// input. A NUL byte, a CR that ends no line (CR-only line ends would run
// every line into one) and a failed read end it too, and are remembered.
#include "platform/platform.h"

namespace plat {

enum { TEXT_BUFFER_SIZE = 256, CTRL_Z = 0x1A };

struct TEXTFILE {
    int nHandle;
    uint16_t unNext;  // next byte of achBuf to hand out
    uint16_t unEnd;   // bytes of achBuf read from the file
    bool bEnded;      // the end of the file, a Ctrl-Z, a fault or a read failure was met
    bool bAfterCr;    // CR bytes were dropped since the last character handed out
    uint8_t bFault;   // TEXT_CLEAN or the fault that ended the input
    char achBuf[TEXT_BUFFER_SIZE];
};

namespace {

// The next character with CR dropped, END_OF_INPUT once the input has ended.
int NextChar(TEXTFILE* pFile)
{
    while (!pFile->bEnded) {
        if (pFile->unNext == pFile->unEnd) {
            int nRead = read(pFile->nHandle, pFile->achBuf, TEXT_BUFFER_SIZE);
            if (nRead < 0)
                pFile->bFault = TEXT_READ_FAILED;
            if (nRead <= 0)
                break;
            pFile->unNext = 0;
            pFile->unEnd = static_cast<uint16_t>(nRead);
        }
        unsigned char c = static_cast<unsigned char>(pFile->achBuf[pFile->unNext++]);
        if (c == CTRL_Z)
            break;
        if (c == '\r') {
            pFile->bAfterCr = true;
            continue;
        }
        if (c == '\0' || (pFile->bAfterCr && c != '\n')) {
            pFile->bFault = static_cast<uint8_t>(c == '\0' ? TEXT_NUL_BYTE : TEXT_BARE_CR);
            break;
        }
        pFile->bAfterCr = false;
        return c;
    }
    pFile->bEnded = true;
    return END_OF_INPUT;
}

}  // namespace

int textopen(const char* szPath, TEXTFILE** ppFile)
{
    *ppFile = nullptr;
    int nHandle = open(szPath, OPEN_READ);
    if (nHandle < 0)
        return TEXT_NO_FILE;
    TEXTFILE* pFile = static_cast<TEXTFILE*>(malloc(sizeof(TEXTFILE)));
    if (pFile == nullptr) {
        close(nHandle);
        return TEXT_NO_MEMORY;
    }
    pFile->nHandle = nHandle;
    pFile->unNext = 0;
    pFile->unEnd = 0;
    pFile->bEnded = false;
    pFile->bAfterCr = false;
    pFile->bFault = TEXT_CLEAN;
    *ppFile = pFile;
    return TEXT_OPENED;
}

char* fgets(char* szBuf, int n, TEXTFILE* pFile)
{
    if (pFile == nullptr || n <= 0)
        return nullptr;
    int i = 0;
    while (i < n - 1) {
        int c = NextChar(pFile);
        if (c == END_OF_INPUT)
            break;
        szBuf[i++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (i == 0 && n > 1)
        return nullptr;
    szBuf[i] = '\0';
    return szBuf;
}

int textfault(const TEXTFILE* pFile)
{
    if (pFile == nullptr)
        return TEXT_CLEAN;
    return pFile->bFault;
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
