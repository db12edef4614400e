// Pack mode on any script text, with one fault of the platform chosen by
// the first two bytes. A refusal leaves the earlier package as it was; a
// package that is written is one that unpack mode accepts, carrying every
// listed file's bytes under a DOS 8.3 name (deflated or as they are when the
// script asks for compression, which the stub's tag allows), with a checksum
// trailer that holds.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "MAINUNIT/exit_status.h"
#include "MAINUNIT/pack_mode.h"
#include "fake_platform.h"
#include "fuzz_support.h"
#include "package/records.h"
#include "unpack/locator.h"
#include "platform/platform.h"
#include "unpack/package_check.h"
#include "unpack/checksums.h"

namespace {

const char kScript[] = "SETUP.INI";
const char kPackage[] = "KORMIDEX.EXE";
const char kNewPackage[] = "KORMIDEX.$$$";
const char kOldPackage[] = "an earlier package";
const char* const kListed[][2] = {{"A.DAT", "first file"}, {"B.DAT", ""}, {"README", "read me\r\n"},
                                  {"SETUP.EXE", "MZ setup"},
                                  {"TEXT.TXT", "text that shrinks: text that shrinks: text that shrinks: text that shrinks"},
                                  {"pack.exe", "MZ the stub, tagged at 1Ch: KXD8 (reads compressed packages)"}};

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A name that every DOS creates as a file: 8.3, no blank, no special or
// control character, no device.
bool DosFileName(const std::string& s)
{
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7F || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr)
            return false;
    size_t nDot = s.find('.');
    std::string sBase = s.substr(0, nDot);
    std::string sExt = nDot == std::string::npos ? std::string("-") : s.substr(nDot + 1);
    if (sBase.empty() || sBase.size() > 8 || sExt.empty() || sExt.size() > 3 || sExt.find('.') != std::string::npos)
        return false;
    for (const char* szDevice : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2",
                                 "LPT3", "CLOCK$"})
        if (Upper(sBase) == szDevice)
            return false;
    return true;
}

// The calls a fault can hit, and the step of the free disk space.
const fake::Op kFaultCalls[5] = {fake::OP_MALLOC, fake::OP_OPEN, fake::OP_READ, fake::OP_WRITE,
                                 fake::OP_FILELENGTH};
const uint64_t kDiskUnit = 61;

// The raw deflate stream sStream inflated by zlib into at most nMax bytes;
// a damaged stream gives what zlib made of it, which then differs.
std::string Inflated(const std::string& sStream, size_t nMax)
{
    std::string sOut(nMax + 1, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sStream.data()));
    z.avail_in = static_cast<uInt>(sStream.size());
    z.next_out = reinterpret_cast<Bytef*>(&sOut[0]);
    z.avail_out = static_cast<uInt>(sOut.size());
    int rc = inflate(&z, Z_FINISH);
    sOut.resize(z.total_out);
    bool bWhole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return bWhole ? sOut : sOut + "<damaged>";
}

// Reads the written package back as unpack mode would and checks that it
// holds what the listed files hold.
void CheckPackage(const std::string& sPackage, const std::map<std::string, std::string>& sources)
{
    fake::Reset();
    fake::PutFile(kPackage, sPackage);
    PACKAGETABLES t = {nullptr, 0, nullptr, 0, 0};
    fuzz::Require(GetFilesInfoAndStartPos(kPackage, &t) == LOCATE_FOUND, "the written package has no tables to find");
    fuzz::Require(t.nCount != 0 || t.nCmdCount != 0, "a package that installs nothing was written");
    std::vector<FILEHEADER> files(t.nCount + 1u);
    std::vector<MYEXEDATA> commands(t.nCmdCount + 1u);
    t.pfh = files.data();
    t.pmed = commands.data();
    fuzz::Require(GetFilesInfoAndStartPos(kPackage, &t) == LOCATE_FOUND,
                  "the written package reads differently the second time");
    fuzz::Require(CheckPackageTables(kPackage, &t, static_cast<uint32_t>(sPackage.size())) == 0,
                  "unpack mode refuses the package pack mode wrote");
    uint16_t nCount = t.nCount;
    uint16_t nCmdCount = t.nCmdCount;
    uint32_t ulStart = t.ulPayloadStart;
    uint32_t ulAt = ulStart;
    // A compressed package: record 0 is the size table, each file's entry
    // there says how its bytes are carried.
    const bool bCompressed = nCount != 0 && files[0].szFileName[0] == '\0' && files[0].ft == 3;
    if (bCompressed) {
        fuzz::Require(files[0].ulSize == 4 + 5u * (nCount - 1u) && sPackage.compare(ulAt, 4, "KXSZ") == 0,
                      "a compressed package's size table is not as the layout says");
        ulAt += files[0].ulSize;
    }
    for (uint16_t i = bCompressed ? 1 : 0; i < nCount; ++i) {
        std::string sName = files[i].szFileName;
        fuzz::Require(DosFileName(sName), "a carried name is no DOS 8.3 file name");
        auto it = sources.find(Upper(sName));
        std::string sExpected = it != sources.end() ? it->second : std::string();
        std::string sCarried = sPackage.substr(ulAt, files[i].ulSize);
        if (bCompressed) {
            const size_t nEntry = ulStart + 4 + 5u * (i - 1u);
            uint32_t ulOriginal = 0;
            std::memcpy(&ulOriginal, sPackage.data() + nEntry, 4);
            const int nMethod = static_cast<unsigned char>(sPackage[nEntry + 4]);
            fuzz::Require(ulOriginal == sExpected.size() && (nMethod == 0 || nMethod == 8),
                          "a size table entry does not give the listed file's size and a method");
            if (nMethod == 8)
                sCarried = Inflated(sCarried, ulOriginal);
        }
        fuzz::Require(sCarried == sExpected, "a carried file's bytes differ from the listed file");
        ulAt += files[i].ulSize;
    }
    // Behind the payload only the checksum trailer, and it must hold.
    std::vector<uint32_t> crcs(nCount + 1u);
    uint32_t ulHeadCrc = 0;
    int nHandle = plat::open(kPackage, plat::OPEN_READ);
    fuzz::Require(nHandle >= 0, "the written package does not open");
    fuzz::Require(ReadTrailer(nHandle, static_cast<uint32_t>(sPackage.size()), nCount, ulAt, crcs.data(), &ulHeadCrc)
                      == TRAILER_GOOD,
                  "the written package's checksum trailer does not hold");
    fuzz::Require(CheckHead(nHandle, ulStart, ulHeadCrc) == HEAD_MATCHES, "the written package's head fails its CRC");
    plat::close(nHandle);
    for (uint16_t i = 0; i < nCmdCount; ++i) {
        std::string sList = commands[i].szNeedFiles;
        size_t nFrom = 0;
        while (nFrom <= sList.size()) {
            size_t nComma = sList.find(',', nFrom);
            std::string sItem =
                sList.substr(nFrom, nComma == std::string::npos ? std::string::npos : nComma - nFrom);
            fuzz::Require(sItem.empty() || DosFileName(sItem), "a needed file is no DOS 8.3 file name");
            if (nComma == std::string::npos)
                break;
            nFrom = nComma + 1;
        }
    }
    fuzz::RequireNothingLeft();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::Input in(pData, nSize);
    uint8_t bKind = in.Byte();
    uint8_t bNth = in.Byte();
    const std::string sScript = in.Rest();

    fake::Reset();
    std::map<std::string, std::string> sources;
    for (const auto& file : kListed) {
        fake::PutFile(file[0], file[1]);
        sources[Upper(file[0])] = file[1];
    }
    fake::PutFile(kScript, sScript);
    sources[Upper(kScript)] = sScript;  // a script may list itself
    fake::PutFile(kPackage, kOldPackage);
    fuzz::ArrangeFault(bKind, bNth, kFaultCalls, kDiskUnit);

    int rc = PackFiles(kScript);

    const std::string sErr = fake::Stderr();
    fuzz::Require(rc == EXIT_DONE ? sErr.empty() : fuzz::ErrorLines() >= 1,
                  rc == EXIT_DONE ? "a package written with every file printed a message" : "a failure said nothing");
    fuzz::RequireNothingLeft();
    for (const auto& file : kListed)
        fuzz::Require(fake::HasFile(file[0]) && fake::FileBytes(file[0]) == file[1], "a listed file was changed");
    fuzz::Require(fake::FileBytes(kScript) == sScript, "the script was changed");
    // Removal never fails here, so the new package never stays under its own name.
    fuzz::Require(!fake::HasFile(kNewPackage), "the new package was left under its own name");
    const bool bPackage = fake::HasFile(kPackage);
    const std::string sPackage = bPackage ? fake::FileBytes(kPackage) : std::string();
    switch (rc) {
    case EXIT_DONE:
    case EXIT_MISSING_FILE:
        fuzz::Require(bPackage, "no package after a pack that wrote one");
        CheckPackage(sPackage, sources);
        break;
    case EXIT_IO_ERROR:
        fuzz::Require(bPackage && sPackage == kOldPackage, "a failed pack touched the earlier package");
        break;
    case EXIT_NO_MEMORY:
    case EXIT_NO_SCRIPT:
    case EXIT_REFUSED:
    case EXIT_NO_STUB:
        fuzz::Require(bPackage && sPackage == kOldPackage, "a refusal touched the earlier package");
        break;
    default:
        fuzz::Require(false, "an exit status pack mode does not have");
    }
    return 0;
}
