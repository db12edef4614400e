/*
 * Builds packages, records and checksum trailers straight from the byte layout, so tests can hold
 * the core's work against bytes it did not make. A test starts from a reset fake and ends with a
 * leak check; a table test that resets the fake between rows needs that check inside the row.
 * Carried files become records and a joined payload, then package bytes, then a trailer computed
 * over those bytes, so sizes, order and offsets must agree along this path. RunTexts differs: it
 * lets the core's PackRunTables do the packing and then walks the result.
 */
#include "test_support.h"

#include <cstring>

#include "platform/platform.h"
#include "support/marker.h"
#include "support/package_builder.h"

namespace unit {

// Filled in at program start, so a namespace-scope object in another source file must not read it
// while being built: the order between files is not fixed.
const std::string kMarker = support::PackageMarker();
const char kPackage[] = "KORMIDEX.EXE";
const char kStub[] = "pack.exe";
const char kNewPackage[] = "KORMIDEX.$$$";

void FakeTest::SetUp()
{
    fake::Reset();
}

void FakeTest::TearDown()
{
    ExpectNothingLeft();
}

void FakeTest::ExpectNothingLeft()
{
    // A text stream holds a handle and a block, so it shows in both.
    EXPECT_EQ(fake::OpenHandles(), 0) << "a file handle or text stream was left open";
    EXPECT_EQ(fake::LiveBlocks(), 0u) << "a block from the free store was not released";
}

void FakeTest::FinishRow()
{
    // The counts are taken before the reset, which would otherwise hide what the row left open.
    ExpectNothingLeft();
    fake::Reset();
}

FILEHEADER FileRecord(const std::string& sName, uint32_t ulSize, FileType ft)
{
    FILEHEADER fh;
    std::memset(&fh, 0, sizeof fh);
    // A name as long as the field leaves no terminating zero, and a longer one is cut to fit.
    std::memcpy(fh.szFileName, sName.data(), std::min(sName.size(), sizeof fh.szFileName));
    fh.ft = ft;
    fh.ulSize = ulSize;
    return fh;
}

MYEXEDATA CommandRecord(const std::string& sDisk, const std::string& sNeed, const std::string& sCommand)
{
    MYEXEDATA med;
    std::memset(&med, 0, sizeof med);
    std::memcpy(med.szDiskName, sDisk.data(), std::min(sDisk.size(), sizeof med.szDiskName));
    std::memcpy(med.szNeedFiles, sNeed.data(), std::min(sNeed.size(), sizeof med.szNeedFiles));
    std::memcpy(med.szCommand, sCommand.data(), std::min(sCommand.size(), sizeof med.szCommand));
    return med;
}

// The tables refer to bytes in m_text, so the buffer gets its full size here and must not grow
// afterwards. The extra byte keeps it from being empty when there are no records.
RunTexts::RunTexts(const std::vector<MYEXEDATA>& commands, const std::vector<FILEHEADER>& files)
    : m_text(sizeof(FILEHEADER) * files.size() + (sizeof(MYEXEDATA) + 2) * commands.size() + 1)
{
    m_nSize = PackRunTables(files.data(), static_cast<uint16_t>(files.size()), commands.data(),
                            static_cast<uint16_t>(commands.size()), m_text.data(), &m_tables);
}

const char* RunTexts::Command(size_t i) const
{
    const char* p = m_tables.pText + m_tables.nCommands;
    // Commands differ in length, so the next one is found behind the zero that ends the current
    // command line: for i = 2 the loop runs twice. i must be below the number of commands packed,
    // as nothing here stops the walk.
    while (i-- != 0)
        p = CommandLine(p) + std::strlen(CommandLine(p)) + 1;
    return p;
}

std::string RecordBytes(const FILEHEADER& fh)
{
    // Built field by field so a layout fault in records.h cannot hide.
    return std::string(fh.szFileName, sizeof fh.szFileName) + Le16(fh.ft) + Le32(fh.ulSize);
}

std::string RecordBytes(const MYEXEDATA& med)
{
    return std::string(med.szDiskName, sizeof med.szDiskName)
        + std::string(med.szNeedFiles, sizeof med.szNeedFiles)
        + std::string(med.szCommand, sizeof med.szCommand);
}

std::string PackageBytes(const std::string& sStub, const std::vector<FILEHEADER>& files,
                         const std::vector<MYEXEDATA>& commands, const std::string& sPayload)
{
    std::vector<std::string> asFiles, asCommands;
    for (const FILEHEADER& fh : files)
        asFiles.push_back(RecordBytes(fh));
    for (const MYEXEDATA& med : commands)
        asCommands.push_back(RecordBytes(med));
    return support::PackageBytes(sStub, asFiles, asCommands, sPayload);
}

std::string BuildPackage(const std::string& sStub, const std::vector<CarriedFile>& files,
                         const std::vector<MYEXEDATA>& commands)
{
    std::vector<FILEHEADER> records;
    std::string sPayload;
    for (const CarriedFile& f : files) {
        records.push_back(FileRecord(f.sName, static_cast<uint32_t>(f.sBytes.size())));
        sPayload += f.sBytes;
    }
    return PackageBytes(sStub, records, commands, sPayload);
}

std::string Trailer(const std::string& sPackage, const std::vector<FILEHEADER>& files,
                    uint32_t ulPayloadStart)
{
    std::string s = "KXCK";
    size_t nAt = ulPayloadStart;
    for (const FILEHEADER& fh : files) {
        // The records hold sizes but no offsets, so a file's place is the payload start plus the
        // sizes before it.
        s += Le32(Crc32(sPackage.substr(nAt, fh.ulSize)));
        nAt += fh.ulSize;
    }
    s += Le32(Crc32(sPackage.substr(0, ulPayloadStart)));
    // By now nAt is the end of the payload, which is also where the trailer begins.
    s += "KXCK" + Le16(static_cast<uint16_t>(files.size())) + Le32(static_cast<uint32_t>(nAt));
    // The check covers the trailer from its first signature to the offset, so a changed CRC entry
    // shows here too.
    return s + Le32(Crc32(s));
}

std::string BuildPackageWithTrailer(const std::string& sStub, const std::vector<CarriedFile>& files,
                                    const std::vector<MYEXEDATA>& commands)
{
    std::vector<FILEHEADER> records;
    for (const CarriedFile& f : files)
        records.push_back(FileRecord(f.sName, static_cast<uint32_t>(f.sBytes.size())));
    std::string s = BuildPackage(sStub, files, commands);
    // The head is the stub, 25 bytes for the 21-byte marker and both counts, 19 per file record
    // and 576 per command record. A 60-byte stub with three files and one command gives 60 + 25 +
    // 57 + 576 = 718.
    uint32_t ulStart = static_cast<uint32_t>(sStub.size() + 25 + 19 * files.size() + 576 * commands.size());
    return s + Trailer(s, records, ulStart);
}

std::string Pattern(size_t n, unsigned nSeed)
{
    std::string s(n, '\0');
    uint32_t ul = nSeed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        ul = ul * 1103515245u + 12345u;
        // The higher bits are used because the low bits of such a generator repeat in short
        // cycles.
        s[i] = static_cast<char>((ul >> 16) & 0xff);
    }
    return s;
}

std::string StubBytes(size_t n)
{
    // This is two bytes too long and then cut, so an n of 0 or 1 works as well.
    std::string s = "MZ" + Pattern(n, 7);
    s.resize(n);
    for (char& c : s)
        if (c == '@')  // the marker begins with "@", so no marker can form
            c = 'x';
    return s;
}

size_t LineCount(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        if (c == '\n')
            ++n;
    return n;
}

bool OpenedForWriting(const std::string& sPath)
{
    for (const fake::IoCall& c : fake::IoLog())
        if (c.op == fake::OP_OPEN && c.sPath == sPath && c.lResult >= 0
            && (c.nMode == plat::OPEN_CREATE || c.nMode == plat::OPEN_APPEND
                || c.nMode == plat::OPEN_CREATE_NEW))
            return true;
    return false;
}

Argv::Argv(const std::vector<std::string>& args)
{
    for (const std::string& s : args)
        m_store.emplace_back(s.c_str(), s.c_str() + s.size() + 1);
    for (std::vector<char>& v : m_store)
        m_ptrs.push_back(v.data());
    // The list ends in a null pointer as main's does, and argc() leaves it out of the count.
    m_ptrs.push_back(nullptr);
}

}  // namespace unit
