// Facts about a linked DOS program, read from the program and its map file,
// and its image as the expanding entry makes it from the stream.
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
// The raw deflate stream from byte n of s, expanded ("" when it is not
// one); *pbEnds tells whether it ended exactly at the end of s.
std::string InflateRaw(const std::string& s, size_t n, bool* pbEnds);
// The image s with deflate_image's call filter undone in its first nCode
// bytes, by the scan the expanding entry makes: from the start, through
// each offset with room for 6 bytes up to nCode, a 66h E8h gets the offset
// behind it subtracted from its 4 bytes (mod 2^32), and the scan goes on
// behind them.
std::string UnfilterCalls(std::string s, size_t nCode);
// The package marker and its pieces (support/marker.h).
using support::MarkerHead;
using support::MarkerTail;
using support::PackageMarker;

#endif
