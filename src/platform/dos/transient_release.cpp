// plat::releasetransient: the memory of the transient code (the end of the
// code, program_layout.ld) goes to the data segment, which moves down over
// it. What the data segment holds moves with it up to the end of the
// heap's small blocks; above them only the top block (the transfer buffer)
// may be in use, and it need not keep its bytes, so the heap's headers
// there are rebuilt instead. The memory block keeps its size: the memory
// it holds beyond the moved segment goes at the next cut (LendHeapTop).
// Nothing that DOS keeps points into the data segment across the move: the
// disk transfer area is set before each search and the exec's parameters
// are built for each command.
#include "platform/dos/crc_table.h"
#include "platform/dos/heap_arena.h"
#include "platform/platform.h"

extern "C" {
// From the linker script: its address is the transient code's paragraph count.
extern uint8_t __transient_paras[];
void MoveDataSegment(uint16_t unParas, uint16_t unWords);
}

namespace {

bool s_bReleased;

}  // namespace

namespace plat {

void releasetransient()
{
    uint16_t unParas = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__transient_paras));
    if (s_bReleased || unParas == 0)
        return;
    s_bReleased = true;
    // The CRC table is a high block: it would make the copy reach up to the
    // transfer buffer. The next CRC builds it again.
    ReleaseCrcTable();
    uint8_t* pLow = HeapLowTop();
    MoveDataSegment(unParas, static_cast<uint16_t>((reinterpret_cast<uintptr_t>(pLow) + 1) / 2));
    HeapTakeBack(pLow, HeapEnd());
}

}  // namespace plat
