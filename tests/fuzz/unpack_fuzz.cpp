// A whole installation on the fake platform from any package bytes, into
// one of several target paths, with one fault of the platform chosen by the
// input (an allocation, an open, a read, a write or a close that fails, or
// a disk that fills up) and the input's bytes as what the user types.
// Whatever happens, no file that was there before changes or goes, in the
// target or elsewhere, and the only files the run leaves are copies of
// needed files in the target (files of the current directory).
#include <string>

#include "fake_platform.h"
#include "fuzz_support.h"
#include "unpack/extract.h"

namespace {

const char kPackage[] = "KORMIDEX.EXE";

// The current directory (the package, the sources of needed files) is the
// fake's directory of relative names.
const char* const kTargets[] = {"C:\\SETUP\\", "C:\\", "", ".\\", "C:\\NEW\\", "A:\\", "SUB\\"};

// Files that are there before the run, in and around the targets.
const char* const kNeedSources[][2] = {{"NEED.DAT", "needed file one"}, {"NEED2.DAT", "needed two"}};
const char* const kBystanders[][2] = {{"C:\\OTHER\\KEEP.TXT", "keep me"}, {"C:\\SETUP\\SUB\\KEEP.TXT", "deep"},
                                      {"SUB\\KEEP.TXT", "sub"}, {"C:\\AUTOEXEC.BAT", "@echo off"},
                                      {"C:\\SETUP\\USER.TXT", "the user's"}, {"USER.TXT", "the user's too"}};

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    while (s.size() >= 2 && s[0] == '.' && s[1] == '\\')
        s.erase(0, 2);
    return s;
}

// Whether the file sPath lies directly in the target directory sTarget.
bool InTarget(const std::string& sPath, const std::string& sTarget)
{
    std::string sFile = Upper(sPath);
    std::string sDir = Upper(sTarget);
    return sFile.compare(0, sDir.size(), sDir) == 0 && sFile.find('\\', sDir.size()) == std::string::npos;
}

void ArrangeFault(uint8_t bKind, uint8_t bNth)
{
    int nNth = 1 + bNth % 64;
    switch (bKind % 8) {
    case 1:
        fake::FailCall(fake::OP_MALLOC, nNth);
        break;
    case 2:
        fake::FailCall(fake::OP_OPEN, nNth);
        break;
    case 3:
        fake::FailCall(fake::OP_READ, nNth);
        break;
    case 4:
        fake::FailCall(fake::OP_WRITE, nNth);
        break;
    case 5:
        fake::FailCall(fake::OP_CLOSE, nNth);
        break;
    case 6:
        fake::SetDiskSpace(static_cast<uint64_t>(bNth) * 97);
        break;
    default:
        break;  // no fault
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::Input in(pData, nSize);
    const std::string sTarget = kTargets[in.Byte() % (sizeof kTargets / sizeof kTargets[0])];
    uint8_t bKind = in.Byte();
    uint8_t bNth = in.Byte();
    std::string sStdin;
    for (uint8_t n = in.Byte() % 8; n != 0; --n)
        sStdin += static_cast<char>(in.Byte());
    const std::string sPackage = in.Rest();

    fake::Reset();
    for (const char* szDir : {"C:\\", "C:\\SETUP\\", "C:\\OTHER\\", "C:\\SETUP\\SUB\\", "SUB\\"})
        fake::AddDirectory(szDir);
    fake::PutFile(kPackage, sPackage);
    for (const auto& file : kNeedSources)
        fake::PutFile(file[0], file[1]);
    for (const auto& file : kBystanders)
        fake::PutFile(file[0], file[1]);
    fake::SetDrive(2);
    fake::SetStdin(sStdin);
    const std::map<std::string, std::string> before = fuzz::Files();
    ArrangeFault(bKind, bNth);

    int rc = UnpackFiles(sTarget.c_str(), kPackage);

    fuzz::Require(rc >= UNPACK_DONE && rc <= UNPACK_IO_ERROR, "an unknown result");
    if (rc == UNPACK_DONE)
        fuzz::Require(fake::Stderr().empty(), "an installation that succeeded printed on standard error");
    else
        fuzz::Require(fuzz::ErrorLines() >= 1, "a failed installation said nothing");
    const std::map<std::string, std::string> after = fuzz::Files();
    for (const auto& file : before) {
        auto it = after.find(file.first);
        fuzz::Require(it != after.end(), ("a file that was there was removed: " + file.first).c_str());
        fuzz::Require(it->second == file.second, ("a file that was there was changed: " + file.first).c_str());
    }
    for (const auto& file : after) {
        if (before.count(file.first) != 0)
            continue;
        fuzz::Require(InTarget(file.first, sTarget), ("a file was left outside the target: " + file.first).c_str());
        // Needed files are copied from the current directory, the package
        // itself not excepted.
        bool bNeededCopy = false;
        for (const auto& source : before)
            bNeededCopy = bNeededCopy || (InTarget(source.first, "") && source.second == file.second);
        fuzz::Require(bNeededCopy, ("an extracted file was left behind: " + file.first).c_str());
    }
    fuzz::RequireNothingLeft();
    return 0;
}
