/*
 * Searches the head of a package chunk by chunk for the marker, then takes the counts and tables
 * from the same chunk in g_buf. A caller runs it twice: with null tables to learn the counts, then
 * with tables of that size to have them filled. Each read overwrites g_buf, so its earlier
 * contents are lost.
 */
#include "unpack/locator.h"

#include "package/transfer.h"
#include "package/marker.h"
#include "platform/platform.h"

namespace {

// Low byte first, whatever the machine's own order: bytes 0x34 0x12 give 0x1234.
uint16_t ReadCount(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads the counts and tables that follow the marker at offset a of a chunk
// of nRead bytes. Nothing is copied from beyond the bytes read.
int ReadTables(uint16_t a, int nRead, uint32_t ulChunkPos, PACKAGETABLES* pt)
{
    // Offsets are kept in 32 bits, so that a large count times its record size cannot wrap and
    // slip past the checks below.
    uint32_t ulRead = static_cast<uint32_t>(nRead);
    uint32_t q = a + static_cast<uint32_t>(MARKER_LENGTH);
    if (q + COUNT_SIZE > ulRead)
        return LOCATE_TRUNCATED;
    uint16_t nCount = ReadCount(g_buf + q);
    q += COUNT_SIZE;
    uint32_t ulFileBytes = static_cast<uint32_t>(nCount) * sizeof(FILEHEADER);
    if (q + ulFileBytes + COUNT_SIZE > ulRead)
        return LOCATE_TRUNCATED;
    uint16_t nCmdCount = ReadCount(g_buf + q + ulFileBytes);
    uint32_t ulCmdBytes = static_cast<uint32_t>(nCmdCount) * sizeof(MYEXEDATA);
    uint32_t qCommands = q + ulFileBytes + COUNT_SIZE;
    if (qCommands + ulCmdBytes > ulRead)
        return LOCATE_TRUNCATED;
    // The counts on entry are capacities. This test comes before any copy, so a file that grew
    // between the two calls cannot overrun the tables.
    if ((pt->pfh != nullptr && nCount > pt->nCount) || (pt->pmed != nullptr && nCmdCount > pt->nCmdCount))
        return LOCATE_TOO_MANY;
    if (pt->pfh != nullptr)
        plat::memcpy(pt->pfh, g_buf + q, ulFileBytes);
    if (pt->pmed != nullptr)
        plat::memcpy(pt->pmed, g_buf + qCommands, ulCmdBytes);
    pt->nCount = nCount;
    pt->nCmdCount = nCmdCount;
    // The payload starts right behind the command table. With two-byte counts, a marker at offset
    // 100 and no records, the counts are at 121 and 123 and the payload at ulChunkPos + 125.
    pt->ulPayloadStart = ulChunkPos + qCommands + ulCmdBytes;
    return LOCATE_FOUND;
}

}  // namespace

int GetFilesInfoAndStartPos(const char* szFile, PACKAGETABLES* pt)
{
    int nHandle = plat::open(szFile, plat::OPEN_READ);
    if (nHandle < 0)
        return LOCATE_NO_FILE;
    int32_t lSize = plat::filelength(nHandle);
    char* szFind = static_cast<char*>(
        plat::malloc(plat::strlen(g_szMarkerHead) + plat::strlen(g_szMarkerTail) + 1));
    int rc = LOCATE_NO_MARKER;
    if (lSize < 0) {
        rc = LOCATE_READ_ERROR;
    } else if (szFind == nullptr) {
        rc = LOCATE_NO_MEMORY;
    } else {
        // Joined here, in memory only: the program's file never holds the marker.
        plat::strcat(plat::strcpy(szFind, g_szMarkerHead), g_szMarkerTail);
        // No valid head ends past MAX_PAYLOAD_START, so the search stops
        // there and a file without a marker is refused after one chunk.
        uint32_t ulLimit = MAX_PAYLOAD_START + MARKER_LENGTH;
        uint32_t ulSize = static_cast<uint32_t>(lSize) < ulLimit ? static_cast<uint32_t>(lSize) : ulLimit;
        uint32_t ulPos = 0;
        while (ulPos < ulSize) {
            uint32_t ulLeft = ulSize - ulPos;
            uint32_t ulMax = TRANSFER_SIZE;
            int nRead = plat::read(nHandle, g_buf, static_cast<uint16_t>(ulLeft < ulMax ? ulLeft : ulMax));
            // ulPos is still below ulSize here, so an end of file means that the file is shorter
            // than its length said.
            if (nRead <= 0) {
                rc = LOCATE_READ_ERROR;
                break;
            }
            uint16_t a = MemorySearcher(g_buf, szFind, static_cast<uint16_t>(nRead));
            if (a != 0) {
                rc = ReadTables(a, nRead, ulPos, pt);
                break;
            }
            // Advances by what was read, so a short read only makes the next chunk start earlier.
            ulPos += static_cast<uint32_t>(nRead);
        }
    }
    plat::free(szFind);
    plat::close(nHandle);
    return rc;
}

uint16_t MemorySearcher(const unsigned char* buf, const char* buf2sch, uint16_t unSize)
{
    int16_t len = static_cast<int16_t>(plat::strlen(buf2sch));
    // Also keeps the subtraction below from wrapping. For 100 bytes and a marker of 21, unLast is
    // 79 and the starts tried are 0 to 78.
    if (len <= 0 || unSize <= static_cast<uint16_t>(len))
        return 0;
    uint16_t unLast = static_cast<uint16_t>(unSize - len);
    for (uint16_t i = 0; i < unLast; ++i) {
        if (buf[i] != static_cast<unsigned char>(buf2sch[0]))
            continue;
        int16_t j = 1;
        while (j < len && buf[i + j] == static_cast<unsigned char>(buf2sch[j]))
            ++j;
        if (j == len)
            return i;
    }
    return 0;
}
