#ifndef UNPACK_EXTRACT_H
#define UNPACK_EXTRACT_H

enum {
    UNPACK_DONE = 0,           // installed; the extracted files were removed again
    UNPACK_NO_PACKAGE = 1,     // the package does not open; nothing ran
    UNPACK_BAD_PACKAGE = 2,    // not a valid package; nothing was extracted or run
    UNPACK_CANNOT_CREATE = 3,  // an output file cannot be created; no command ran
    UNPACK_INPUT_ENDED = 4,    // standard input ended at the disk prompt
    UNPACK_NO_MEMORY = 5,      // a table or work buffer does not fit the free store
    UNPACK_IO_ERROR = 6        // a read or write failed
};

// Installs the package szFile: extracts every carried file under
// szTargetPath, runs the commands and removes the extracted files again.
// Returns an UNPACK_ result; each failure has printed one line on stderr.
int UnpackFiles(const char* szTargetPath, const char* szFile);

#endif
