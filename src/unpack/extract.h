#ifndef UNPACK_EXTRACT_H
#define UNPACK_EXTRACT_H

// Installs the package szFile: extracts every carried file under
// szTargetPath, runs the commands and removes the extracted files again.
// Returns the exit status.
int UnpackFiles(const char* szTargetPath, const char* szFile);

#endif
