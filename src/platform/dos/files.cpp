// Handle-based file access. Files are binary; a handle opened for appending
// seeks to the end before each write, so every write lands at the end.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace plat {
namespace {

enum { HANDLE_LIMIT = 256 };

// One bit per handle, 32 bytes for 256: handle 10 is bit 2 of byte 1. The helpers index it
// unchecked, so callers test IsValid first.
uint8_t s_abAppend[HANDLE_LIMIT / 8];

bool IsValid(int nHandle)
{
    return nHandle >= 0 && nHandle < HANDLE_LIMIT;
}

void SetAppend(int nHandle, bool bAppend)
{
    uint8_t bMask = static_cast<uint8_t>(1u << (nHandle & 7));
    if (bAppend)
        s_abAppend[nHandle >> 3] |= bMask;
    else
        s_abAppend[nHandle >> 3] &= static_cast<uint8_t>(~bMask);
}

bool IsAppend(int nHandle)
{
    return (s_abAppend[nHandle >> 3] >> (nHandle & 7)) & 1;
}

}  // namespace

// Appending needs a file that exists, and its position stays at the start until the first write
// moves it. An unknown mode fails without a DOS call.
int open(const char* szPath, int nMode)
{
    int32_t lRaw;
    if (nMode == OPEN_READ)
        lRaw = dos::OpenFile(szPath, dos::ACCESS_READ);
    else if (nMode == OPEN_CREATE)
        lRaw = dos::CreateFile(szPath);
    else if (nMode == OPEN_APPEND)
        lRaw = dos::OpenFile(szPath, dos::ACCESS_WRITE);
    else if (nMode == OPEN_CREATE_NEW)
        lRaw = dos::CreateNewFile(szPath);
    else if (nMode == OPEN_UPDATE)
        lRaw = dos::OpenFile(szPath, dos::ACCESS_READ_WRITE);
    else
        return -1;
    int nHandle = static_cast<int>(dos::DosResult(lRaw));
    // DOS reuses handle numbers, so each successful open sets or clears the bit; a failed one
    // gives -1, which must not index the array.
    if (IsValid(nHandle))
        SetAppend(nHandle, nMode == OPEN_APPEND);
    return nHandle;
}

int read(int nHandle, void* pBuf, uint16_t unCount)
{
    if (!IsValid(nHandle))
        return -1;
    return static_cast<int>(dos::DosResult(dos::ReadFile(static_cast<uint16_t>(nHandle), pBuf, unCount)));
}

int write(int nHandle, const void* pBuf, uint16_t unCount)
{
    if (!IsValid(nHandle))
        return -1;
    // DOS takes a write of 0 bytes as an order to cut or extend the file to the current position,
    // so none is sent.
    if (unCount == 0)
        return 0;
    uint32_t ulEnd = 0;
    if (IsAppend(nHandle) && !dos::SeekFileTo(static_cast<uint16_t>(nHandle), dos::SEEK_FROM_END, 0, &ulEnd))
        return -1;
    // On a full disk DOS can report fewer bytes than unCount without an error.
    return static_cast<int>(dos::DosResult(dos::WriteFile(static_cast<uint16_t>(nHandle), pBuf, unCount)));
}

int close(int nHandle)
{
    if (!IsValid(nHandle))
        return -1;
    SetAppend(nHandle, false);
    return dos::DosResult(dos::CloseFile(static_cast<uint16_t>(nHandle))) < 0 ? -1 : 0;
}

int32_t filelength(int nHandle)
{
    if (!IsValid(nHandle))
        return -1;
    uint16_t unHandle = static_cast<uint16_t>(nHandle);
    uint32_t ulHere = 0;
    uint32_t ulSize = 0;
    if (!dos::SeekFileTo(unHandle, dos::SEEK_FROM_CURRENT, 0, &ulHere))
        return -1;
    bool bSized = dos::SeekFileTo(unHandle, dos::SEEK_FROM_END, 0, &ulSize);
    // The old position is restored before bSized is tested, so a failed seek to the end does not
    // skip it.
    if (!dos::SeekFileTo(unHandle, dos::SEEK_FROM_START, ulHere, &ulHere) || !bSized)
        return -1;
    // From 80000000h up the size would turn negative as an int32_t.
    if (ulSize > 0x7FFFFFFFul)
        return FILE_TOO_LONG;
    return static_cast<int32_t>(ulSize);
}

// On an appending handle the next write that is not empty moves to the end again.
int seek(int nHandle, uint32_t ulOffset)
{
    if (!IsValid(nHandle))
        return -1;
    uint32_t ulPos = 0;
    return dos::SeekFileTo(static_cast<uint16_t>(nHandle), dos::SEEK_FROM_START, ulOffset, &ulPos) ? 0 : -1;
}

int remove(const char* szPath)
{
    return dos::DosResult(dos::DeleteFile(szPath)) < 0 ? -1 : 0;
}

}  // namespace plat
