#include "platform/dos/heap_arena.h"

namespace {

enum { HEADER_SIZE = 2, USED = 1, MIN_SPLIT = 4 };

uint8_t* s_pStart;
uint8_t* s_pEnd;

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

}  // namespace

void HeapInit(uint8_t* pStart, uint8_t* pEnd)
{
    s_pStart = pStart + (reinterpret_cast<uintptr_t>(pStart) & 1);
    s_pEnd = pEnd - (reinterpret_cast<uintptr_t>(pEnd) & 1);
    if (s_pEnd - s_pStart < MIN_SPLIT) {
        s_pEnd = s_pStart;
        return;
    }
    SetHeader(s_pStart, static_cast<uint16_t>(s_pEnd - s_pStart), 0);
}

void* HeapAlloc(size_t nSize)
{
    if (nSize > 0xFFF0u)
        return nullptr;
    uint16_t unNeed = static_cast<uint16_t>((nSize + HEADER_SIZE + 1) & ~1u);
    if (unNeed < MIN_SPLIT)
        unNeed = MIN_SPLIT;
    for (uint8_t* p = s_pStart; p < s_pEnd; p += SizeAt(p)) {
        if (IsUsed(p))
            continue;
        MergeFollowing(p);
        uint16_t unSize = SizeAt(p);
        if (unSize < unNeed)
            continue;
        if (unSize - unNeed >= MIN_SPLIT) {
            SetHeader(p + unNeed, static_cast<uint16_t>(unSize - unNeed), 0);
            unSize = unNeed;
        }
        SetHeader(p, unSize, 1);
        return p + HEADER_SIZE;
    }
    return nullptr;
}

void HeapFree(void* pBlock)
{
    if (pBlock == nullptr)
        return;
    uint8_t* p = static_cast<uint8_t*>(pBlock) - HEADER_SIZE;
    SetHeader(p, SizeAt(p), 0);
    MergeFollowing(p);
}
