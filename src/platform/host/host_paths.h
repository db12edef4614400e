// Translation of the installer's paths into host paths.
#ifndef PLATFORM_HOST_HOST_PATHS_H
#define PLATFORM_HOST_HOST_PATHS_H

#include <stddef.h>

namespace plat {

enum { HOST_PATH_MAX = 4096 };

// Flags and results of LookUpHostPath.
enum {
    LOOKUP_EVERY_COMPONENT = 0,
    LOOKUP_KEEP_LAST = 1,     // the last component stays as written, its directory is not read
    LOOKUP_UNREADABLE = -2    // a directory that had to be searched could not be read
};

// Writes into szOut (nOut bytes) the host path that szPath names. Both '\'
// and '/' separate components; empty components are dropped; a leading
// separator keeps the path absolute and a trailing one is kept. A component
// that does not exist as written is replaced by the entry of its directory
// that matches it ignoring the case of a to z, the first such entry in byte
// order; with no such entry the component stays as written, so a file
// created under that name gets it. Returns 0, or -1 when szOut is too small.
int ResolveHostPath(const char* szPath, char* szOut, size_t nOut);

// ResolveHostPath with a choice (nFlags): LOOKUP_KEEP_LAST takes the last
// component as written, for creating a name without reading its directory.
// Returns 0, -1 when szOut is too small, or LOOKUP_UNREADABLE when an
// existing directory could not be searched (the result then holds the
// component as written, and whether a case match exists is not known).
int LookUpHostPath(const char* szPath, char* szOut, size_t nOut, int nFlags);

// Orders names byte by byte with A to Z taken as a to z: below zero, zero
// (the names match ignoring case) or above zero.
int CompareIgnoringCase(const char* sz1, const char* sz2);

}  // namespace plat

#endif
