#include "pack/package_writer.h"

#include "package/checksum_trailer.h"
#include "package/records.h"
#include "package/marker.h"
#include "package/transfer.h"
#include "pack/new_package.h"
#include "pack/stub_tag.h"
#include "package/size_table.h"
#include "platform/platform.h"

namespace {

// Writes all unCount bytes or reports failure; a count of 0 always succeeds.
bool WriteAll(int nHandle, const void* pData, uint16_t unCount)
{
    return plat::write(nHandle, pData, unCount) == static_cast<int>(unCount);
}

// WriteAll that also carries the CRC of the head on over the bytes.
bool WriteHead(int nHandle, const void* pData, uint16_t unCount, uint32_t* pulCrc)
{
    *pulCrc = plat::crc32(*pulCrc, pData, unCount);
    return WriteAll(nHandle, pData, unCount);
}

bool WriteCount(int nHandle, uint16_t nValue, uint32_t* pulCrc)
{
    unsigned char ab[2] = {static_cast<unsigned char>(nValue & 0xFF),
                           static_cast<unsigned char>(nValue >> 8)};
    return WriteHead(nHandle, ab, 2, pulCrc);
}

// What went wrong, for DiscardPackage; each holds one %s for a file name.
const char kWriteFault[] = "cannot write \"%s\"";
const char kOpenFault[] = "cannot open listed file \"%s\" any more";
const char kReadFault[] = "cannot read listed file \"%s\" to its end";
const char kChangedFault[] = "listed file \"%s\" changed while it was packed";
const char kAppendFault[] = "cannot open the package again to append \"%s\"";
const char kCompressFault[] = "not enough memory to compress listed file \"%s\"";

// Where the file table and the payload of the package being written start.
uint32_t s_ulFileTable = 0;
uint32_t s_ulPayloadStart = 0;

// A package that failed half-way is removed so that it cannot be shipped:
// closes nHandle unless it is -1, removes the new package and prints one
// line, szFault (naming szName) and whether the package was removed.
void DiscardPackage(int nHandle, const char* szFault, const char* szName)
{
    bool bGone = DiscardNewPackage(nHandle);
    plat::eprintf(szFault, szName);
    if (bGone)
        plat::eprintf("; the incomplete package was removed\n");
    else
        plat::eprintf("; the incomplete package \"%s\" could not be removed\n", g_szNewPackageName);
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
    if (lSize == plat::FILE_TOO_LONG) {
        plat::eprintf("\"%s\" is longer than 2147483647 bytes, more than 32768; no package was"
                      " written\n",
                      g_szStubName);
        rc = HEADER_BAD_STUB;
    } else if (lSize < 0) {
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

int CreateHeaderFile(PFILEHEADER pfh, uint16_t nCount, PMYEXEDATA pmed, uint16_t nCmdCount,
                     uint32_t* pulHeadCrc)
{
    if (pfh == nullptr || (pmed == nullptr && nCmdCount != 0)) {
        plat::eprintf("no table to write; no package was written\n");
        return HEADER_NO_TABLE;
    }
    uint32_t leSize = 0;
    int rc = ReadStub(&leSize);
    if (rc != HEADER_DONE)
        return rc;
    // A build that cannot compress writes no compressed table (and its link drops the test).
    if (plat::cancompress() && IsCompressedTable(pfh, nCount) && !StubReadsCompressed(g_buf, leSize)) {
        plat::eprintf("\"%s\" cannot read compressed packages (it has no tag at byte 28);"
                      " no package was written\n",
                      g_szStubName);
        return HEADER_BAD_STUB;
    }
    uint32_t ulStart = PayloadStart(leSize, nCount, nCmdCount);
    if (ulStart > MAX_PAYLOAD_START) {
        plat::eprintf("the package head would take %lu bytes, more than 32768: carry fewer"
                      " files or commands; no package was written\n",
                      static_cast<unsigned long>(ulStart));
        return HEADER_TOO_LARGE;
    }
    int nCombinedFileHandle = CreateNewPackage();
    if (nCombinedFileHandle < 0)
        return HEADER_NO_PACKAGE;
    // Within the head limit both table sizes fit 16 bits.
    uint32_t ulCrc = 0;
    bool bWritten = WriteHead(nCombinedFileHandle, g_buf, static_cast<uint16_t>(leSize), &ulCrc)
                    && WriteHead(nCombinedFileHandle, g_szMarkerHead,
                                 static_cast<uint16_t>(plat::strlen(g_szMarkerHead)), &ulCrc)
                    && WriteHead(nCombinedFileHandle, g_szMarkerTail,
                                 static_cast<uint16_t>(plat::strlen(g_szMarkerTail)), &ulCrc)
                    && WriteCount(nCombinedFileHandle, nCount, &ulCrc)
                    && WriteHead(nCombinedFileHandle, pfh,
                                 static_cast<uint16_t>(nCount * sizeof(FILEHEADER)), &ulCrc)
                    && WriteCount(nCombinedFileHandle, nCmdCount, &ulCrc)
                    && WriteHead(nCombinedFileHandle, pmed,
                                 static_cast<uint16_t>(nCmdCount * sizeof(MYEXEDATA)), &ulCrc);
    bool bClosed = bWritten && CloseNewPackage(nCombinedFileHandle) == 0;
    if (!bClosed) {
        DiscardPackage(bWritten ? -1 : nCombinedFileHandle, kWriteFault, g_szNewPackageName);
        return HEADER_IO_ERROR;
    }
    *pulHeadCrc = ulCrc;
    s_ulFileTable = leSize + MARKER_LENGTH + COUNT_SIZE;
    s_ulPayloadStart = ulStart;
    return HEADER_DONE;
}

namespace {

// Appends the ulSize bytes of nSource to nPackage as one deflate stream, or
// as they are when that would not be shorter: *pbMethod and *pulStored say
// which. A CHUNKS_ result, or COMBINE_NO_MEMORY.
int CompressChunks(int nSource, int nPackage, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored,
                   uint8_t* pbMethod)
{
    *pbMethod = METHOD_STORED;
    *pulStored = ulSize;
    uint32_t ulStored = 0;
    switch (plat::deflate(nSource, nPackage, ulSize, pulCrc, &ulStored)) {
    case plat::DEFLATE_DONE:
        *pbMethod = METHOD_DEFLATE;
        *pulStored = ulStored;
        return CHUNKS_DONE;
    case plat::DEFLATE_NOT_SMALLER:
        *pulCrc = 0;
        return plat::seek(nSource, 0) == 0 ? CopyChunks(nSource, nPackage, ulSize, pulCrc) : CHUNKS_READ_FAILED;
    case plat::DEFLATE_READ_FAILED:
        return CHUNKS_READ_FAILED;
    case plat::DEFLATE_WRITE_FAILED:
        return CHUNKS_WRITE_FAILED;
    default:
        return COMBINE_NO_MEMORY;
    }
}

// CombineFile, and with bCompress CombineCompressed. Inlined into both, so
// that a build that cannot compress keeps only the copying one.
__attribute__((always_inline)) inline int Combine(const char* szFile, uint32_t ulSize, bool bCompress,
                                                 uint32_t* pulCrc, uint32_t* pulStored, uint8_t* pbMethod)
{
    *pulCrc = 0;
    *pulStored = ulSize;
    *pbMethod = METHOD_STORED;
    int rc = COMBINE_DONE;
    const char* szFault = nullptr;  // set when the package must be discarded
    bool bNoMemory = false;         // the compressor's buffers could not be taken
    const char* szNamed = szFile;
    int nPackage = -1;
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    if (nHandle < 0 && ulSize == 0) {
        // A directory or a device (a FIFO, say) does not open either: open
        // takes ordinary files only and never waits.
        plat::eprintf("cannot open listed file \"%s\"; it is carried as an empty record\n",
                      szFile);
        rc = COMBINE_NO_SOURCE;
    } else if (nHandle < 0) {
        szFault = kOpenFault;  // it opened when its size was taken
    } else if (plat::filelength(nHandle) != static_cast<int32_t>(ulSize)) {
        // Its record holds the length it had when the tables were filled (0
        // when it did not open then): the package would carry a part of it,
        // or nothing, without a word.
        szFault = kChangedFault;
    } else if ((nPackage = ReopenNewPackage()) < 0) {
        // The head is written already: a package without its payload must
        // not stay behind.
        DiscardPackage(-1, kAppendFault, szFile);
        rc = COMBINE_NO_PACKAGE;
    } else {
        // A build that cannot compress drops the compressing branch at its link.
        int rcCopy = bCompress && plat::cancompress()
                         ? CompressChunks(nHandle, nPackage, ulSize, pulCrc, pulStored, pbMethod)
                         : CopyChunks(nHandle, nPackage, ulSize, pulCrc);
        if (rcCopy == CHUNKS_READ_FAILED)
            szFault = kReadFault;
        else if (rcCopy == CHUNKS_WRITE_FAILED)
            szFault = kWriteFault;
        else if (rcCopy == COMBINE_NO_MEMORY && bCompress && plat::cancompress())
            bNoMemory = true;
    }
    if (nHandle >= 0)
        plat::close(nHandle);
    if (szFault == nullptr && nPackage >= 0) {
        if (CloseNewPackage(nPackage) != 0)
            szFault = kWriteFault;
        nPackage = -1;
    }
    if (szFault == kWriteFault)
        szNamed = g_szNewPackageName;
    if (bNoMemory) {
        DiscardPackage(nPackage, kCompressFault, szFile);
        rc = COMBINE_NO_MEMORY;
    } else if (szFault != nullptr) {
        DiscardPackage(nPackage, szFault, szNamed);
        rc = COMBINE_IO_ERROR;
    }
    return rc;
}

}  // namespace

int CombineFile(const char* szFile, uint32_t ulSize, uint32_t* pulCrc)
{
    uint32_t ulStored = 0;
    uint8_t bMethod = 0;
    return Combine(szFile, ulSize, false, pulCrc, &ulStored, &bMethod);
}

int CombineCompressed(const char* szFile, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored,
                      uint8_t* pbMethod)
{
    return Combine(szFile, ulSize, true, pulCrc, pulStored, pbMethod);
}

namespace {

// Closes the package reopened as nHandle (-1: the reopening failed) after
// work that went as bDone says; a failure discards the package.
int CloseReopened(int nHandle, bool bDone)
{
    if (nHandle >= 0 && CloseNewPackage(nHandle) != 0)
        bDone = false;
    if (!bDone) {
        DiscardPackage(-1, kWriteFault, g_szNewPackageName);
        return COMBINE_IO_ERROR;
    }
    return COMBINE_DONE;
}

}  // namespace

int AppendZeros(uint16_t unCount)
{
    int nHandle = ReopenNewPackage();
    plat::memset(g_buf, 0, unCount);
    bool bWritten = nHandle >= 0 && WriteAll(nHandle, g_buf, unCount);
    return CloseReopened(nHandle, bWritten);
}

int RewriteFileTable(const FILEHEADER* pfh, uint16_t nCount, const unsigned char* pSizes, uint32_t* pulHeadCrc)
{
    uint32_t ulSizes = SizeTableBytes(static_cast<uint16_t>(nCount - 1));
    uint16_t unHead = static_cast<uint16_t>(s_ulPayloadStart);
    int nHandle = ReopenNewPackage(true);
    bool bDone = nHandle >= 0 && plat::seek(nHandle, s_ulFileTable) == 0
                 && WriteAll(nHandle, pfh, static_cast<uint16_t>(nCount * sizeof(FILEHEADER)))
                 && plat::seek(nHandle, s_ulPayloadStart) == 0
                 && WriteAll(nHandle, pSizes, static_cast<uint16_t>(ulSizes)) && plat::seek(nHandle, 0) == 0
                 && plat::read(nHandle, g_buf, unHead) == static_cast<int>(unHead);
    if (bDone)
        *pulHeadCrc = plat::crc32(0, g_buf, unHead);
    return CloseReopened(nHandle, bDone);
}

int AppendTrailer(const uint32_t* pulFileCrc, uint16_t nCount, uint32_t ulHeadCrc)
{
    int nCombinedFileHandle = ReopenNewPackage();
    int32_t lEnd = plat::filelength(nCombinedFileHandle);
    // The trailer of the largest table (22 + 4 x 1,723 bytes) fits g_buf.
    uint16_t unSize = static_cast<uint16_t>(TrailerSize(nCount));
    bool bWritten = false;
    if (lEnd >= 0) {
        EncodeTrailer(g_buf, pulFileCrc, nCount, ulHeadCrc, static_cast<uint32_t>(lEnd));
        bWritten = WriteAll(nCombinedFileHandle, g_buf, unSize);
    }
    bool bClosed = nCombinedFileHandle >= 0 && CloseNewPackage(nCombinedFileHandle) == 0;
    if (!bWritten || !bClosed) {
        DiscardPackage(-1, kWriteFault, g_szNewPackageName);
        return COMBINE_IO_ERROR;
    }
    return COMBINE_DONE;
}
