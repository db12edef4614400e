// Translation of the installer's paths into host paths.
#ifndef PLATFORM_HOST_HOST_PATHS_H
#define PLATFORM_HOST_HOST_PATHS_H

#include <stddef.h>

namespace plat {

enum { HOST_PATH_MAX = 4096 };

// Writes into szOut (nOut bytes) the host path that szPath names. Both '\'
// and '/' separate components; empty components are dropped; a leading
// separator keeps the path absolute and a trailing one is kept. A component
// that does not exist as written is replaced by the entry of its directory
// that matches it ignoring the case of a to z, the first such entry in byte
// order; with no such entry the component stays as written, so a file
// created under that name gets it. Returns 0, or -1 when szOut is too small.
int ResolveHostPath(const char* szPath, char* szOut, size_t nOut);

}  // namespace plat

#endif
