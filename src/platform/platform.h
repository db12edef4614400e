// Services the installer takes from its platform: files, the current drive,
// the command interpreter, the console and the free store. The core calls
// nothing else; each backend folder (host, dos) implements these names.
// Only freestanding headers may be included here.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace plat {

// Modes for open(); all are binary, bytes pass unchanged.
enum {
    OPEN_READ = 0,    // read-only; fails on a missing file
    OPEN_CREATE = 1,  // write-only; creates an ordinary file or empties it
    OPEN_APPEND = 2,  // write-only; every write lands at the end; fails on a missing file
                      // (on the host also on a link: it is never written through)
    OPEN_CREATE_NEW = 3, // write-only; creates a new ordinary file; fails when anything
                         // exists under the name (on the host also a link, dangling or
                         // not: a link is never followed)
    OPEN_UPDATE = 4      // read and write at the file position; the file is kept as it is;
                         // fails on a missing file (on the host also on a link)
};

enum { END_OF_INPUT = -1 };

// Opens szPath; returns a handle (0 or more) or -1. Only ordinary files open:
// a directory or a device (host: a FIFO, /dev/zero; DOS: CON, NUL, a driver's
// name) fails at once, without waiting.
int open(const char* szPath, int nMode);
// Reads up to unCount bytes; returns the count read, 0 at the end, -1 on failure.
int read(int nHandle, void* pBuf, uint16_t unCount);
// Writes unCount bytes; returns the count written (short on a full disk) or -1.
int write(int nHandle, const void* pBuf, uint16_t unCount);
// Closes a handle; 0, or -1 (also for the handle -1, with no other effect).
int close(int nHandle);
// Size of the open file in bytes, or -1; FILE_TOO_LONG for a file longer than
// 2,147,483,647 bytes, the most a signed 32-bit DOS length holds. The file
// position stays where it was.
enum { FILE_TOO_LONG = -2 };
int32_t filelength(int nHandle);
// Moves the file position of nHandle to ulOffset bytes from the start of the
// file; 0, or -1. An offset past the end is not refused: a read there
// delivers nothing.
int seek(int nHandle, uint32_t ulOffset);
// Deletes the file szPath; 0, or -1.
int remove(const char* szPath);
// Gives the file szFrom the name szTo in the same directory, replacing the
// file under szTo. Host: rename(), which replaces the entry itself (a link
// under szTo is replaced, not followed; a directory there is not). DOS: szTo
// is deleted first (its rename does not replace), so after a failure szTo
// may be gone; a missing szFrom fails before anything is deleted. 0, or -1.
int rename(const char* szFrom, const char* szTo);

// 1 when anything exists under szPath (file, directory, link, dangling link;
// names are matched as open matches them), 0 when nothing does, -1 when it
// cannot be told (the path's directory cannot be read, say).
int exists(const char* szPath);
// Looks once into the existing directory szDir (ending in a separator, as
// fullpath gives it) for nCount bare names, the first at pNames and each
// further one nStride bytes behind it. Returns the index of the first name
// under which anything exists there (matched as exists() matches), nCount
// when none does, -1 when the directory cannot be read. Costs one reading of
// the directory however many names are asked for.
// When szFound is not null, the entry found is spelt there as the directory
// holds it (nFoundSize bytes; 13 hold any spelling of a bare DOS name; ""
// when none is found or the spelling does not fit).
int findexisting(const char* szDir, const char* pNames, uint16_t nCount, size_t nStride, char* szFound,
                 size_t nFoundSize);
// Creates the directory szPath, whose parent must exist; 0, or -1.
int mkdir(const char* szPath);
// Removes the empty directory szPath; 0, or -1.
int rmdir(const char* szPath);
// Held directories: the clean-up removes what the run made through the
// directory itself, taken once, so that a command that renames it or puts a
// link under its old path cannot send the removal somewhere else.
// Results of removein() and rmdirin() besides 0 (removed) and -1 (it stays:
// a read-only or missing medium, a failing drive).
enum {
    REMOVE_NOTHING_THERE = 1,  // nothing is under the name (or a link stands in the way)
    REMOVE_NOT_EMPTY = 2       // rmdirin: the directory holds entries and stays
};
// Takes hold of the existing directory szDir (a final separator is allowed;
// "" is the current directory); a handle (0 or more), or -1. The host keeps
// it open. DOS has no links and the installer's held paths are absolute or
// removed before any command runs, so it holds nothing and gives 0.
int holddir(const char* szDir);
// Lets a held directory go; -1 does nothing.
void releasedir(int nDir);
// Remove an entry of the held directory nDir. szPath names it: the path the
// directory was held by (or its absolute form) followed by szBelow, which
// points into szPath, bare names joined by '\' or '/' ("." and empty ones
// skipped). The host removes szBelow relative to the held directory, each
// level below it reached without following a link; DOS removes szPath.
// With nDir -1 (nothing held) szPath is removed as remove and rmdir name it.
// Neither uses the free store.
// removein: the file (a link under the name is removed itself, never
// followed); 0, REMOVE_NOTHING_THERE or -1.
int removein(int nDir, const char* szPath, const char* szBelow);
// rmdirin: the empty directory; 0, REMOVE_NOTHING_THERE, REMOVE_NOT_EMPTY or -1.
int rmdirin(int nDir, const char* szPath, const char* szBelow);
// Writes the absolute form of the existing directory szDir ("" is the current
// directory; a final separator is allowed) into szOut, which holds nSize
// bytes, ending in a separator. 0, or -1 when szDir is no directory or the
// result does not fit.
int fullpath(const char* szDir, char* szOut, size_t nSize);
// Free bytes for new files on the drive (host: file system) that holds the
// existing directory szDir, and its allocation unit in bytes; either figure
// is capped at 0xFFFFFFFF. 0, or -1.
int diskfree(const char* szDir, uint32_t* pulFree, uint32_t* pulCluster);

// How many more entries the existing directory szDir (absolute, as fullpath
// gives it) can take when their number is fixed, as in the root directory
// of a FAT12 or FAT16 drive; DIRECTORY_GROWS for a directory that grows as
// entries are added, or when it cannot be told.
enum { DIRECTORY_GROWS = -1 };
int32_t freeentries(const char* szDir);

// Results of drivestate().
enum {
    DRIVE_READY = 0,      // the drive exists and its disk can be read
    DRIVE_MISSING = 1,    // there is no such drive
    DRIVE_NOT_READY = 2,  // the drive exists but holds no disk that can be read
    DRIVE_NO_LETTERS = 3  // the platform has no drives: "X:" is a name like any other (host)
};
// The state of the drive with the letter chLetter (A to Z, a to z).
int drivestate(char chLetter);

// Text-mode reading of a whole file: CR bytes are dropped and a Ctrl-Z byte
// ends the input. A byte that no text holds ends it too, and textfault then
// says which. One implementation (platform/common) over open and read.
struct TEXTFILE;
enum {
    TEXT_OPENED = 0,
    TEXT_NO_FILE = 1,   // szPath does not open for reading
    TEXT_NO_MEMORY = 2  // it opens, but the stream cannot be taken from the free store
};
// Results of textfault().
enum {
    TEXT_CLEAN = 0,        // the input has not ended, or ended at the file's end or a Ctrl-Z
    TEXT_NUL_BYTE = 1,     // it ended at a NUL byte
    TEXT_BARE_CR = 2,      // it ended at a CR (or run of CRs) followed by neither LF nor the end
    TEXT_READ_FAILED = 3   // a read of the file failed
};
// Opens szPath for reading as text; *ppFile is the stream for TEXT_OPENED
// and null otherwise (nothing is left open then).
int textopen(const char* szPath, TEXTFILE** ppFile);
// Stores at most n - 1 characters, stops after an LF (kept), adds a NUL;
// null when the input ends before any character.
char* fgets(char* szBuf, int n, TEXTFILE* pFile);
// Why the input of pFile ended early: one of TEXT_CLEAN, TEXT_NUL_BYTE,
// TEXT_BARE_CR, TEXT_READ_FAILED. A fault is set once fgets has met it, so
// the characters fgets delivered with it are the text in front of it.
int textfault(const TEXTFILE* pFile);
int fclose(TEXTFILE* pFile);

// The current drive: 0 for A, 1 for B, 2 for C.
int getdisk();
// Makes drive nDrive (0 = A) the current drive; nothing happens when there
// is no such drive. The host has drive C alone.
void setdisk(int nDrive);

// Room for the longest current directory with its drive, "X:\", and NUL.
enum { CURDIR_SIZE = 67 };
// Writes the current directory of drive nDrive (0 = A) into szOut, which
// holds CURDIR_SIZE bytes, as an absolute path with its drive ("C:\" at the
// root, else "C:\SETUP\SUB"), the form chdir takes. 0, or -1 with szOut
// "" when there is no such drive. The host has no drive whose directory a
// command could change (a command is a child process): always -1.
int getcurdir(int nDrive, char* szOut);
// Makes szDir, a path as getcurdir writes it, the current directory of its
// drive; the current drive stays. 0, or -1 (no such directory). Host: -1,
// as getcurdir gives no directory to set back.
int chdir(const char* szDir);

// Results of system().
enum {
    SYSTEM_RAN = 0,           // the interpreter ran; what the command did is not looked at
    SYSTEM_BROKEN = 1,        // it ran and was ended by a break (host: SIGINT)
    SYSTEM_MEMORY_LOST = 2,   // it ran, but the program's memory could not be taken back
                              // afterwards: the block from bufalloc is gone and must never
                              // be touched again (DOS only)
    SYSTEM_NO_COMSPEC = -1,   // COMSPEC is not set (or is empty)
    SYSTEM_NOT_FOUND = -2,    // the file COMSPEC names does not exist
    SYSTEM_NOT_RUNNABLE = -3, // it exists but cannot be run (no permission, not a program)
    SYSTEM_NO_MEMORY = -4,    // not enough memory to start it
    SYSTEM_FAILED = -5        // it could not be started for another reason
};

// Runs szLine through the command interpreter named by COMSPEC and waits for
// it; one of SYSTEM_*. An empty line starts the interpreter with no command
// (interactive). Pending output is written out first. While the command runs
// the program itself ignores the keyboard's breaks (host: SIGINT, SIGQUIT).
// The contents of the block from bufalloc are not kept across the call (DOS
// lends its memory to the command).
int system(const char* szLine);
// The value of COMSPEC, or null when it is not set.
const char* getcomspec();

// From now on a break (host: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE; DOS:
// Ctrl-C and Ctrl-Break) calls pfnOnBreak, at whatever point the program is. It runs
// with the break's default action blocked, touches no free store and must
// end the program with exit(). Null restores the default action (host:
// SIGPIPE stays ignored then, so a write into a closed pipe just fails).
void onbreak(void (*pfnOnBreak)());
// Holds breaks back until the matching letbreaks(); pairs nest. A break
// that comes meanwhile arrives when the outermost pair ends, or is lost when
// the program ends first. The handler of onbreak runs with breaks held.
void holdbreaks();
void letbreaks();
// Lets a pending break arrive: DOS looks for one only on character I/O
// unless BREAK is ON, so the DOS backend asks (int 21h 0Bh); on the host
// signals arrive by themselves and this does nothing.
void pollbreak();
// Ends the program with nStatus, restoring first what the program changed
// in its environment (DOS: the interrupt vectors it took). Never returns.
[[noreturn]] void exit(int nStatus);

// Formatted output to standard output (printf) and standard error (eprintf).
// Conversions: %s (null prints "(null)"; a byte below 20h or 7Fh in it prints
// as <HH>, its value in two upper-case hex digits), %c, %d, %u, %ld, %lu, %%.
// Both return the number of characters, or -1 when the text could not be
// written whole (a closed pipe, a full disk).
int printf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
int eprintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// The next byte of standard input (0..255), END_OF_INPUT at its end.
// Console input is line-buffered: the first call waits for Enter.
int getchar();

// The free store; malloc returns null when it is exhausted. malloc(0)
// gives a block of its own like any other size (an empty table is a valid
// block, freed as usual).
void* malloc(size_t nSize);
void free(void* pBlock);
// A block of nSize bytes for the transfer buffer, placed where reads and
// writes through it go fastest (host: at the start of a page) or where it
// can be lent to a command (DOS: the top of the free store; see system). It
// is taken once and never released. Null when there is no room.
void* bufalloc(size_t nSize);

// Continues the CRC-32 of the zip format (reflected polynomial EDB88320h)
// ulCrc over unCount bytes at p: start with 0; the result of a chain of
// calls is the CRC of all the bytes, as zlib's crc32() computes it.
uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount);

// Whether this build compresses (deflate below does its work); the DOS
// build does not.
bool cancompress();
// Results of deflate().
enum {
    DEFLATE_DONE = 0,          // the stream was appended to nTarget
    DEFLATE_NOT_SMALLER = 1,   // it would not be shorter than the bytes: nothing was written
    DEFLATE_READ_FAILED = 2,   // a read failed or ended before ulSize bytes
    DEFLATE_WRITE_FAILED = 3,  // a write failed or fell short
    DEFLATE_NO_MEMORY = 4,     // the compressor's buffers cannot be taken
    DEFLATE_UNAVAILABLE = 5    // this build cannot compress
};
// Compresses the next ulSize bytes of nSource into one raw deflate stream
// (32 KiB window), the same bytes for the same input every time, and writes
// it to nTarget when it is shorter than ulSize: DEFLATE_DONE, *pulStored its
// length and *pulCrc the CRC-32 (as crc32) of the bytes read. For any other
// result nothing was written to nTarget and the position of nSource is
// unknown. Buffers come from the host's own memory and are released.
int deflate(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored);

// String and memory functions, the same on every platform.
size_t strlen(const char* sz);
char* strcpy(char* szDst, const char* szSrc);
char* strcat(char* szDst, const char* szSrc);
int strcmp(const char* sz1, const char* sz2);
char* strchr(const char* sz, int c);
char* strstr(const char* szHay, const char* szNeedle);
// c as A to Z when it is a to z; every other byte stays.
char upcase(char c);
// Whether c is one of the letters A to Z or a to z.
bool isletter(char c);
// a to z become A to Z in place; every other byte stays. Returns sz.
char* strupr(char* sz);
void* memcpy(void* pDst, const void* pSrc, size_t n);
void* memset(void* pDst, int c, size_t n);
int memcmp(const void* p1, const void* p2, size_t n);

}  // namespace plat

#endif
