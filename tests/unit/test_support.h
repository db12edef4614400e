// Shared pieces of the unit tests: the fixture over the fake backend,
// record and package builders that work from the byte layout alone, and
// small byte helpers.
#ifndef UNIT_TEST_SUPPORT_H
#define UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "package/records.h"
#include "support/package_builder.h"
#include "unpack/run_tables.h"

namespace unit {

// The 21-byte package marker as it must appear in a package.
extern const std::string kMarker;
extern const char kPackage[];  // "KORMIDEX.EXE"
extern const char kStub[];     // "pack.exe"
extern const char kNewPackage[];  // "KORMIDEX.$$$", where pack mode writes before the rename

// Resets the fake before each test; after it, every handle, text stream and
// block the core took must have been given back.
class FakeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The same check at the end of a table row (inside its SCOPED_TRACE),
    // then a fresh fake for the next row.
    static void ExpectNothingLeft();
    static void FinishRow();
};

// A record with every byte not set by the arguments zero.
FILEHEADER FileRecord(const std::string& sName, uint32_t ulSize, FileType ft = ft_Normal);
MYEXEDATA CommandRecord(const std::string& sDisk, const std::string& sNeed, const std::string& sCommand);

// The run tables (run_tables.h) of the given records, packed by the core
// into a buffer of their own.
class RunTexts {
public:
    explicit RunTexts(const std::vector<MYEXEDATA>& commands, const std::vector<FILEHEADER>& files = {});
    RunTexts(const RunTexts&) = delete;
    RunTexts& operator=(const RunTexts&) = delete;
    const RUNTABLES* Tables() const { return &m_tables; }
    // Where the command i starts.
    const char* Command(size_t i) const;
    // The packed bytes, as PackRunTables wrote them.
    std::string Bytes() const { return std::string(m_text.data(), m_nSize); }

private:
    std::vector<char> m_text;
    RUNTABLES m_tables;
    size_t m_nSize;
};

using support::Le16;
using support::Le32;
std::string RecordBytes(const FILEHEADER& fh);
std::string RecordBytes(const MYEXEDATA& med);

// Stub, marker, both counts and tables, then the payload, as a package holds them.
std::string PackageBytes(const std::string& sStub, const std::vector<FILEHEADER>& files,
                         const std::vector<MYEXEDATA>& commands, const std::string& sPayload);

struct CarriedFile {
    std::string sName;
    std::string sBytes;
};
// A package whose records take their sizes from the carried files.
std::string BuildPackage(const std::string& sStub, const std::vector<CarriedFile>& files,
                         const std::vector<MYEXEDATA>& commands);

using support::Crc32;
// The checksum trailer that belongs behind sPackage (stub, head and payload
// as PackageBytes gives them): a signature, each file's CRC in table order,
// the head's CRC, and the footer "KXCK", count, trailer offset, check.
std::string Trailer(const std::string& sPackage, const std::vector<FILEHEADER>& files,
                    uint32_t ulPayloadStart);
// BuildPackage with the trailer that pack writes behind it.
std::string BuildPackageWithTrailer(const std::string& sStub, const std::vector<CarriedFile>& files,
                                    const std::vector<MYEXEDATA>& commands);

// n bytes that differ from their neighbours, so misplaced chunks show.
std::string Pattern(size_t n, unsigned nSeed = 1);
// A stub of n bytes that holds no marker.
std::string StubBytes(size_t n);

size_t LineCount(const std::string& s);

// Whether an open of sPath for writing (create or append) succeeded since
// the last reset: a failure after it must have removed the file again.
bool OpenedForWriting(const std::string& sPath);

// Mutable argument vector for RunInstaller.
class Argv {
public:
    explicit Argv(const std::vector<std::string>& args);
    int argc() const { return static_cast<int>(m_ptrs.size()) - 1; }
    char** argv() { return m_ptrs.data(); }
    std::string operator[](size_t i) const { return m_store[i].data(); }

private:
    std::vector<std::vector<char>> m_store;
    std::vector<char*> m_ptrs;
};

}  // namespace unit

#endif
