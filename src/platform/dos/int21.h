// The DOS services used by this backend, one int 21h function per wrapper.
// Convention of every wrapper: registers in as DOS documents them, int 21h,
// then AX (or DX:AX) back when the carry flag is clear, or minus the DOS
// error code in AX when it is set. Only DosResult turns that into the
// platform's results. Pointers are offsets in DS (= ES = SS); the compiled
// code keeps the upper halves of the 32-bit registers zero.
#ifndef PLATFORM_DOS_INT21_H
#define PLATFORM_DOS_INT21_H

#include <stdint.h>

namespace dos {

enum { HANDLE_STDIN = 0, HANDLE_STDOUT = 1, HANDLE_STDERR = 2 };
enum { ACCESS_READ = 0, ACCESS_WRITE = 1 };
enum { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// The one place where a DOS failure becomes a platform result: any DOS
// error code is -1, any success is the value DOS returned.
inline int32_t DosResult(int32_t lRaw)
{
    return lRaw < 0 ? -1 : lRaw;
}

inline int32_t FromCarry(uint16_t unAx, uint8_t bCarry)
{
    return bCarry ? -static_cast<int32_t>(unAx) : static_cast<int32_t>(unAx);
}

// 3Ch create or truncate: CX = attributes (0 = ordinary), DS:DX = path -> AX = handle
inline int32_t CreateFile(const char* szPath)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3C00)), "c"(0), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 3Dh open: AL = access mode, DS:DX = path -> AX = handle
inline int32_t OpenFile(const char* szPath, uint8_t bAccess)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3D00 | bAccess)), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 3Eh close: BX = handle
inline int32_t CloseFile(uint16_t unHandle)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3E00)), "b"(unHandle)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 3Fh read: BX = handle, CX = count, DS:DX = buffer -> AX = bytes read
inline int32_t ReadFile(uint16_t unHandle, void* pBuf, uint16_t unCount)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3F00)), "b"(unHandle), "c"(unCount), "d"(pBuf)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 40h write: BX = handle, CX = count, DS:DX = data -> AX = bytes written.
// A count of 0 truncates the file at its position; callers never pass 0.
inline int32_t WriteFile(uint16_t unHandle, const void* pData, uint16_t unCount)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4000)), "b"(unHandle), "c"(unCount), "d"(pData)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 41h delete: DS:DX = path
inline int32_t DeleteFile(const char* szPath)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4100)), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 42h seek: AL = origin, BX = handle, CX:DX = offset -> DX:AX = new position
// in *pulPos; false (and *pulPos untouched) when DOS refuses. The position
// is unsigned: a FAT32 file may pass 2 GiB.
inline bool SeekFileTo(uint16_t unHandle, uint8_t bOrigin, uint32_t ulOffset, uint32_t* pulPos)
{
    uint16_t unAx;
    uint16_t unDx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %2"
                     : "=a"(unAx), "=d"(unDx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4200 | bOrigin)), "b"(unHandle),
                       "c"(static_cast<uint16_t>(ulOffset >> 16)), "d"(static_cast<uint16_t>(ulOffset))
                     : "memory", "cc");
    if (bCarry)
        return false;
    *pulPos = (static_cast<uint32_t>(unDx) << 16) | unAx;
    return true;
}

// 4400h device information: BX = handle -> DX = information word
// (bit 7: a device; for a device, bit 2: the NUL device)
inline int32_t DeviceInfo(uint16_t unHandle)
{
    uint16_t unAx;
    uint16_t unDx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %2"
                     : "=a"(unAx), "=d"(unDx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4400)), "b"(unHandle)
                     : "memory", "cc");
    return bCarry ? -static_cast<int32_t>(unAx) : static_cast<int32_t>(unDx);
}

// 19h current drive -> AL = drive (0 = A)
inline int32_t CurrentDrive()
{
    uint16_t unAx;
    __asm__ volatile("int $0x21" : "=a"(unAx) : "a"(static_cast<uint16_t>(0x1900)) : "memory", "cc");
    return unAx & 0xFF;
}

// 4Ah resize memory block: ES = block segment, BX = new size in paragraphs
inline int32_t ResizeBlock(uint16_t unSegment, uint16_t unParas)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("pushw %%es\n\tmovw %w4, %%es\n\tint $0x21\n\tsetc %1\n\tpopw %%es"
                     : "=a"(unAx), "=qm"(bCarry), "+b"(unParas)
                     : "a"(static_cast<uint16_t>(0x4A00)), "r"(unSegment)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 4Ch terminate: AL = exit status
[[noreturn]] inline void Terminate(uint8_t bStatus)
{
    __asm__ volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | bStatus)) : "memory", "cc");
    __builtin_unreachable();
}

// Exec parameter block of function 4B00h.
struct __attribute__((packed)) EXECBLOCK {
    uint16_t unEnvironment;  // 0: the child inherits our environment
    uint16_t unTailOffset;   // command tail: count byte, text, CR
    uint16_t unTailSegment;
    uint16_t unFcb1Offset;
    uint16_t unFcb1Segment;
    uint16_t unFcb2Offset;
    uint16_t unFcb2Segment;
};

}  // namespace dos

// 4B00h exec, in exec.S: DS:DX = program, ES:BX = block -> 0 or minus the
// error. It takes its arguments on the stack, not in registers.
extern "C" __attribute__((regparm(0))) int32_t DosExec(const char* szProgram, dos::EXECBLOCK* pBlock);

#endif
