// Path strings as the DOS services want them: pure text work, no DOS call,
// so that the host tests can run it.
#ifndef PLATFORM_DOS_PATH_TEXT_H
#define PLATFORM_DOS_PATH_TEXT_H

#include <stddef.h>

enum { DOS_PATH_SIZE = 128 };  // the longest path DOS takes or gives, with its NUL

bool IsPathSeparator(char c);
// True for a drive's root in canonical form: "X:\".
bool IsCanonicalRoot(const char* szPath);
// Copies szPath into achOut (nSize bytes), without one final separator
// unless the path is a root ("\", "X:\"): DOS's directory functions refuse
// "C:\SETUP\". 0, or -1 when it does not fit.
int CopyWithoutFinalSeparator(const char* szPath, char* achOut, size_t nSize);
// Copies the directory name szDir into achOut and adds "." where it names a
// directory only by its separator or drive ("", "SUB\", "C:"), so that it
// can be given to the canonical-name service. 0, or -1 when it does not fit.
int CopyDirectoryName(const char* szDir, char* achOut, size_t nSize);
// szFirst followed by szSecond into achOut (nSize bytes); 0, or -1 when it
// does not fit.
int JoinPath(const char* szFirst, const char* szSecond, char* achOut, size_t nSize);
// The search pattern for every entry of the directory szDir ("" is the
// current one; a final separator or drive colon is allowed): szDir, a
// separator where it lacks one, "*.*". 0, or -1 when it does not fit.
int SearchPattern(const char* szDir, char* achOut, size_t nSize);
// The drive a path names for function 36h: 1 for "A:...", 2 for "b:..."
// and so on, 0 (the current drive) when it starts with no drive letter.
unsigned char PathDriveNumber(const char* szPath);

#endif
