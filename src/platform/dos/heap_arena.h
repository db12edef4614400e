// The free store: one arena of at most 64 KiB split into blocks, each led by
// a 16-bit word holding its size in bytes (even, header included) and, in
// bit 0, whether it is in use. Adjacent free blocks are merged when free
// releases a block and while allocation walks the arena, so freed space
// comes back whole. Blocks are taken first fit from the bottom, except the
// one top block (the transfer buffer), which is taken from the top, so that
// the top of the arena can be lent to a command while the other blocks stay
// where they are. A high block (the CRC table) is taken from the top of the
// free space below the top block, so that once freed it leaves no hole
// under the bottom blocks taken after it.
#ifndef PLATFORM_DOS_HEAP_ARENA_H
#define PLATFORM_DOS_HEAP_ARENA_H

#include <stddef.h>
#include <stdint.h>

// Makes the bytes from pStart up to pEnd one free block; a previous arena is
// forgotten. pEnd - pStart must be below 64 KiB.
void HeapInit(uint8_t* pStart, uint8_t* pEnd);
// A block of at least nSize bytes from the bottom, 2-aligned, or null when
// none is free.
void* HeapAlloc(size_t nSize);
// The top block: at least nSize bytes, 2-aligned, at the top of the highest
// free block that holds it; null when none does or the top block is in use.
void* HeapAllocTop(size_t nSize);
// A high block: at least nSize bytes, 2-aligned, at the top of the highest
// free block that holds it; null when none does. Unlike the top block it
// counts for HeapLowTop while in use.
void* HeapAllocHigh(size_t nSize);
// Releases a block from HeapAlloc, HeapAllocHigh or HeapAllocTop; null,
// and a block that HeapTakeBack gave up, are ignored (that memory is not
// written).
void HeapFree(void* pBlock);
// The end of the highest block in use other than the top block (the start
// of the arena when there is none): everything above it is free or the top
// block.
uint8_t* HeapLowTop();
// The end of the arena: pEnd of HeapInit, or where HeapTakeBack ended it.
uint8_t* HeapEnd();
// After the memory above pLow (HeapLowTop() before it was lent out) was
// someone else's and came back up to pKept (HeapEnd() when it all came
// back): rebuilds the block headers above pLow, which may have been
// overwritten, from what the arena keeps apart from them, without reading
// them. The arena then ends at pKept (made even, at most its old end); the
// top block is lost when it lies above pLow and does not end below pKept.
// Nothing may have been allocated or freed since HeapLowTop().
void HeapTakeBack(uint8_t* pLow, uint8_t* pKept);

#endif
