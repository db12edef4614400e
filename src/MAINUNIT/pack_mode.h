#ifndef MAINUNIT_PACK_MODE_H
#define MAINUNIT_PACK_MODE_H

// Builds "KORMIDEX.EXE" from the pack script szIni and "pack.exe" in the
// current directory. Returns the exit status; each failure has printed one
// line on standard error. Kept out of line, as a start of the code that the
// DOS build gives back to the commands (plat::releasetransient).
__attribute__((noinline)) int PackFiles(const char* szIni);

#endif
