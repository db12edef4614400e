// Reads the pack script into the file table and the command table. Each
// reader runs in two passes: with a null table it counts; with a table it
// fills at most *pnCount records (the capacity the caller allocated) and
// stores the count again.
#ifndef PACK_SCRIPT_READER_H
#define PACK_SCRIPT_READER_H

#include <stdint.h>

#include "package/records.h"

enum {
    READ_DONE = 0,
    READ_NO_SCRIPT = 1,   // the script does not open; the count is untouched
    READ_REFUSED = 2,     // an entry or the text cannot make a package; a line on stderr says why
    READ_TOO_MANY = 3,    // more entries than a count or the caller's table holds
    READ_NO_MEMORY = 4,   // the script opens, but its text stream cannot be taken; count untouched
    READ_IO_ERROR = 5     // a read of the script or a listed file's length failed; a line says which
};

// Counts the [files] entries (pfh null) or also fills pfh with their records,
// each file opened for its size (see GetFileHeaderInfo). A READ_ result.
int HowManyFilesToPack(const char* szIniFile, PFILEHEADER pfh, uint16_t* pnCount);
// Counts the command sections (pmed null) or also fills pmed with their
// records. A READ_ result. Unless pbCompress is null it also reads the
// [Package] sections (each header-shaped line that holds "[Package]" in any
// case starts one; it ends at the next header): a line whose text in front
// of its first "=" holds Compress in any case sets *pbCompress (0 when no
// such line) from the text behind the "=", 1 for "yes" and 0 for "no" in
// any case, nothing trimmed; the last one counts. Any other value is
// READ_REFUSED after a line that names the line. Its lines feed the latest
// command as every line does: Compress is no command key.
int HowManyCommandsToPack(const char* szIniFile, PMYEXEDATA pmed, uint16_t* pnCount, int* pbCompress = nullptr);

enum {
    HEADER_INFO_DONE = 0,
    HEADER_INFO_NO_FILE = 1,    // szFile does not open (or is no ordinary file)
    HEADER_INFO_TOO_LONG = 2,   // it is longer than 2,147,483,647 bytes
    HEADER_INFO_NO_LENGTH = 3   // it opens, but its length cannot be told
};

// Fills *pfh for szFile: its name, ftThis, and its length (0 unless
// HEADER_INFO_DONE). A HEADER_INFO_ result; prints nothing.
int GetFileHeaderInfo(const char* szFile, PFILEHEADER pfh, FileType ftThis);

// The first place in s1 where s2 occurs, ignoring the case of a to z; null
// when there is none. Compares in place.
char* stristr(const char* s1, const char* s2);

#endif
