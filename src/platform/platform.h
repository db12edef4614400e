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
    OPEN_APPEND = 2   // write-only; every write lands at the end; fails on a missing file
};

enum { END_OF_INPUT = -1 };

// Opens szPath; returns a handle (0 or more) or -1.
int open(const char* szPath, int nMode);
// Reads up to unCount bytes; returns the count read, 0 at the end, -1 on failure.
int read(int nHandle, void* pBuf, uint16_t unCount);
// Writes unCount bytes; returns the count written (short on a full disk) or -1.
int write(int nHandle, const void* pBuf, uint16_t unCount);
// Closes a handle; 0, or -1 (also for the handle -1, with no other effect).
int close(int nHandle);
// Size of the open file in bytes, or -1; the file position stays where it was.
int32_t filelength(int nHandle);
// Deletes the file szPath; 0, or -1.
int remove(const char* szPath);

// Text-mode reading of a whole file: CR bytes are dropped and a Ctrl-Z byte
// ends the input. Only the mode "r" exists.
struct TEXTFILE;
TEXTFILE* fopen(const char* szPath, const char* szMode);
// Stores at most n - 1 characters, stops after an LF (kept), adds a NUL;
// null when the input ends before any character.
char* fgets(char* szBuf, int n, TEXTFILE* pFile);
int fclose(TEXTFILE* pFile);

// The current drive: 0 for A, 1 for B, 2 for C.
int getdisk();

// Runs szLine through the command interpreter named by COMSPEC and waits for
// it: 0 when the interpreter ran, -1 when it could not start. An empty line
// starts the interpreter with no command (interactive). Pending output is
// written out first.
int system(const char* szLine);

// Formatted output to standard output (printf) and standard error (eprintf).
// Conversions: %s (null prints "(null)"), %c, %d, %u, %ld, %lu, %%.
int printf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
int eprintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// The next byte of standard input (0..255), END_OF_INPUT at its end.
// Console input is line-buffered: the first call waits for Enter.
int getchar();

// The free store; malloc returns null when it is exhausted.
void* malloc(size_t nSize);
void free(void* pBlock);

// String and memory functions, the same on every platform.
size_t strlen(const char* sz);
char* strcpy(char* szDst, const char* szSrc);
char* strcat(char* szDst, const char* szSrc);
int strcmp(const char* sz1, const char* sz2);
char* strchr(const char* sz, int c);
char* strstr(const char* szHay, const char* szNeedle);
// a to z become A to Z in place; every other byte stays. Returns sz.
char* strupr(char* sz);
// The standard tokenizer, with one hidden position shared by all callers.
char* strtok(char* sz, const char* szDelimiters);
void* memcpy(void* pDst, const void* pSrc, size_t n);
void* memset(void* pDst, int c, size_t n);
int memcmp(const void* p1, const void* p2, size_t n);

}  // namespace plat

#endif
