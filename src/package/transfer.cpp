/*
 * Moves a counted run of bytes through g_buf, which must have been allocated; the CRC is taken
 * from the buffer before the write.
 */
#include "package/transfer.h"

#include "platform/platform.h"

int CopyChunks(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc)
{
    uint32_t ulDone = 0;
    while (ulDone < ulSize) {
        plat::pollbreak();
        uint32_t ulLeft = ulSize - ulDone;
        uint32_t ulMax = TRANSFER_SIZE;
        // At most 32,768, so it fits 16 bits: 70,000 bytes go as 32,768, 32,768 and 4,464.
        uint16_t unWant = static_cast<uint16_t>(ulLeft < ulMax ? ulLeft : ulMax);
        int nRead = plat::read(nSource, g_buf, unWant);
        if (nRead <= 0)
            return CHUNKS_READ_FAILED;
        if (pulCrc != nullptr)
            *pulCrc = plat::crc32(*pulCrc, g_buf, static_cast<uint16_t>(nRead));
        if (nTarget >= 0 && plat::write(nTarget, g_buf, static_cast<uint16_t>(nRead)) != nRead)
            return CHUNKS_WRITE_FAILED;
        ulDone += static_cast<uint32_t>(nRead);
    }
    return CHUNKS_DONE;
}
