// Rules for the strings stored in records, shared by the writer and the reader.
#ifndef PACKAGE_NAME_RULES_H
#define PACKAGE_NAME_RULES_H

#include <stddef.h>

// The rule a file name breaks.
enum {
    NAME_OK = 0,
    NAME_TOO_LONG = 1,       // more than 12 characters
    NAME_ESCAPES = 2,        // holds "\", "/" or ":", or is "." or "..": it would leave the target path
    NAME_CONTROL = 3,        // holds a control byte (below 20h, or 7Fh)
    NAME_WILDCARD = 4,       // holds "*" or "?"
    NAME_DEVICE = 5,         // names a DOS device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3,
                             // CLOCK$), with or without an extension
    NAME_BAD_CHARACTER = 6,  // a blank or one of "+,;<=>[]|
    NAME_NOT_8_3 = 7         // not 1 to 8 characters, then optionally a dot and 1 to 3
};

// Checks a name that packing writes into a package (a carried file, a
// needed file): it must be a DOS 8.3 name that every DOS creates as a file.
// NAME_OK, or the first rule it breaks in this order: NAME_CONTROL,
// NAME_TOO_LONG, NAME_ESCAPES, NAME_WILDCARD, NAME_BAD_CHARACTER,
// NAME_NOT_8_3, NAME_DEVICE.
int CheckFileName(const char* szName);

// Checks each item of the comma-separated list szList (empty items are
// skipped) with CheckFileName. NAME_OK, or the rule the first bad item
// breaks, with that item copied into szItem, which holds nItemSize bytes;
// an item that does not fit there counts as NAME_TOO_LONG (cut to fit).
int CheckNameList(const char* szList, char* szItem, size_t nItemSize);

// Checks a name that unpacking will create or copy in the target directory
// (a carried file, a needed file) from a package made anywhere: NAME_OK, or
// the first of NAME_ESCAPES, NAME_CONTROL, NAME_WILDCARD and NAME_DEVICE
// that it breaks. Any of those would write outside the target, to a device,
// or to a name other than the one shown.
int CheckSafeName(const char* szName);
// The same for the nLen bytes at p (an item of a list, say).
int CheckSafeNameN(const char* p, size_t nLen);

// The next item of the comma-separated list *pszList, empty items skipped:
// its first byte, with its length in *pnLen, and *pszList moved behind it;
// null when no item is left.
const char* NextListItem(const char** pszList, size_t* pnLen);

// 1 when the nLen bytes at p are nDots dots and nothing else, else 0.
int IsDots(const char* p, size_t nLen, size_t nDots);

// 1 when the two names are equal but for the case of a to z, else 0.
int NamesMatch(const char* sz1, const char* sz2);

// 1 when the nWidth bytes at sz hold a NUL, so the field is a whole string.
int FieldIsTerminated(const char* sz, size_t nWidth);

#endif
