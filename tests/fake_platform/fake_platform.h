// A scripted platform backend for unit tests: an in-memory file system with
// drives and a current directory on each, a simulated command interpreter,
// breaks that arrive where a test says, a scripted console and a free store
// whose calls can be made to fail. Linked in place of a real backend; this
// header is the control surface the tests drive it through.
//
// Paths are resolved like DOS paths: a to z ignore case, "/" separates as
// "\" does; "X:" names a drive, a path not starting with "\" (after the
// drive) is relative to that drive's current directory, "." and ".." are
// followed, so ".\X", "X" and "A:\X" (with A: current at its root) are the
// same file. The root of every drive exists; other directories exist once
// declared or made. A file can be created only in an existing directory. A
// link names another path; opening it follows it, except for exclusive
// creation, which fails on any entry. A held directory is tracked by
// identity: MoveDirectory carries it along, as a host descriptor would.
#ifndef FAKE_PLATFORM_FAKE_PLATFORM_H
#define FAKE_PLATFORM_FAKE_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake {

// The backend operations that can be counted and made to fail.
enum Op {
    OP_OPEN,
    OP_READ,
    OP_WRITE,
    OP_CLOSE,
    OP_FILELENGTH,
    OP_REMOVE,
    OP_GETDISK,
    OP_SYSTEM,
    OP_GETCHAR,
    OP_MALLOC,
    OP_SEEK,
    OP_EXISTS,
    OP_FINDEXISTING,
    OP_MKDIR,
    OP_RMDIR,
    OP_FULLPATH,
    OP_POLLBREAK,
    OP_RENAME,
    OP_SETDISK,
    OP_GETCURDIR,
    OP_CHDIR,
    OP_HOLDDIR,
    OP_REMOVEIN,
    OP_RMDIRIN,
    OP_COUNT
};

// Back to the empty state: no files or directories, drive A:, no input,
// no faults, empty logs, counters at 0, no tracked blocks.
void Reset();

// ---- File system ----
// Declares the directory sPrefix, e.g. "C:\SETUP\", and every one above it.
void AddDirectory(const std::string& sPrefix);
// Creates or replaces a file (and declares its directory).
void PutFile(const std::string& sPath, const std::string& sBytes);
// Creates a link at sPath that leads to sTarget (which need not exist: a
// dangling link), and declares its directory.
void PutLink(const std::string& sPath, const std::string& sTarget);
// Deletes a file or link as a command or the user would; false when it was missing.
bool DeleteFile(const std::string& sPath);
// Whether a file (not a link) is under sPath, or a link under it.
bool HasFile(const std::string& sPath);
bool HasLink(const std::string& sPath);
bool HasDirectory(const std::string& sPath);
// Every declared or made directory, as "X:\DIR\", sorted; roots not included.
std::vector<std::string> Directories();
// The file's bytes; an empty string (and a note on stderr) when it is missing.
std::string FileBytes(const std::string& sPath);
// Every file, by the spelling it was first created with.
std::vector<std::string> FileNames();
// A read-only file opens for reading only and cannot be removed.
void SetReadOnly(const std::string& sPath, bool bReadOnly = true);
// Renames the directory sFrom (with everything below it) to sTo, whose
// parent must exist, as a command's MOVE would; a held directory moves with
// it. False when sFrom is no directory or sTo is taken.
bool MoveDirectory(const std::string& sFrom, const std::string& sTo);
// The directories held right now (plat::holddir), as "X:\DIR\", sorted.
std::vector<std::string> HeldDirectories();

// ---- Compression ----
// Whether plat::cancompress says yes (Reset: yes); without, plat::deflate
// gives DEFLATE_UNAVAILABLE, as the DOS build does. plat::deflate is zlib
// at level 9 over the fake files (support::RawDeflate).
void SetCanCompress(bool bCan);

// ---- Faults ----
// The nNth call (1-based, counted from the last Reset) of op fails; with
// bForGood every later call fails as well. A failing malloc returns null,
// every other call -1. Text streams are the shared reader of platform/common
// over this open, read and malloc, so their faults come from these.
void FailCall(Op op, int nNth, bool bForGood = false);
// Every open of sPath fails.
void FailOpen(const std::string& sPath);
// Runs at each open of sPath, in any mode, with the count of its opens so
// far (1 for the first) before the open is decided; the hook may change the
// file (PutFile, DeleteFile) so that this open sees other contents, and
// makes this open fail by returning false.
using OpenHook = std::function<bool(int nOpen)>;
void OnOpen(const std::string& sPath, OpenHook fnHook);
// Decides each read of sPath: given the file position and the count asked
// for, returns the most bytes to deliver, or -1 to make the read fail.
using ReadRule = std::function<int(uint32_t ulPos, uint16_t unCount)>;
void SetReadRule(const std::string& sPath, ReadRule fnRule);
// filelength reports ullLength for sPath (FILE_TOO_LONG past 2,147,483,647)
// whatever its bytes are, as a sparse host file or a large FAT32 file would.
void SetApparentLength(const std::string& sPath, uint64_t ullLength);
// Every read of sPath delivers at most unMax bytes (0: reads deliver nothing).
void CapReads(const std::string& sPath, uint16_t unMax);
// Writes may store ulBytes more bytes in all; past that they fall short.
void SetDiskSpace(uint64_t ulBytes);
// Calls of op since the last Reset.
int CallCount(Op op);
// Readings of the directory sDir by findexisting since the last Reset.
int DirectoryReads(const std::string& sDir);

// ---- Call log of the file operations ----
struct IoCall {
    Op op;
    std::string sPath;  // as the caller spelled it (the handle's path for read/write)
    int nMode;          // open mode; -1 where it does not apply
    long lRequested;    // byte count asked for by read/write, the offset for seek; -1 otherwise
    long lResult;
    long lPos;          // file position where a read or write began; -1 otherwise
};
const std::vector<IoCall>& IoLog();
// For each call of plat::releasetransient since the last Reset, the length
// IoLog had then (releasetransient itself does nothing here).
const std::vector<size_t>& Releases();
// Results of the reads and writes on handles of sPath, in order.
std::vector<long> ReadResults(const std::string& sPath);
std::vector<long> WriteResults(const std::string& sPath);
// Paths passed to open with nMode (or any mode when nMode is -1), in order.
std::vector<std::string> OpenedPaths(int nMode = -1);
// Handles open right now (a text stream holds one, and a block).
int OpenHandles();

// ---- Drives, directories and command interpreter ----
// 0 for A:, 1 for B:, 2 for C:.
void SetDrive(int nDrive);
int Drive();
// The current directory of drive nDrive, as "X:\DIR\" ("X:\" at its root).
std::string CurrentDirectory(int nDrive);
// Makes the existing directory sPath current on its drive, as CD does;
// false when it is no directory. plat::chdir does the same; plat::setdisk
// takes any drive from A: to Z:, and plat::getcurdir gives "X:\" or "X:\DIR".
bool ChangeDirectory(const std::string& sPath);
// Decides the result of each system line (a plat::SYSTEM_* value) before it
// takes effect; a start failure (below 0) leaves the line without effect and
// skips the OnSystem hook. Without a rule every line gives SYSTEM_RAN.
void SetSystemResult(std::function<int(const std::string& sLine)> fnRule);
// Runs after each system line that started has been recorded and has taken
// effect (a line such as "C:" changes the drive, "CD DIR" the current
// directory of its drive), before system returns.
void OnSystem(std::function<void(const std::string& sLine)> fnHook);
const std::vector<std::string>& SystemLines();
// COMSPEC as getcomspec reports it; null unsets it. Reset sets "C:\COMMAND.COM".
void SetComspec(const char* szComspec);

// ---- Breaks and the end of the program ----
// A break arrives just before the nNth call of op (1-based, counted as
// FailCall counts) is carried out: the handler given to onbreak runs, or,
// without one, the program ends as by the break's default action. A break
// that arrives while the handler runs is held back and lost.
void BreakAt(Op op, int nNth);
// A break arrives just after the nNth call of op has taken effect, before
// it returns (a signal right behind a creation, say).
void BreakAfter(Op op, int nNth);
// A break arrives now (from a hook, say).
void Break();
// Whether breaks are held (plat::holdbreaks) right now.
bool BreaksHeld();
// The status with which the program ended by a break without a handler.
enum { KILLED_BY_BREAK = -1000 };
// Runs the program part fnBody and returns its result, or the status passed
// to plat::exit (KILLED_BY_BREAK for a break without handler). After an
// exit, what the process held is given back as its end would: every handle
// is closed and every block freed, so the leak checks look at a fresh
// process. *pbExited, when given, tells whether the program ended by exit.
int RunProgram(const std::function<int()>& fnBody, bool* pbExited = nullptr);
// Handles that were open, and their paths, when the program last ended by exit.
std::vector<std::string> OpenAtExit();

// ---- Console ----
// The bytes standard input holds; getchar returns END_OF_INPUT after them.
void SetStdin(const std::string& sBytes);
// Runs at each getchar call (nCall counts from 1) before a byte is taken.
void OnGetchar(std::function<void(int nCall)> fnHook);
const std::string& Stdout();
const std::string& Stderr();
// Console output and interpreter lines in the order they happened:
// "stdout:<text>", "stderr:<text>" (adjacent pieces of one stream joined),
// "system:<line>", "getchar" and "break".
std::vector<std::string> Transcript();

// ---- Free space ----
// What diskfree reports from now on, for any directory: ulFree bytes free,
// allocation unit ulCluster; bFails makes it return -1. After Reset it
// reports 0xFFFFFFFF bytes free in units of 512 bytes.
void SetDiskFree(uint32_t ulFree, uint32_t ulCluster, bool bFails = false);
// The directories diskfree was asked about since the last Reset, in order.
const std::vector<std::string>& DiskFreeDirs();
// What freeentries reports for the root of any drive ("X:\\") from now on:
// lFree entries, or plat::DIRECTORY_GROWS (the state after Reset, and what
// every other directory reports).
void SetRootEntries(int32_t lFree);
// What drivestate reports for the drive chLetter (plat::DRIVE_*); after
// Reset every drive is ready.
void SetDriveState(char chLetter, int nState);
// Back to the state after Reset (called by Reset).
void ResetDiskFree();

// ---- Free store ----
// Blocks taken through plat::malloc since the last Reset and not yet freed.
size_t LiveBlocks();

}  // namespace fake

#endif
