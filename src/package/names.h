// Rules for the strings stored in records, shared by the writer and the reader.
#ifndef PACKAGE_NAMES_H
#define PACKAGE_NAMES_H

#include <stddef.h>

// The rule a file name breaks; checked in this order, the first one found
// is reported.
enum {
    NAME_OK = 0,
    NAME_CONTROL = 1,        // a control byte (below 20h, or 7Fh)
    NAME_TOO_LONG = 2,       // more than 12 characters (strict only)
    NAME_ESCAPES = 3,        // holds "\", "/" or ":", or is "." or "..": it would leave the target path
    NAME_WILDCARD = 4,       // holds "*" or "?"
    NAME_BAD_CHARACTER = 5,  // a blank or one of "+,;<=>[]| (strict only)
    NAME_NOT_8_3 = 6,        // not 1 to 8 characters, then optionally a dot and 1 to 3 (strict only)
    NAME_DEVICE = 7          // CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3 or CLOCK$, with or
                             // without an extension: DOS would open the device
};

// Which rules apply: a name written into a package must be a DOS 8.3 name
// (NAME_RULES_STRICT); a name read from a package made elsewhere is refused
// only where it would be dangerous to use (NAME_RULES_SAFE).
enum { NAME_RULES_SAFE = 0, NAME_RULES_STRICT = 1 };

// Checks a bare file name under nRules; NAME_OK or the rule it breaks.
int CheckFileName(const char* szName, int nRules);

// Checks each item of the comma-separated list szList (empty items are
// skipped) with CheckFileName. NAME_OK, or the rule the first bad item
// breaks, with that item copied into szItem, which holds nItemSize bytes;
// an item that does not fit there counts as NAME_TOO_LONG (cut to fit).
int CheckNameList(const char* szList, int nRules, char* szItem, size_t nItemSize);

// 1 when the two names are equal but for the case of a to z, else 0.
int NamesMatch(const char* sz1, const char* sz2);

// 1 when the nWidth bytes at sz hold a NUL, so the field is a whole string.
int FieldIsTerminated(const char* sz, size_t nWidth);

#endif
