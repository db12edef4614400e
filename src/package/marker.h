// The package marker. It is kept as two separate strings so that the
// program's own file, the stub of every package, never holds it joined.
#ifndef PACKAGE_MARKER_H
#define PACKAGE_MARKER_H

#include <stdint.h>

extern const char g_szMarkerHead[];  // "@@07-5160-2983"
extern const char g_szMarkerTail[];  // "#4719##"

enum { MARKER_LENGTH = 21 };

// 1 when the joined marker occurs anywhere in the ulSize bytes at p, else 0.
// Compares piece by piece, so the joined marker is never built.
int ContainsMarker(const unsigned char* p, uint32_t ulSize);

#endif
