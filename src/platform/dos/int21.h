// The DOS services used by this backend, one int 21h function per wrapper.
// A wrapper loads the registers DOS documents through one of the register
// shapes below and gives back AX (or the register the function answers in)
// when the carry flag is clear, or minus the DOS error code in AX when it is
// set. Those codes are named and read only in error_results.h, which turns
// them into the platform's results. Pointers are offsets in DS (= ES = SS).
#ifndef PLATFORM_DOS_INT21_H
#define PLATFORM_DOS_INT21_H

#include <stdint.h>

#include "platform/dos/error_results.h"

namespace dos {

enum { HANDLE_STDIN = 0, HANDLE_STDOUT = 1, HANDLE_STDERR = 2 };
enum { ACCESS_READ = 0, ACCESS_WRITE = 1, ACCESS_READ_WRITE = 2 };
enum { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// What int 21h hands back: the carry flag (set: AX holds the error code)
// and the registers a function answers in. Every shape takes CX and DX as
// written, whether the function changes them or not.
struct REPLY {
    uint16_t unAx;
    uint16_t unBx;
    uint16_t unCx;
    uint16_t unDx;
    bool bCarry;
};

// The register shapes: int 21h with AX (the function) and the named
// registers loaded. AX is loaded inside the asm: the compiler would load
// the constant with a 32-bit move, six bytes instead of three. Each shape
// builds its REPLY from scalars, which the compiler keeps in registers.
inline REPLY Int21(uint16_t unFunction)
{
    uint16_t unAx;
    uint16_t unCx;
    uint16_t unDx;
    bool bCarry;
    __asm__ volatile("movw %w[fn], %%ax\n\tint $0x21"
                     : "=a"(unAx), "=c"(unCx), "=d"(unDx), "=@ccc"(bCarry)
                     : [fn] "ri"(unFunction)
                     : "memory", "cc");
    return REPLY{unAx, 0, unCx, unDx, bCarry};
}

inline REPLY Int21Bx(uint16_t unFunction, uint16_t unBx)
{
    uint16_t unAx;
    uint16_t unCx;
    uint16_t unDx;
    bool bCarry;
    __asm__ volatile("movw %w[fn], %%ax\n\tint $0x21"
                     : "=a"(unAx), "=c"(unCx), "=d"(unDx), "=@ccc"(bCarry)
                     : [fn] "ri"(unFunction), "b"(unBx)
                     : "memory", "cc");
    return REPLY{unAx, unBx, unCx, unDx, bCarry};
}

inline REPLY Int21Dx(uint16_t unFunction, uint16_t unDx)
{
    uint16_t unAx;
    uint16_t unCx;
    bool bCarry;
    __asm__ volatile("movw %w[fn], %%ax\n\tint $0x21"
                     : "=a"(unAx), "=c"(unCx), "+d"(unDx), "=@ccc"(bCarry)
                     : [fn] "ri"(unFunction)
                     : "memory", "cc");
    return REPLY{unAx, 0, unCx, unDx, bCarry};
}

inline REPLY Int21CxDx(uint16_t unFunction, uint16_t unCx, uint16_t unDx)
{
    uint16_t unAx;
    bool bCarry;
    __asm__ volatile("movw %w[fn], %%ax\n\tint $0x21"
                     : "=a"(unAx), "+c"(unCx), "+d"(unDx), "=@ccc"(bCarry)
                     : [fn] "ri"(unFunction)
                     : "memory", "cc");
    return REPLY{unAx, 0, unCx, unDx, bCarry};
}

// BX comes back too: function 36h answers in it.
inline REPLY Int21BxCxDx(uint16_t unFunction, uint16_t unBx, uint16_t unCx, uint16_t unDx)
{
    uint16_t unAx;
    bool bCarry;
    __asm__ volatile("movw %w[fn], %%ax\n\tint $0x21"
                     : "=a"(unAx), "+b"(unBx), "+c"(unCx), "+d"(unDx), "=@ccc"(bCarry)
                     : [fn] "ri"(unFunction)
                     : "memory", "cc");
    return REPLY{unAx, unBx, unCx, unDx, bCarry};
}

inline REPLY Int21DxSiDi(uint16_t unFunction, uint16_t unDx, uint16_t unSi, uint16_t unDi)
{
    uint16_t unAx;
    uint16_t unCx;
    bool bCarry;
    __asm__ volatile("movw %w[fn], %%ax\n\tint $0x21"
                     : "=a"(unAx), "=c"(unCx), "+d"(unDx), "=@ccc"(bCarry)
                     : [fn] "ri"(unFunction), "S"(unSi), "D"(unDi)
                     : "memory", "cc");
    return REPLY{unAx, 0, unCx, unDx, bCarry};
}

// The offset of p in DS, as a register takes it.
inline uint16_t Offset(const void* p)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// AX, or minus AX when the carry flag is set.
inline int32_t FromCarry(uint16_t unAx, uint8_t bCarry)
{
    return bCarry ? -static_cast<int32_t>(unAx) : static_cast<int32_t>(unAx);
}

// unValue, or minus the error code when the carry flag is set.
inline int32_t ValueOrError(const REPLY& r, uint16_t unValue)
{
    return r.bCarry ? -static_cast<int32_t>(r.unAx) : static_cast<int32_t>(unValue);
}

inline int32_t AxOrError(const REPLY& r)
{
    return ValueOrError(r, r.unAx);
}

// 3Ch create or truncate: CX = attributes (0 = ordinary), DS:DX = path -> AX = handle
inline int32_t CreateFile(const char* szPath)
{
    return AxOrError(Int21CxDx(0x3C00, 0, Offset(szPath)));
}

// 3Dh open: AL = access mode, DS:DX = path -> AX = handle
inline int32_t OpenFile(const char* szPath, uint8_t bAccess)
{
    return AxOrError(Int21Dx(static_cast<uint16_t>(0x3D00 | bAccess), Offset(szPath)));
}

// 3Eh close: BX = handle
inline int32_t CloseFile(uint16_t unHandle)
{
    return AxOrError(Int21Bx(0x3E00, unHandle));
}

// 3Fh read: BX = handle, CX = count, DS:DX = buffer -> AX = bytes read
inline int32_t ReadFile(uint16_t unHandle, void* pBuf, uint16_t unCount)
{
    return AxOrError(Int21BxCxDx(0x3F00, unHandle, unCount, Offset(pBuf)));
}

// 40h write: BX = handle, CX = count, DS:DX = data -> AX = bytes written.
// A count of 0 truncates the file at its position; callers never pass 0.
inline int32_t WriteFile(uint16_t unHandle, const void* pData, uint16_t unCount)
{
    return AxOrError(Int21BxCxDx(0x4000, unHandle, unCount, Offset(pData)));
}

// 41h delete: DS:DX = path
inline int32_t DeleteFile(const char* szPath)
{
    return AxOrError(Int21Dx(0x4100, Offset(szPath)));
}

// 56h rename: DS:DX = old name, ES:DI = new name; fails when the new name is taken
inline int32_t RenameFile(const char* szFrom, const char* szTo)
{
    return AxOrError(Int21DxSiDi(0x5600, Offset(szFrom), 0, Offset(szTo)));
}

// 42h seek: AL = origin, BX = handle, CX:DX = offset -> DX:AX = new position
// in *pulPos; false (and *pulPos untouched) when DOS refuses. The position
// is unsigned: a FAT32 file may pass 2 GiB.
inline bool SeekFileTo(uint16_t unHandle, uint8_t bOrigin, uint32_t ulOffset, uint32_t* pulPos)
{
    REPLY r = Int21BxCxDx(static_cast<uint16_t>(0x4200 | bOrigin), unHandle, static_cast<uint16_t>(ulOffset >> 16),
                          static_cast<uint16_t>(ulOffset));
    if (r.bCarry)
        return false;
    *pulPos = static_cast<uint32_t>(r.unDx) << 16 | r.unAx;
    return true;
}

// 4400h device information: BX = handle -> DX = information word
// (bit 7: a device; for a device, bit 2: the NUL device)
inline int32_t DeviceInfo(uint16_t unHandle)
{
    REPLY r = Int21Bx(0x4400, unHandle);
    return ValueOrError(r, r.unDx);
}

// 5Bh create new: CX = attributes (0 = ordinary), DS:DX = path -> AX = handle.
// Fails (error 50h) when anything exists under the name.
inline int32_t CreateNewFile(const char* szPath)
{
    return AxOrError(Int21CxDx(0x5B00, 0, Offset(szPath)));
}

// 4300h get attributes: DS:DX = path -> CX = attributes (10h: a directory)
inline int32_t GetAttributes(const char* szPath)
{
    REPLY r = Int21Dx(0x4300, Offset(szPath));
    return ValueOrError(r, r.unCx);
}

// 39h make directory: DS:DX = path
inline int32_t MakeDirectory(const char* szPath)
{
    return AxOrError(Int21Dx(0x3900, Offset(szPath)));
}

// 3Ah remove directory: DS:DX = path
inline int32_t RemoveDirectory(const char* szPath)
{
    return AxOrError(Int21Dx(0x3A00, Offset(szPath)));
}

// The disk transfer area that functions 4Eh and 4Fh fill for each entry.
struct __attribute__((packed)) FINDDATA {
    uint8_t abReserved[21];  // DOS's place in the search, kept between calls
    uint8_t bAttributes;
    uint16_t unTime;
    uint16_t unDate;
    uint32_t ulSize;
    char szName[13];         // "NAME.EXT", upper case
};

// 1Ah set disk transfer area: DS:DX = the area
inline void SetTransferArea(FINDDATA* pFind)
{
    Int21Dx(0x1A00, Offset(pFind));
}

// 4Eh find first: CX = attributes also wanted, DS:DX = pattern -> the first
// entry in the transfer area. Fails with 2 or 18 when nothing matches.
inline int32_t FindFirst(const char* szPattern, uint16_t unAttributes)
{
    return AxOrError(Int21CxDx(0x4E00, unAttributes, Offset(szPattern)));
}

// 4Fh find next: the search of the transfer area goes on; 18 at its end.
inline int32_t FindNext()
{
    return AxOrError(Int21(0x4F00));
}

enum { CANONICAL_SIZE = 128 };

// 60h canonical name: DS:SI = path, ES:DI = CANONICAL_SIZE bytes -> the
// absolute, upper-case form of the path ("C:\SETUP", a root as "C:\"); the
// path need not exist, its drive must.
inline int32_t CanonicalName(const char* szPath, char* achOut)
{
    return AxOrError(Int21DxSiDi(0x6000, 0, Offset(szPath), Offset(achOut)));
}

// What function 36h tells about a drive.
struct DISKSPACE {
    uint16_t unSectorsPerCluster;
    uint16_t unFreeClusters;
    uint16_t unBytesPerSector;
    uint16_t unClusters;
};

// 36h free disk space: DL = drive (0 = current, 1 = A) -> AX = sectors per
// cluster (FFFFh: invalid drive), BX = free clusters, CX = bytes per sector,
// DX = clusters. There is no carry: an invalid drive gives -15 here. BX and
// CX go in as 0 only because the shape that reads them back loads them.
inline int32_t DiskSpace(uint8_t bDrive, DISKSPACE* pSpace)
{
    REPLY r = Int21BxCxDx(0x3600, 0, 0, bDrive);
    pSpace->unSectorsPerCluster = r.unAx;
    pSpace->unFreeClusters = r.unBx;
    pSpace->unBytesPerSector = r.unCx;
    pSpace->unClusters = r.unDx;
    return r.unAx == 0xFFFF ? -ERROR_INVALID_DRIVE : 0;
}

enum { ENDED_BY_BREAK = 1 };

// 4Dh return code of the last child: AL = its exit status, AH = how it
// ended (0 normally, 1 by Ctrl-C, 2 by a critical error, 3 resident).
// DOS hands it out once.
inline int32_t ChildReturnCode()
{
    return Int21(0x4D00).unAx;
}

// 0Bh input status -> AL = FFh when a character waits. DOS looks for a
// pending Ctrl-C here and, finding one, calls int 23h.
inline void InputStatus()
{
    Int21(0x0B00);
}

// 19h current drive -> AL = drive (0 = A)
inline int32_t CurrentDrive()
{
    return Int21(0x1900).unAx & 0xFF;
}

// 4Ch terminate: AL = exit status
[[noreturn]] inline void Terminate(uint8_t bStatus)
{
    Int21(static_cast<uint16_t>(0x4C00 | bStatus));
    __builtin_unreachable();
}

// The functions that take or give a segment register have a shape each.

// 35h get interrupt vector: AL = number -> ES:BX, returned as ES << 16 | BX
inline uint32_t GetVector(uint8_t bNumber)
{
    uint16_t unBx;
    uint16_t unEs;
    __asm__ volatile("movw %w[fn], %%ax\n\tpushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                     : "=b"(unBx), "=r"(unEs)
                     : [fn] "ri"(static_cast<uint16_t>(0x3500 | bNumber))
                     : "ax", "memory", "cc");
    return static_cast<uint32_t>(unEs) << 16 | unBx;
}

// 25h set interrupt vector: AL = number, DS:DX = handler (given as
// segment << 16 | offset)
inline void SetVector(uint8_t bNumber, uint32_t ulHandler)
{
    __asm__ volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                     :
                     : "a"(static_cast<uint16_t>(0x2500 | bNumber)), "d"(static_cast<uint16_t>(ulHandler)),
                       "r"(static_cast<uint16_t>(ulHandler >> 16))
                     : "memory", "cc");
}

// 4Ah resize memory block: ES = block segment, BX = new size in paragraphs;
// on failure BX = the largest size the block can have, stored in
// *punLargest when it is given.
inline int32_t ResizeBlock(uint16_t unSegment, uint16_t unParas, uint16_t* punLargest = nullptr)
{
    uint16_t unAx;
    bool bCarry;
    __asm__ volatile("pushw %%es\n\tmovw %w[seg], %%es\n\tmovw $0x4A00, %%ax\n\tint $0x21\n\tpopw %%es"
                     : "=a"(unAx), "=@ccc"(bCarry), "+b"(unParas)
                     : [seg] "r"(unSegment)
                     : "memory", "cc");
    if (bCarry && punLargest != nullptr)
        *punLargest = unParas;
    return FromCarry(unAx, bCarry);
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
