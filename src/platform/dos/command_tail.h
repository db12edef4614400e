// Splitting the command tail into the words of argv.
#ifndef PLATFORM_DOS_COMMAND_TAIL_H
#define PLATFORM_DOS_COMMAND_TAIL_H

// Splits szTail in place at blanks and tabs, ending at its NUL or at a CR.
// Stores at most nMax word pointers in ppWords and returns their count.
int SplitCommandTail(char* szTail, char** ppWords, int nMax);

#endif
