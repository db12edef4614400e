/*
 * Shrinks the program's DOS memory block before a command runs and grows it again afterwards.
 * LendHeapTop records the low top and the cut in a LENTTOP, which TakeHeapTopBack needs to rebuild
 * the heap.
 */
#include "platform/dos/lent_memory.h"

#include "platform/dos/crc_table.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/heap_arena.h"
#include "platform/dos/int21.h"
#include "platform/dos/runtime.h"

namespace {

// Paragraphs from the PSP up to the data segment.
uint16_t ParasBeforeData()
{
    return static_cast<uint16_t>(dos::DataSegment() - g_unPspSegment);
}

// Paragraphs of the block from the PSP up to pTop in the data segment.
uint16_t BlockParas(const uint8_t* pTop)
{
    // Rounds up to whole paragraphs: a top at offset 0x1234 takes 0x124 of them.
    return static_cast<uint16_t>(ParasBeforeData() + (reinterpret_cast<uintptr_t>(pTop) + 15) / 16);
}

}  // namespace

int32_t LendHeapTop(LENTTOP* pLent)
{
    // Comes before HeapLowTop, which would otherwise count the table's high block and leave less
    // to lend.
    ReleaseCrcTable();
    pLent->pLow = HeapLowTop();
    uint8_t* pCut = pLent->pLow + LENT_RESERVE;
    if (pCut > HeapEnd())
        pCut = HeapEnd();
    pLent->pCut = pCut;
    int32_t lRaw = dos::ResizeBlock(g_unPspSegment, BlockParas(pCut));
    return lRaw < 0 ? lRaw : 0;
}

int TakeHeapTopBack(const LENTTOP* pLent)
{
    uint16_t unLargest = 0;
    if (dos::ResizeBlock(g_unPspSegment, BlockParas(HeapEnd()), &unLargest) >= 0) {
        HeapTakeBack(pLent->pLow, HeapEnd());
        return 0;
    }
    uint8_t* pKept = pLent->pCut;
    // unLargest was set by the failed resize.
    if (unLargest > BlockParas(pKept) && dos::ResizeBlock(g_unPspSegment, unLargest) >= 0)
        pKept = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(unLargest - ParasBeforeData()) * 16);
    HeapTakeBack(pLent->pLow, pKept);
    return -1;
}
