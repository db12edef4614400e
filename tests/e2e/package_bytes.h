// The package layout, built independently of the program: stub, marker,
// file count and 19-byte records, command count and 576-byte records,
// payload. Used to state what a package must hold, byte for byte.
#ifndef TESTS_E2E_PACKAGE_BYTES_H
#define TESTS_E2E_PACKAGE_BYTES_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace e2e {

// The 21-byte package marker, joined here from its two pieces.
std::string Marker();

std::string Le16(uint16_t n);
std::string Le32(uint32_t ul);

// A FILEHEADER: name[13] zero-filled, ft 2 (LE16), ulSize (LE32).
std::string FileRecord(const std::string& strName, uint32_t ulSize);

struct Command {
    std::string strDisk;
    std::string strNeed;
    std::string strLine;
};
// A MYEXEDATA: disk[256], need[256], cmd[64], each zero-filled.
std::string CommandRecord(const Command& cmd);

struct Carried {
    std::string strName;
    std::string strBytes;  // what the package must carry (empty: ulSize 0)
};

// The whole package for a stub, a file table (with its payload) and a
// command table.
std::string Package(const std::string& strStub, const std::vector<Carried>& files,
                    const std::vector<Command>& commands);

// A placeholder stub of a few bytes; it does not hold the marker.
std::string PlaceholderStub();

// n bytes of a fixed pseudo-random pattern; different seeds differ.
std::string Pattern(size_t n, uint32_t ulSeed);

// Equal byte strings; on a difference names the first differing offset.
::testing::AssertionResult SameBytes(const std::string& strExpected,
                                     const std::string& strActual);

}  // namespace e2e

#endif
