// The one console primitive each backend supplies to the shared formatter.
#ifndef PLATFORM_CONSOLE_SINK_H
#define PLATFORM_CONSOLE_SINK_H

#include <stddef.h>

namespace plat {

enum { STREAM_OUT = 1, STREAM_ERR = 2 };

// Writes n bytes to standard output or standard error as they are; a DOS
// backend turns each LF into CR LF here. Returns n, or -1.
int ConsoleWrite(int nStream, const char* p, size_t n);

}  // namespace plat

#endif
