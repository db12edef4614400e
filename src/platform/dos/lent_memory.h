// The top of the program's memory block, lent to a command while it runs:
// before the exec the block is cut a little above the last small heap
// block, so that the transfer buffer at the top of the heap goes to the
// command, and afterwards it is grown back.
#ifndef PLATFORM_DOS_LENT_MEMORY_H
#define PLATFORM_DOS_LENT_MEMORY_H

#include <stdint.h>

// Room kept above the small blocks while a command runs, so that small
// blocks can still be had if the rest does not come back. None is needed:
// no step between two commands takes a block (the runner reads its texts
// from the run's tables and builds its paths in the run's path buffer).
enum { LENT_RESERVE = 0 };

// What was lent: the top of the small blocks (HeapLowTop) and where the
// block was cut.
struct LENTTOP {
    uint8_t* pLow;
    uint8_t* pCut;
};

// Releases the CRC table (crc_table.h), then cuts the memory block
// LENT_RESERVE bytes behind HeapLowTop() (at most at the heap's end) and
// fills *pLent. 0, or minus the DOS error.
int32_t LendHeapTop(LENTTOP* pLent);
// Grows the block back up to the end of the heap and rebuilds the heap's
// headers in the memory that was lent. 0; or -1 when DOS cannot (something
// stayed resident behind the block): the block then keeps what it can get,
// at least up to the cut, and the heap gives up the rest for good, the
// top block (the transfer buffer) with it.
int TakeHeapTopBack(const LENTTOP* pLent);

#endif
