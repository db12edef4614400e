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

enum { ERROR_FILE_NOT_FOUND = 2, ERROR_PATH_NOT_FOUND = 3, ERROR_INVALID_DRIVE = 15 };

// The one place where a DOS lookup becomes an existence answer: 1 when DOS
// found the name, 0 when it reports the file, the path or the drive
// missing, -1 for any other failure (a drive that fails to read, say).
inline int FoundResult(int32_t lRaw)
{
    if (lRaw >= 0)
        return 1;
    if (lRaw == -ERROR_FILE_NOT_FOUND || lRaw == -ERROR_PATH_NOT_FOUND || lRaw == -ERROR_INVALID_DRIVE)
        return 0;
    return -1;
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

// 5Bh create new: CX = attributes (0 = ordinary), DS:DX = path -> AX = handle.
// Fails (error 50h) when anything exists under the name.
inline int32_t CreateNewFile(const char* szPath)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x5B00)), "c"(0), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 4300h get attributes: DS:DX = path -> CX = attributes (10h: a directory)
inline int32_t GetAttributes(const char* szPath)
{
    uint16_t unAx;
    uint16_t unCx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %2"
                     : "=a"(unAx), "=c"(unCx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4300)), "d"(szPath)
                     : "memory", "cc");
    return bCarry ? -static_cast<int32_t>(unAx) : static_cast<int32_t>(unCx);
}

// 39h make directory: DS:DX = path
inline int32_t MakeDirectory(const char* szPath)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3900)), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 3Ah remove directory: DS:DX = path
inline int32_t RemoveDirectory(const char* szPath)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x3A00)), "d"(szPath)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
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

enum { ERROR_NO_MORE_FILES = 18 };

// 1Ah set disk transfer area: DS:DX = the area
inline void SetTransferArea(FINDDATA* pFind)
{
    uint16_t unAx;
    __asm__ volatile("int $0x21" : "=a"(unAx) : "a"(static_cast<uint16_t>(0x1A00)), "d"(pFind) : "memory", "cc");
}

// 4Eh find first: CX = attributes also wanted, DS:DX = pattern -> the first
// entry in the transfer area. Fails with 2 or 18 when nothing matches.
inline int32_t FindFirst(const char* szPattern, uint16_t unAttributes)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4E00)), "c"(unAttributes), "d"(szPattern)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

// 4Fh find next: the search of the transfer area goes on; 18 at its end.
inline int32_t FindNext()
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4F00))
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
}

enum { CANONICAL_SIZE = 128 };

// 60h canonical name: DS:SI = path, ES:DI = CANONICAL_SIZE bytes -> the
// absolute, upper-case form of the path ("C:\SETUP", a root as "C:\"); the
// path need not exist, its drive must.
inline int32_t CanonicalName(const char* szPath, char* achOut)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x6000)), "S"(szPath), "D"(achOut)
                     : "memory", "cc");
    return FromCarry(unAx, bCarry);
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
// DX = clusters. There is no carry: an invalid drive gives -15 here.
inline int32_t DiskSpace(uint8_t bDrive, DISKSPACE* pSpace)
{
    uint16_t unAx;
    __asm__ volatile("int $0x21"
                     : "=a"(unAx), "=b"(pSpace->unFreeClusters), "=c"(pSpace->unBytesPerSector),
                       "=d"(pSpace->unClusters)
                     : "a"(static_cast<uint16_t>(0x3600)), "d"(static_cast<uint16_t>(bDrive))
                     : "memory", "cc");
    pSpace->unSectorsPerCluster = unAx;
    return unAx == 0xFFFF ? -ERROR_INVALID_DRIVE : 0;
}

enum { ENDED_BY_BREAK = 1 };

// 4Dh return code of the last child: AL = its exit status, AH = how it
// ended (0 normally, 1 by Ctrl-C, 2 by a critical error, 3 resident).
// DOS hands it out once.
inline int32_t ChildReturnCode()
{
    uint16_t unAx;
    __asm__ volatile("int $0x21" : "=a"(unAx) : "a"(static_cast<uint16_t>(0x4D00)) : "memory", "cc");
    return unAx;
}

// 0Bh input status -> AL = FFh when a character waits. DOS looks for a
// pending Ctrl-C here and, finding one, calls int 23h.
inline void InputStatus()
{
    uint16_t unAx;
    __asm__ volatile("int $0x21" : "=a"(unAx) : "a"(static_cast<uint16_t>(0x0B00)) : "memory", "cc");
}

// 35h get interrupt vector: AL = number -> ES:BX, returned as ES << 16 | BX
inline uint32_t GetVector(uint8_t bNumber)
{
    uint16_t unBx;
    uint16_t unEs;
    __asm__ volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                     : "=b"(unBx), "=r"(unEs)
                     : "a"(static_cast<uint16_t>(0x3500 | bNumber))
                     : "memory", "cc");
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

// 19h current drive -> AL = drive (0 = A)
inline int32_t CurrentDrive()
{
    uint16_t unAx;
    __asm__ volatile("int $0x21" : "=a"(unAx) : "a"(static_cast<uint16_t>(0x1900)) : "memory", "cc");
    return unAx & 0xFF;
}

// 4Ah resize memory block: ES = block segment, BX = new size in paragraphs;
// on failure BX = the largest size the block can have, stored in
// *punLargest when it is given.
inline int32_t ResizeBlock(uint16_t unSegment, uint16_t unParas, uint16_t* punLargest = nullptr)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("pushw %%es\n\tmovw %w4, %%es\n\tint $0x21\n\tsetc %1\n\tpopw %%es"
                     : "=a"(unAx), "=qm"(bCarry), "+b"(unParas)
                     : "a"(static_cast<uint16_t>(0x4A00)), "r"(unSegment)
                     : "memory", "cc");
    if (bCarry && punLargest != nullptr)
        *punLargest = unParas;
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
