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
using support::Compressed;
using support::CompressedPackage;
using support::Deflated;
using support::ZlibInflate;
using support::SizeTable;
using support::Stored;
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

// A stub that carries the tag of a stub that reads compressed packages:
// an MZ header whose bytes 1Ch to 1Fh are "KXD8".
std::string TaggedStub();

// Equal byte strings; on a difference names the first differing offset.
::testing::AssertionResult SameBytes(const std::string& strExpected,
                                     const std::string& strActual);

}  // namespace e2e

#endif
