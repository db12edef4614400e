// The free store: one arena of at most 64 KiB split into blocks, each led by
// a 16-bit word holding its size in bytes (even, header included) and, in
// bit 0, whether it is in use. Allocation is first fit; adjacent free blocks
// are merged when free releases a block and while allocation walks the
// arena, so freed space comes back whole.
#ifndef PLATFORM_DOS_HEAP_ARENA_H
#define PLATFORM_DOS_HEAP_ARENA_H

#include <stddef.h>
#include <stdint.h>

// Makes the bytes from pStart up to pEnd one free block; a previous arena is
// forgotten. pEnd - pStart must be below 64 KiB.
void HeapInit(uint8_t* pStart, uint8_t* pEnd);
// A block of at least nSize bytes, 2-aligned, or null when none is free.
void* HeapAlloc(size_t nSize);
// Releases a block from HeapAlloc; null is ignored.
void HeapFree(void* pBlock);

#endif
