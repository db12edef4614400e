// Reads from memory outside the data segment (the PSP and the environment)
// through FS, which the compiled code never uses.
#ifndef PLATFORM_DOS_FAR_MEMORY_H
#define PLATFORM_DOS_FAR_MEMORY_H

#include <stdint.h>

namespace dos {

inline uint8_t PeekByte(uint16_t unSegment, uint16_t unOffset)
{
    uint8_t b;
    __asm__ volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(b) : "r"(unSegment), "b"(unOffset) : "memory");
    return b;
}

inline uint16_t PeekWord(uint16_t unSegment, uint16_t unOffset)
{
    return static_cast<uint16_t>(PeekByte(unSegment, unOffset) | PeekByte(unSegment, unOffset + 1) << 8);
}

inline uint16_t DataSegment()
{
    uint16_t unDs;
    __asm__("movw %%ds, %0" : "=r"(unDs));
    return unDs;
}

}  // namespace dos

#endif
