// The top of the program's memory block, lent to a command while it runs:
// before the exec the block is cut a little above the last small heap
// block, so that the transfer buffer at the top of the heap goes to the
// command, and afterwards it is grown back.
#ifndef PLATFORM_DOS_LENT_MEMORY_H
#define PLATFORM_DOS_LENT_MEMORY_H

#include <stdint.h>

// Room kept above the small blocks while a command runs, so that small
// blocks can still be had if the rest does not come back.
enum { LENT_RESERVE = 2048 };

// Cuts the memory block LENT_RESERVE bytes behind HeapLowTop() (at most at
// the heap's end); stores the cut in *ppCut. 0, or minus the DOS error.
int32_t LendHeapTop(uint8_t** ppCut);
// Grows the block back up to the end of the heap. 0; or -1 when DOS cannot
// (something stayed resident behind the block): the block then keeps what
// it can get, at least up to pCut, and the heap gives up the rest for good,
// the large block with it.
int TakeHeapTopBack(uint8_t* pCut);

#endif
