#include "pack/package_writer.h"

#include "MAINUNIT/transfer_buffer.h"
#include "package/file_names.h"
#include "package/marker.h"
#include "platform/platform.h"

namespace {

// Writes all unCount bytes or reports failure; a count of 0 always succeeds.
bool WriteAll(int nHandle, const void* pData, uint16_t unCount)
{
    return plat::write(nHandle, pData, unCount) == static_cast<int>(unCount);
}

bool WriteCount(int nHandle, uint16_t nValue)
{
    unsigned char ab[2] = {static_cast<unsigned char>(nValue & 0xFF),
                           static_cast<unsigned char>(nValue >> 8)};
    return WriteAll(nHandle, ab, 2);
}

// A package that failed half-way is removed so that it cannot be shipped.
void DiscardPackage(int nHandle)
{
    plat::close(nHandle);
    plat::remove(g_szPackageName);
}

// Reads "pack.exe" whole into g_buf; its length through pulSize.
int ReadStub(uint32_t* pulSize)
{
    int nExeHandle = plat::open(g_szStubName, plat::OPEN_READ);
    if (nExeHandle < 0) {
        plat::eprintf("cannot open \"%s\"; no package was written\n", g_szStubName);
        return HEADER_NO_STUB;
    }
    int32_t lSize = plat::filelength(nExeHandle);
    int rc = HEADER_DONE;
    if (lSize < 0) {
        plat::eprintf("cannot read \"%s\"; no package was written\n", g_szStubName);
        rc = HEADER_IO_ERROR;
    } else if (lSize == 0) {
        plat::eprintf("\"%s\" is empty; no package was written\n", g_szStubName);
        rc = HEADER_BAD_STUB;
    } else if (lSize > MAX_STUB_SIZE) {
        plat::eprintf("\"%s\" is %ld bytes long, more than 32768; no package was written\n",
                      g_szStubName, static_cast<long>(lSize));
        rc = HEADER_BAD_STUB;
    } else if (plat::read(nExeHandle, g_buf, static_cast<uint16_t>(lSize))
               != static_cast<int>(lSize)) {
        plat::eprintf("cannot read \"%s\"; no package was written\n", g_szStubName);
        rc = HEADER_IO_ERROR;
    } else if (ContainsMarker(g_buf, static_cast<uint32_t>(lSize))) {
        plat::eprintf("\"%s\" holds the package marker, so its packages could not be"
                      " unpacked; no package was written\n",
                      g_szStubName);
        rc = HEADER_BAD_STUB;
    }
    plat::close(nExeHandle);
    *pulSize = static_cast<uint32_t>(lSize);
    return rc;
}

}  // namespace

int CreateHeaderFile(PFILEHEADER pfh, uint16_t nCount, PMYEXEDATA pmed, uint16_t nCmdCount)
{
    if (pfh == nullptr || (pmed == nullptr && nCmdCount != 0)) {
        plat::eprintf("no table to write; no package was written\n");
        return HEADER_NO_TABLE;
    }
    uint32_t leSize = 0;
    int rc = ReadStub(&leSize);
    if (rc != HEADER_DONE)
        return rc;
    uint32_t ulStart = PayloadStart(leSize, nCount, nCmdCount);
    if (ulStart > MAX_PAYLOAD_START) {
        plat::eprintf("the package head would take %lu bytes, more than 32768: carry fewer"
                      " files or commands; no package was written\n",
                      static_cast<unsigned long>(ulStart));
        return HEADER_TOO_LARGE;
    }
    int nCombinedFileHandle = plat::open(g_szPackageName, plat::OPEN_CREATE);
    if (nCombinedFileHandle < 0) {
        plat::eprintf("cannot create \"%s\"\n", g_szPackageName);
        return HEADER_NO_PACKAGE;
    }
    // Within the head limit both table sizes fit 16 bits.
    bool bWritten = WriteAll(nCombinedFileHandle, g_buf, static_cast<uint16_t>(leSize))
                    && WriteAll(nCombinedFileHandle, g_szMarkerHead,
                                static_cast<uint16_t>(plat::strlen(g_szMarkerHead)))
                    && WriteAll(nCombinedFileHandle, g_szMarkerTail,
                                static_cast<uint16_t>(plat::strlen(g_szMarkerTail)))
                    && WriteCount(nCombinedFileHandle, nCount)
                    && WriteAll(nCombinedFileHandle, pfh,
                                static_cast<uint16_t>(nCount * sizeof(FILEHEADER)))
                    && WriteCount(nCombinedFileHandle, nCmdCount)
                    && WriteAll(nCombinedFileHandle, pmed,
                                static_cast<uint16_t>(nCmdCount * sizeof(MYEXEDATA)));
    if (!bWritten) {
        DiscardPackage(nCombinedFileHandle);
        plat::eprintf("cannot write \"%s\"; the incomplete package was removed\n",
                      g_szPackageName);
        return HEADER_IO_ERROR;
    }
    if (plat::close(nCombinedFileHandle) != 0) {
        plat::remove(g_szPackageName);
        plat::eprintf("cannot write \"%s\"; the incomplete package was removed\n",
                      g_szPackageName);
        return HEADER_IO_ERROR;
    }
    return HEADER_DONE;
}

int CombineFile(const char* szFile, uint32_t ulSize)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    if (nHandle < 0) {
        if (ulSize != 0) {
            plat::remove(g_szPackageName);
            plat::eprintf("cannot open listed file \"%s\" any more; the incomplete package"
                          " was removed\n",
                          szFile);
            return COMBINE_IO_ERROR;
        }
        plat::eprintf("cannot open listed file \"%s\"; it is carried as an empty record\n",
                      szFile);
        return COMBINE_NO_SOURCE;
    }
    int nCombinedFileHandle = plat::open(g_szPackageName, plat::OPEN_APPEND);
    if (nCombinedFileHandle < 0) {
        plat::close(nHandle);
        plat::eprintf("cannot open \"%s\" to append \"%s\"\n", g_szPackageName, szFile);
        return COMBINE_NO_PACKAGE;
    }
    int rc = COMBINE_DONE;
    uint32_t ulPos = 0;
    while (ulPos < ulSize) {
        uint32_t ulLeft = ulSize - ulPos;
        uint32_t ulMax = TRANSFER_SIZE;
        uint16_t unWant = static_cast<uint16_t>(ulLeft < ulMax ? ulLeft : ulMax);
        int nRead = plat::read(nHandle, g_buf, unWant);
        if (nRead <= 0) {
            plat::close(nHandle);
            DiscardPackage(nCombinedFileHandle);
            plat::eprintf("cannot read listed file \"%s\" to its end; the incomplete package"
                          " was removed\n",
                          szFile);
            return COMBINE_IO_ERROR;
        }
        if (!WriteAll(nCombinedFileHandle, g_buf, static_cast<uint16_t>(nRead))) {
            plat::close(nHandle);
            DiscardPackage(nCombinedFileHandle);
            plat::eprintf("cannot write \"%s\"; the incomplete package was removed\n",
                          g_szPackageName);
            return COMBINE_IO_ERROR;
        }
        ulPos += static_cast<uint32_t>(nRead);
    }
    plat::close(nHandle);
    if (plat::close(nCombinedFileHandle) != 0) {
        plat::remove(g_szPackageName);
        plat::eprintf("cannot write \"%s\"; the incomplete package was removed\n",
                      g_szPackageName);
        rc = COMBINE_IO_ERROR;
    }
    return rc;
}
