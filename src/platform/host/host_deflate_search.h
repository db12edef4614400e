// The host's slow deflate search: zopfli's optimal parsing with block
// boundaries chosen again from that parsing.
#ifndef PLATFORM_HOST_HOST_DEFLATE_SEARCH_H
#define PLATFORM_HOST_HOST_DEFLATE_SEARCH_H

#include <stddef.h>

namespace plat {

// Compresses the nSize bytes at pb (nSize > 0) into one raw deflate stream
// (32 KiB window), the same bytes for the same input every time. *ppbOut
// receives it (from malloc, the caller frees it) and *pnOut its length.
void DeflateSearched(const unsigned char* pb, size_t nSize, unsigned char** ppbOut, size_t* pnOut);

}  // namespace plat

#endif
