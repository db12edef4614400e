// The package reader on any bytes: the locator finds the marker and reads
// both tables as unpack mode does (counting, then filling), and the table
// check accepts only tables that are safe to install. What is accepted is
// checked again here by rules of this file's own.
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "fuzz_support.h"
#include "package/records.h"
#include "unpack/locator.h"
#include "unpack/package_check.h"

namespace {

// Must stay in capitals: CheckAccepted compares it with names folded to capitals, so a lower-case
// letter here would keep that test from ever matching.
const char kPackage[] = "KORMIDEX.EXE";

// Looks no further than the array itself, so a field without a NUL is not read past its end.
// CheckAccepted calls it before it makes a std::string from a field.
bool Terminated(const char* p, size_t nSize)
{
    return std::memchr(p, '\0', nSize) != nullptr;
}

// A name that stays inside the target and opens no device or wildcard.
bool HarmlessName(const std::string& s)
{
    if (s.empty() || s == "." || s == "..")
        return false;
    // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20. A NUL is
    // caught by that first test; strchr would match it too, as the end of its list.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?", c) != nullptr)
            return false;
    std::string sUpper;
    for (char c : s)
        sUpper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // DOS opens a device whatever the extension, so only the part before the first dot counts:
    // "nul.txt" gives "NUL" and is refused, "NULL.TXT" gives "NULL" and passes.
    std::string sBase = sUpper.substr(0, sUpper.find('.'));
    for (const char* szDevice : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1",
                                 "LPT2", "LPT3", "CLOCK$"})
        if (sBase == szDevice)
            return false;
    return true;
}

void CheckAccepted(const std::vector<FILEHEADER>& files, const std::vector<MYEXEDATA>& commands,
                   uint32_t ulStart, size_t nLength)
{
    fuzz::Require(ulStart <= MAX_PAYLOAD_START, "accepted a payload start past byte 32768");
    // 64 bits wide because the sizes come from the input: two of 0x80000000 would add up to 0 in
    // 32 bits and pass the length test below.
    uint64_t ullPayload = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const FILEHEADER& fh = files[i];
        fuzz::Require(Terminated(fh.szFileName, sizeof fh.szFileName), "accepted a name without its NUL");
        std::string sName = fh.szFileName;
        // Record 0 of a compressed package is its size table: no name, type
        // 3, 4 bytes and 5 for each record behind it.
        bool bSizeTable = i == 0 && sName.empty() && fh.ft == 3;
        // With three records the table must have 4 + 5 * 2 = 14 bytes. Only record 0 gets here, so
        // the count is at least 1 and the subtraction cannot wrap.
        if (bSizeTable)
            fuzz::Require(fh.ulSize == 4 + 5 * (files.size() - 1), "accepted a size table of the wrong length");
        fuzz::Require(sName.empty() ? fh.ulSize == 0 || bSizeTable : HarmlessName(sName),
                      "accepted a carried name that is not harmless");
        std::string sUpper = sName;
        for (char& c : sUpper)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        fuzz::Require(sUpper != kPackage, "accepted a file named like the package");
        ullPayload += fh.ulSize;
    }
    // The first half guards the subtraction in the second from wrapping. With a length of 100 and
    // a start of 40, a payload of 60 passes and 61 fails.
    fuzz::Require(ulStart <= nLength && ullPayload <= nLength - ulStart,
                  "accepted tables whose payload passes the end of the file");
    for (const MYEXEDATA& med : commands) {
        fuzz::Require(Terminated(med.szDiskName, sizeof med.szDiskName)
                          && Terminated(med.szNeedFiles, sizeof med.szNeedFiles)
                          && Terminated(med.szCommand, sizeof med.szCommand),
                      "accepted a command text without its NUL");
        std::string sList = med.szNeedFiles;
        size_t nFrom = 0;
        // The bound is inclusive so that the empty item behind a closing comma is visited too:
        // "A," gives "A", then an empty item at position 2, the list's size. Empty items are
        // allowed, and an empty list is one of them.
        while (nFrom <= sList.size()) {
            size_t nComma = sList.find(',', nFrom);
            std::string sItem = sList.substr(nFrom, nComma == std::string::npos ? std::string::npos : nComma - nFrom);
            fuzz::Require(sItem.empty() || HarmlessName(sItem), "accepted a needed file that is not harmless");
            if (nComma == std::string::npos)
                break;
            nFrom = nComma + 1;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The fake platform's state outlives a call, so each input has to start from a fresh one.
    fake::Reset();
    fake::PutFile(kPackage, std::string(reinterpret_cast<const char*>(pData), nSize));

    PACKAGETABLES counts = {nullptr, 0, nullptr, 0, 0};
    int rc = GetFilesInfoAndStartPos(kPackage, &counts);
    uint16_t nCount = counts.nCount;
    uint16_t nCmdCount = counts.nCmdCount;
    uint32_t ulStart = counts.ulPayloadStart;
    if (rc == LOCATE_FOUND) {
        fuzz::Require(ulStart <= nSize, "payload start past the end of the file");
        std::vector<FILEHEADER> files(nCount);
        std::vector<MYEXEDATA> commands(nCmdCount);
        // The data pointer of an empty vector may be null, which is what the counting call passes.
        // The spares give the filling call a real address beside a count of zero.
        FILEHEADER fhSpare;
        MYEXEDATA medSpare;
        PACKAGETABLES filled = {nCount != 0 ? files.data() : &fhSpare, nCount,
                                nCmdCount != 0 ? commands.data() : &medSpare, nCmdCount, 0};
        int rc2 = GetFilesInfoAndStartPos(kPackage, &filled);
        fuzz::Require(rc2 == LOCATE_FOUND && filled.nCount == nCount && filled.nCmdCount == nCmdCount
                          && filled.ulPayloadStart == ulStart,
                      "the filling reading differs from the counting reading");
        // Taken after both readings, so that the comparisons below count only the lines
        // CheckPackageTables prints.
        size_t nBefore = fuzz::ErrorLines();
        PACKAGETABLES tables = {files.data(), nCount, commands.data(), nCmdCount, ulStart};
        int nBad = CheckPackageTables(kPackage, &tables, static_cast<uint32_t>(nSize));
        if (nBad == 0) {
            fuzz::Require(fuzz::ErrorLines() == nBefore, "accepted tables with a message");
            CheckAccepted(files, commands, ulStart, nSize);
        } else {
            fuzz::Require(fuzz::ErrorLines() == nBefore + 1, "a refusal without exactly one line");
        }
    }
    fuzz::RequireNothingLeft();
    return 0;
}
