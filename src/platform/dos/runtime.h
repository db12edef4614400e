// State that the start-up code gathers for the other parts of the backend.
#ifndef PLATFORM_DOS_RUNTIME_H
#define PLATFORM_DOS_RUNTIME_H

#include <stdint.h>

// Segment of the program's PSP, stored by crt0.S before anything else runs.
extern "C" uint16_t g_unPspSegment;

enum { ENV_VALUE_SIZE = 128 };

// The value of COMSPEC, empty when the environment has none (or one too long).
extern char g_szComspec[ENV_VALUE_SIZE];

// Offsets in the PSP.
enum {
    PSP_MEMORY_TOP = 0x02,   // segment just behind the program's memory block
    PSP_FCB1 = 0x5C,
    PSP_FCB2 = 0x6C,
    PSP_ENVIRONMENT = 0x2C,  // segment of the environment block
    PSP_TAIL = 0x80          // command tail: count byte, text, CR
};

#endif
