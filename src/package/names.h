// Rules for the strings stored in records, shared by the writer and the reader.
#ifndef PACKAGE_NAMES_H
#define PACKAGE_NAMES_H

#include <stddef.h>

enum {
    NAME_OK = 0,
    NAME_TOO_LONG = 1,    // more than 12 characters
    NAME_ESCAPES = 2      // holds "\", "/" or ":", or is "." or "..": it would leave the target path
};

// Checks a carried file's name; NAME_OK or the rule it breaks.
int CheckFileName(const char* szName);

// 1 when the two names are equal but for the case of a to z, else 0.
int NamesMatch(const char* sz1, const char* sz2);

// 1 when the nWidth bytes at sz hold a NUL, so the field is a whole string.
int FieldIsTerminated(const char* sz, size_t nWidth);

#endif
