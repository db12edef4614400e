// The int 21h functions of drives: the current drive, a drive's current
// directory, and what a drive is; beside the wrappers of int21.h and in
// their convention.
#ifndef PLATFORM_DOS_DRIVE_CALLS_H
#define PLATFORM_DOS_DRIVE_CALLS_H

#include <stdint.h>

#include "platform/dos/int21.h"

namespace dos {

enum { CURRENT_DIR_SIZE = 64 };  // what function 47h writes at most, with its NUL

// 0Eh select disk: DL = drive (0 = A) -> AL = the number of drive letters.
// There is no carry: whether the drive became current shows in function 19h.
inline void SelectDrive(uint8_t bDrive)
{
    Int21Dx(0x0E00, bDrive);
}

// 47h current directory: DL = drive (0 = current, 1 = A), DS:SI =
// CURRENT_DIR_SIZE bytes -> the path below the root, without the drive and
// the first separator ("" at the root, "SETUP\SUB")
inline int32_t GetCurrentDirectory(uint8_t bDrive, char* achOut)
{
    return AxOrError(Int21DxSiDi(0x4700, bDrive, Offset(achOut), 0));
}

// 3Bh change directory: DS:DX = path; the current directory of the drive
// the path names changes, the current drive stays
inline int32_t ChangeCurrentDirectory(const char* szPath)
{
    return AxOrError(Int21Dx(0x3B00, Offset(szPath)));
}

// 4408h removable media: BL = drive (0 = current, 1 = A) -> AX = 0 for a
// removable medium, 1 for a fixed one. Fails with 15 for a drive that does
// not exist; the driver answers without reading the disk.
inline int32_t RemovableMedia(uint8_t bDrive)
{
    return AxOrError(Int21Bx(0x4408, bDrive));
}

// 32h drive parameter block: DL = drive (0 = current, 1 = A) -> AL = 0 and
// DS:BX = the block, or AL = FFh (an invalid drive, one that fails to read,
// a FAT32 drive on some DOS). Returns the block as segment << 16 | offset,
// 0 on failure. No register shape of int21.h keeps DS, which this call
// changes: it is saved around the call here.
inline uint32_t DriveParameterBlock(uint8_t bDrive)
{
    uint16_t unAx;
    uint16_t unBx;
    uint16_t unSegment;
    __asm__ volatile("pushw %%ds\n\tint $0x21\n\tmovw %%ds, %2\n\tpopw %%ds"
                     : "=a"(unAx), "=b"(unBx), "=r"(unSegment)
                     : "a"(static_cast<uint16_t>(0x3200)), "d"(static_cast<uint16_t>(bDrive))
                     : "memory", "cc");
    return (unAx & 0xFF) != 0 ? 0 : static_cast<uint32_t>(unSegment) << 16 | unBx;
}

// Offsets in a drive parameter block (DOS 2 and later).
enum { DPB_BYTES_PER_SECTOR = 0x02, DPB_ROOT_ENTRIES = 0x09 };

}  // namespace dos

#endif
