// The free store: one arena of at most 64 KiB split into blocks, each led by
// a 16-bit word holding its size in bytes (even, header included) and, in
// bit 0, whether it is in use. Adjacent free blocks are merged when free
// releases a block and while allocation walks the arena, so freed space
// comes back whole. Small blocks are taken first fit from the bottom; a
// large block (HEAP_LARGE_BLOCK bytes or more, the transfer buffer) from the
// top, so that the top of the arena can be lent to a command while the
// small blocks stay where they are.
#ifndef PLATFORM_DOS_HEAP_ARENA_H
#define PLATFORM_DOS_HEAP_ARENA_H

#include <stddef.h>
#include <stdint.h>

enum { HEAP_LARGE_BLOCK = 0x8000 };

// Makes the bytes from pStart up to pEnd one free block; a previous arena is
// forgotten. pEnd - pStart must be below 64 KiB.
void HeapInit(uint8_t* pStart, uint8_t* pEnd);
// A block of at least nSize bytes, 2-aligned, or null when none is free.
// Only one large block can be in use at a time.
void* HeapAlloc(size_t nSize);
// Releases a block from HeapAlloc; null, and a block that HeapTakeBack
// gave up, are ignored (that memory is not written).
void HeapFree(void* pBlock);
// The end of the highest block in use other than the large block (the
// start of the arena when there is none): everything above it is free or
// the large block.
uint8_t* HeapLowTop();
// The end of the arena: pEnd of HeapInit, or where HeapTakeBack ended it.
uint8_t* HeapEnd();
// After the memory above pLow (HeapLowTop() before it was lent out) was
// someone else's and came back up to pKept (HeapEnd() when it all came
// back): rebuilds the block headers above pLow, which may have been
// overwritten, from what the arena keeps apart from them, without reading
// them. The arena then ends at pKept (made even, at most its old end); the
// large block is lost when it lies above pLow and does not end below
// pKept. Nothing may have been allocated or freed since HeapLowTop().
void HeapTakeBack(uint8_t* pLow, uint8_t* pKept);

#endif
