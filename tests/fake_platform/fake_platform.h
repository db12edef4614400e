// A scripted platform backend for unit tests: an in-memory file system, a
// simulated current drive and command interpreter, a scripted console and a
// free store whose calls can be made to fail. Linked in place of a real
// backend; this header is the control surface the tests drive it through.
//
// Paths are compared like DOS names: a to z ignore case, and a leading ".\"
// names the current directory, so ".\X" and "X" are the same file. A file
// can be created only in the current directory or under a directory prefix
// (up to and including the last "\") that the test declared.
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
    OP_COUNT
};

// Back to the empty state: no files or directories, drive A:, no input,
// no faults, empty logs, counters at 0, no tracked blocks.
void Reset();

// ---- File system ----
// Declares that files may be created under sPrefix, e.g. "C:\SETUP\".
void AddDirectory(const std::string& sPrefix);
// Creates or replaces a file (and declares its directory).
void PutFile(const std::string& sPath, const std::string& sBytes);
// Deletes a file as a command or the user would; false when it was missing.
bool DeleteFile(const std::string& sPath);
bool HasFile(const std::string& sPath);
// The file's bytes; an empty string (and a note on stderr) when it is missing.
std::string FileBytes(const std::string& sPath);
// Every file, by the spelling it was first created with.
std::vector<std::string> FileNames();
// A read-only file opens for reading only and cannot be removed.
void SetReadOnly(const std::string& sPath, bool bReadOnly = true);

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
// Every read of sPath delivers at most unMax bytes (0: reads deliver nothing).
void CapReads(const std::string& sPath, uint16_t unMax);
// Writes may store ulBytes more bytes in all; past that they fall short.
void SetDiskSpace(uint64_t ulBytes);
// Calls of op since the last Reset.
int CallCount(Op op);

// ---- Call log of the file operations ----
struct IoCall {
    Op op;
    std::string sPath;  // as the caller spelled it (the handle's path for read/write)
    int nMode;          // open mode; -1 where it does not apply
    long lRequested;    // byte count asked for by read/write; -1 otherwise
    long lResult;
    long lPos;          // file position where a read or write began; -1 otherwise
};
const std::vector<IoCall>& IoLog();
// Results of the reads and writes on handles of sPath, in order.
std::vector<long> ReadResults(const std::string& sPath);
std::vector<long> WriteResults(const std::string& sPath);
// Paths passed to open with nMode (or any mode when nMode is -1), in order.
std::vector<std::string> OpenedPaths(int nMode = -1);
// Handles open right now (a text stream holds one, and a block).
int OpenHandles();

// ---- Drive and command interpreter ----
// 0 for A:, 1 for B:, 2 for C:.
void SetDrive(int nDrive);
int Drive();
// Runs after each system line has been recorded (and, for a line such as
// "C:", after the drive change), before system returns.
void OnSystem(std::function<void(const std::string& sLine)> fnHook);
const std::vector<std::string>& SystemLines();

// ---- Console ----
// The bytes standard input holds; getchar returns END_OF_INPUT after them.
void SetStdin(const std::string& sBytes);
// Runs at each getchar call (nCall counts from 1) before a byte is taken.
void OnGetchar(std::function<void(int nCall)> fnHook);
const std::string& Stdout();
const std::string& Stderr();
// Console output and interpreter lines in the order they happened:
// "stdout:<text>", "stderr:<text>" (adjacent pieces of one stream joined),
// "system:<line>" and "getchar".
std::vector<std::string> Transcript();

// ---- Free store ----
// Blocks taken through plat::malloc since the last Reset and not yet freed.
size_t LiveBlocks();

}  // namespace fake

#endif
