/*
 * Defines the flag as true; extern gives this const external linkage.
 */
#include "unpack/compressed_reading.h"

extern const bool g_bReadsCompressed = true;
