// Rules for the strings stored in records, shared by the writer and the reader.
#ifndef PACKAGE_NAMES_H
#define PACKAGE_NAMES_H

#include <stddef.h>

enum {
    NAME_OK = 0,
    NAME_TOO_LONG = 1,    // more than 12 characters
    NAME_ESCAPES = 2,     // holds "\", "/" or ":", or is "." or "..": it would leave the target path
    NAME_CONTROL = 3,     // holds a control byte (below 20h, or 7Fh)
    NAME_WILDCARD = 4,    // holds "*" or "?"
    NAME_DEVICE = 5       // names a DOS device (CON, NUL, COM1...), with or without an extension
};

// Checks a carried file's name; NAME_OK or the rule it breaks.
int CheckFileName(const char* szName);

// Checks a name that unpacking will create or copy in the target directory
// (a carried file, a needed file): NAME_OK, or the first of NAME_ESCAPES,
// NAME_CONTROL, NAME_WILDCARD and NAME_DEVICE that it breaks. Any of those
// would write outside the target, to a device, or to a name other than
// the one shown.
int CheckSafeName(const char* szName);
// The same for the nLen bytes at p (an item of a list, say).
int CheckSafeNameN(const char* p, size_t nLen);

// 1 when the two names are equal but for the case of a to z, else 0.
int NamesMatch(const char* sz1, const char* sz2);

// 1 when the nWidth bytes at sz hold a NUL, so the field is a whole string.
int FieldIsTerminated(const char* sz, size_t nWidth);

#endif
