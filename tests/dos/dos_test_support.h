// Facts about a linked DOS program, read from the program and its map file.
#ifndef TESTS_DOS_DOS_TEST_SUPPORT_H
#define TESTS_DOS_DOS_TEST_SUPPORT_H

#include <cstdint>
#include <string>

#include "support/files.h"
#include "support/marker.h"

// Value of a symbol that the linker script assigns (as the map lists it), or -1.
long MapSymbol(const std::string& sExe, const std::string& sName);
// The 16-bit little-endian word at offset n.
unsigned Word(const std::string& s, size_t n);
// The package marker and its pieces (support/marker.h).
using support::MarkerHead;
using support::MarkerTail;
using support::PackageMarker;

#endif
