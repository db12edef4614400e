// The int 21h services that set the current drive and the drives' current
// directories back, in int21.h's convention: registers in as DOS documents
// them, int 21h, AX back or minus the DOS error code when the carry flag is
// set. Pointers are offsets in DS.
#ifndef PLATFORM_DOS_DRIVE_SERVICES_H
#define PLATFORM_DOS_DRIVE_SERVICES_H

#include <stdint.h>

#include "platform/dos/int21.h"

namespace dos {

enum { CURRENT_DIR_SIZE = 64 };  // what function 47h writes at most, with its NUL

// 0Eh select disk: DL = drive (0 = A) -> AL = the number of drive letters.
// There is no carry: whether the drive became current shows in function 19h.
inline void SelectDrive(uint8_t bDrive)
{
    uint16_t unAx;
    __asm__ volatile("int $0x21"
                     : "=a"(unAx)
                     : "a"(static_cast<uint16_t>(0x0E00)), "d"(static_cast<uint16_t>(bDrive))
                     : "memory", "cc");
}

// 47h current directory: DL = drive (0 = current, 1 = A), DS:SI =
// CURRENT_DIR_SIZE bytes -> the path below the root, without the drive and
// the first separator ("" at the root, "SETUP\SUB")
inline int32_t GetCurrentDirectory(uint8_t bDrive, char* achOut)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4700)), "d"(static_cast<uint16_t>(bDrive)), "S"(achOut)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 3Bh change directory: DS:DX = path; the current directory of the drive
// the path names changes, the current drive stays
inline int32_t ChangeCurrentDirectory(const char* szPath)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3B00)), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

}  // namespace dos

#endif
