// What an installation still needs once its files are extracted, kept in
// one block instead of the package tables: the names of the extracted
// files, which the clean-up removes, and each command's disk names, needed
// files and command line. Every text is a NUL-terminated string packed
// behind the one before it. A name that begins like the name behind it
// keeps only the rest, led by one byte below 20h (no name holds one) that
// counts the characters it shares with that name; the clean-up, which takes
// the names from the last to the first, has that name at hand. A list (disk
// names, needed files) is held as its items, empty ones dropped and blanks
// kept, each a string of its own, and ended by an empty string.
#ifndef UNPACK_RUN_TABLES_H
#define UNPACK_RUN_TABLES_H

#include <stdint.h>

#include "package/records.h"

// The names come first (those of the records of size > 0, in table order),
// then the commands, each its disk names, its needed files and its line.
struct RUNTABLES {
    char* volatile pText;         // the strings: where they were packed, or pBlock
    char* pBlock;                 // a block of their own from the free store, or null
    volatile uint16_t nNamesEnd;  // offset behind the NUL of the last name not yet removed
    uint16_t nCommands;           // offset of the first command
    uint16_t nCmdCount;
};

// Writes the compact form of the two tables to pOut and points *pTables at
// it (no block). Returns its size: at most that of the tables plus two
// bytes a command (a list may take one byte more than its field). The names
// must be at most 12 characters, as a package's are.
uint16_t PackRunTables(const FILEHEADER* pfh, uint16_t nCount, const MYEXEDATA* pmed, uint16_t nCmdCount,
                       char* pOut, RUNTABLES* pTables);
// Copies the unSize bytes of the strings to pBlock, which *pTables then owns.
void MoveRunTables(RUNTABLES* pTables, char* pBlock, uint16_t unSize);
// Frees the block of *pTables, if it has one.
void ReleaseRunTables(RUNTABLES* pTables);

// Writes the last name of *pTables not yet removed (nNamesEnd is not 0) to
// szName, which holds FILE_NAME_SIZE bytes and, but for the first call, the
// name written by the call before. Returns where that name's entry begins:
// nNamesEnd once it is removed.
uint16_t LastName(const RUNTABLES* pTables, char* szName);

// The parts of the command that starts at pCommand, with its disk names;
// the next command starts behind the NUL of its line.
const char* NeededFiles(const char* pCommand);  // the list behind the disk names
const char* CommandLine(const char* pCommand);

// The item at position i of the list pList, or null when it is shorter;
// with bLast its last item then (null for an empty list).
const char* ItemAt(const char* pList, uint16_t i, bool bLast);

#endif
