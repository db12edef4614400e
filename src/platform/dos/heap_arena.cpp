#include "platform/dos/heap_arena.h"

namespace {

enum { HEADER_SIZE = 2, USED = 1, MIN_SPLIT = 4 };

// Where Take places a block.
enum { BOTTOM, HIGH, TOP_BLOCK };

uint8_t* s_pStart;
uint8_t* s_pEnd;
uint8_t* s_pTop;  // header of the top block in use, or null
uint16_t s_unTopSize;  // its size, header included, kept apart from its header

uint16_t SizeAt(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] | p[1] << 8) & ~USED);
}

bool IsUsed(const uint8_t* p)
{
    return (p[0] & USED) != 0;
}

void SetHeader(uint8_t* p, uint16_t unSize, int bUsed)
{
    uint16_t un = static_cast<uint16_t>(unSize | (bUsed ? USED : 0));
    p[0] = static_cast<uint8_t>(un);
    p[1] = static_cast<uint8_t>(un >> 8);
}

// Merges the free block at p with the free blocks that follow it.
void MergeFollowing(uint8_t* p)
{
    uint16_t unSize = SizeAt(p);
    while (p + unSize < s_pEnd && !IsUsed(p + unSize))
        unSize = static_cast<uint16_t>(unSize + SizeAt(p + unSize));
    SetHeader(p, unSize, 0);
}

// The first free block (bLast: the last one) of at least unNeed bytes,
// after merging every free run on the way; null when there is none.
uint8_t* FindFree(uint16_t unNeed, bool bLast)
{
    uint8_t* pFound = nullptr;
    for (uint8_t* p = s_pStart; p < s_pEnd; p += SizeAt(p)) {
        if (IsUsed(p))
            continue;
        MergeFollowing(p);
        if (SizeAt(p) < unNeed)
            continue;
        pFound = p;
        if (!bLast)
            break;
    }
    return pFound;
}

}  // namespace

void HeapInit(uint8_t* pStart, uint8_t* pEnd)
{
    s_pStart = pStart + (reinterpret_cast<uintptr_t>(pStart) & 1);
    s_pEnd = pEnd - (reinterpret_cast<uintptr_t>(pEnd) & 1);
    s_pTop = nullptr;
    if (s_pEnd - s_pStart < MIN_SPLIT) {
        s_pEnd = s_pStart;
        return;
    }
    SetHeader(s_pStart, static_cast<uint16_t>(s_pEnd - s_pStart), 0);
}

namespace {

// A block of at least nSize bytes: the bottom of the first free block that
// holds it, or the top of the last one (HIGH, TOP_BLOCK).
void* Take(size_t nSize, int nPlace)
{
    if (nSize > 0xFFF0u)
        return nullptr;
    uint16_t unNeed = static_cast<uint16_t>((nSize + HEADER_SIZE + 1) & ~1u);
    if (unNeed < MIN_SPLIT)
        unNeed = MIN_SPLIT;
    uint8_t* p = FindFree(unNeed, nPlace != BOTTOM);
    if (p == nullptr)
        return nullptr;
    uint16_t unSize = SizeAt(p);
    if (unSize - unNeed >= MIN_SPLIT) {
        uint16_t unRest = static_cast<uint16_t>(unSize - unNeed);
        if (nPlace != BOTTOM) {
            SetHeader(p, unRest, 0);
            p += unRest;
        } else {
            SetHeader(p + unNeed, unRest, 0);
        }
        unSize = unNeed;
    }
    SetHeader(p, unSize, 1);
    if (nPlace == TOP_BLOCK) {
        s_pTop = p;
        s_unTopSize = unSize;
    }
    return p + HEADER_SIZE;
}

}  // namespace

void* HeapAlloc(size_t nSize)
{
    return Take(nSize, BOTTOM);
}

void* HeapAllocHigh(size_t nSize)
{
    return Take(nSize, HIGH);
}

void* HeapAllocTop(size_t nSize)
{
    return s_pTop != nullptr ? nullptr : Take(nSize, TOP_BLOCK);
}

void HeapFree(void* pBlock)
{
    if (pBlock == nullptr)
        return;
    uint8_t* p = static_cast<uint8_t*>(pBlock) - HEADER_SIZE;
    // Above a forgotten top the memory is no longer the program's.
    if (p >= s_pEnd)
        return;
    if (p == s_pTop)
        s_pTop = nullptr;
    SetHeader(p, SizeAt(p), 0);
    MergeFollowing(p);
}

uint8_t* HeapLowTop()
{
    uint8_t* pLowTop = s_pStart;
    for (uint8_t* p = s_pStart; p < s_pEnd; p += SizeAt(p))
        if (IsUsed(p) && p != s_pTop)
            pLowTop = p + SizeAt(p);
    return pLowTop;
}

uint8_t* HeapEnd()
{
    return s_pEnd;
}

namespace {

// Makes the bytes from p up to pEnd one free block. Returns where the arena
// may end: pEnd, or p when they are too few for a block.
uint8_t* FreeRun(uint8_t* p, uint8_t* pEnd)
{
    if (pEnd - p < MIN_SPLIT)
        return p;
    SetHeader(p, static_cast<uint16_t>(pEnd - p), 0);
    return pEnd;
}

}  // namespace

void HeapTakeBack(uint8_t* pLow, uint8_t* pKept)
{
    uint8_t* pLimit = pKept - (reinterpret_cast<uintptr_t>(pKept) & 1);
    if (pLimit > s_pEnd)
        pLimit = s_pEnd;
    // Above pLow there is only free space and perhaps the top block,
    // whose place and size are known apart from its header.
    uint8_t* pTop = s_pTop != nullptr && s_pTop >= pLow ? s_pTop : nullptr;
    if (pTop != nullptr && pTop + s_unTopSize > pLimit) {
        s_pTop = nullptr;  // lost: HeapFree ignores it, as it lies beyond the end
        if (pLimit > pTop)
            pLimit = pTop;
        pTop = nullptr;
    }
    if (pTop == nullptr) {
        s_pEnd = FreeRun(pLow, pLimit);
        return;
    }
    // The gap below the top block was made of whole blocks: empty, or
    // large enough for one.
    FreeRun(pLow, pTop);
    SetHeader(pTop, s_unTopSize, 1);
    s_pEnd = FreeRun(pTop + s_unTopSize, pLimit);
}
