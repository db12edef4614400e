// Package bytes for the end-to-end tests: the layout built from bytes alone
// (support/package_builder.h), a placeholder stub, patterns and a byte
// comparison that names the first difference.
#ifndef TESTS_E2E_PACKAGE_BYTES_H
#define TESTS_E2E_PACKAGE_BYTES_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "support/marker.h"
#include "support/package_builder.h"

namespace e2e {

using support::Carried;
using support::Command;
using support::CommandRecord;
using support::Crc32;
using support::FileRecord;
using support::Le16;
using support::Le32;
using support::Package;
using support::PackageMarker;
using support::PackageWithoutTrailer;
using support::TrailerSize;

// A placeholder stub of a few bytes; it does not hold the marker.
std::string PlaceholderStub();

// n bytes of a fixed pseudo-random pattern; different seeds differ.
std::string Pattern(size_t n, uint32_t ulSeed);

// A record of a compressed package: its original bytes and how they are
// carried (bMethod 0: as they are; 8: strStored is a raw deflate stream).
struct Compressed {
    std::string strName;
    std::string strOriginal;
    uint8_t bMethod;
    std::string strStored;
};

// strOriginal as zlib's raw deflate at level 9 gives it, and the record that
// carries it so (method 8).
std::string RawDeflate(const std::string& strOriginal);
Compressed Deflated(const std::string& strName, const std::string& strOriginal);
// A record carried as it is (method 0).
Compressed Stored(const std::string& strName, const std::string& strOriginal);
// The bytes of a raw deflate stream inflated by zlib; nullopt when zlib
// finds it damaged or it does not end where its bytes end.
std::optional<std::string> RawInflate(const std::string& strStream);

// The size table of these records: "KXSZ", then the original size (LE32)
// and the method of each.
std::string SizeTable(const std::vector<Compressed>& files);

// A compressed package as the layout states it, built without the program:
// record 0 (13 NUL bytes, type 3, the size table's length), a record per
// file with its stored size, the size table (strSizeTable when given, else
// SizeTable(files)) and the stored bytes as the payload, and the trailer with
// the CRC of the size table, of each file's original bytes and of the head.
std::string CompressedPackage(const std::string& strStub, const std::vector<Compressed>& files,
                              const std::vector<Command>& commands,
                              const std::optional<std::string>& strSizeTable = std::nullopt);

// A stub that carries the tag of a stub that reads compressed packages:
// an MZ header whose bytes 1Ch to 1Fh are "KXD8".
std::string TaggedStub();

// Equal byte strings; on a difference names the first differing offset.
::testing::AssertionResult SameBytes(const std::string& strExpected,
                                     const std::string& strActual);

}  // namespace e2e

#endif
