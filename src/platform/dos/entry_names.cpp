// Self-contained, so that the host tests need nothing else of the backend.
#include "platform/dos/entry_names.h"

namespace {

enum { BASE_SIZE = 8, EXTENSION_SIZE = 3 };

char UpperCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies the characters of sz up to a dot or the end into achField, at
// most nSize of them, pads it with blanks; returns where the copy stopped.
const char* CopyField(const char* sz, char* achField, int nSize)
{
    int n = 0;
    for (; *sz != '\0' && *sz != '.'; ++sz)
        if (n < nSize)
            achField[n++] = UpperCase(*sz);
    while (n < nSize)
        achField[n++] = ' ';
    return sz;
}

bool SameForm(const char* ach1, const char* ach2)
{
    for (int i = 0; i < ENTRY_FORM_SIZE; ++i)
        if (ach1[i] != ach2[i])
            return false;
    return true;
}

}  // namespace

void EntryForm(const char* szName, char achForm[ENTRY_FORM_SIZE])
{
    const char* sz = CopyField(szName, achForm, BASE_SIZE);
    CopyField(*sz == '.' ? sz + 1 : sz, achForm + BASE_SIZE, EXTENSION_SIZE);
}

int FirstNameWithForm(const char achForm[ENTRY_FORM_SIZE], const char* pNames, int nLimit, size_t nStride)
{
    char achName[ENTRY_FORM_SIZE];
    for (int i = 0; i < nLimit; ++i) {
        EntryForm(pNames + i * nStride, achName);
        if (SameForm(achName, achForm))
            return i;
    }
    return nLimit;
}
