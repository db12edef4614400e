// Names as DOS matches them against directory entries: pure text work, no
// DOS call, so that the host tests can run it.
#ifndef PLATFORM_DOS_ENTRY_NAMES_H
#define PLATFORM_DOS_ENTRY_NAMES_H

#include <stddef.h>

enum { ENTRY_FORM_SIZE = 11 };

// The 11-byte form that DOS gives a bare name before a lookup: the base up
// to the first dot cut to 8 characters, the extension behind it cut to 3,
// a to z upper-cased, both padded with blanks. Two names that open takes
// for the same file have the same form.
void EntryForm(const char* szName, char achForm[ENTRY_FORM_SIZE]);
// The lowest index below nLimit of the names at pNames, nStride bytes
// apart, whose form is achForm; nLimit when none has it.
int FirstNameWithForm(const char achForm[ENTRY_FORM_SIZE], const char* pNames, int nLimit, size_t nStride);

#endif
