// Writes the fuzzers' seed corpora under the directory given: one directory
// per target (locator, unpack, script), a few small inputs each, built from
// the package layout and example scripts so that no binary seed is kept in
// the tree.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/package_builder.h"

namespace {

using support::Command;
using support::CompressedPackage;
using support::Deflated;
using support::Package;
using support::Stored;

// The directory must exist already, since a stream does not create it. A failed open leaves the
// stream in a failed state, which makes the result false. Binary mode keeps the bytes as they are.
bool Write(const std::string& sDir, const std::string& sName, const std::string& sBytes)
{
    std::ofstream out(sDir + "/" + sName, std::ios::binary);
    out << sBytes;
    return static_cast<bool>(out);
}

// The order counts: main numbers the seed files by it and takes the package at index 4, the one
// with the 2000-byte stub, as an inflate seed. A package put in before that one changes both.
std::vector<std::string> Packages()
{
    const std::string sStub = "MZ a small stub";
    return {
        Package(sStub, {{"A.DAT", "first file"}, {"B.DAT", ""}}, {{"", "", "RUN"}}),
        Package(sStub, {{"README.TXT", std::string(600, 'r')}},
                {{"Disk 2", "NEED.DAT,NEED2.DAT", "copy NEED.DAT X"}, {"", "", ""}}),
        Package(sStub, {}, {{"Disk 1,Disk 2", ",NEED2.DAT,,", "go"}}),
        Package(sStub, {{"A.DAT", "a"}, {"user.txt", "carried"}}, {{"", "USER.TXT", "go"}}),
        Package(std::string(2000, 'S'), {{"SETUP.EXE", "MZ setup"}, {"DATA.BIN", std::string(5000, '\x5a')}}, {}),
        CompressedPackage(sStub, {Deflated("README.TXT", std::string(3000, 'r') + "end"), Stored("A.DAT", "a")},
                          {{"", "", "RUN"}}),
        CompressedPackage(sStub, {Stored("EMPTY.DAT", ""), Deflated("DATA.BIN", std::string(70000, '\x5a'))}, {}),
    };
}

// Line ends come as CR LF and as bare LF. The first two scripts also serve main as the text of
// inflate seeds, so a change to them changes those seeds as well.
std::vector<std::string> Scripts()
{
    return {
        "[files]\r\nFile1=A.DAT\r\nFile2=B.DAT\r\n[Command1]\r\nCmdLine=copy A.DAT C:\\\r\n",
        "[files]\nf=README\nf=SETUP.EXE\n[Command1]\nCmdDisk=Disk 2\nCmdNeedFiles=A.DAT,B.DAT\nCmdLine=setup\n"
        "[Command2]\nCmdLine=\n",
        "; a comment\n[FILES]\n=A.DAT\n[Options]\nf=B.DAT\n[Run command]\nRunCmdLine=x\n\x1a junk",
        "[Command1]\nCmdNeedFiles=,A.DAT,,README,\nCmdLine=type README\n",
        "[Package]\nCompress=yes\n[files]\nf=A.DAT\nf=TEXT.TXT\n[Command1]\nCmdLine=go\n",
    };
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string sRoot = argv[1];
    // The empty entry comes first because it makes the root, without which the others could not be
    // made; directories above the root are not created. The results are ignored since a directory
    // may exist already, and one that is missing makes Write fail later.
    for (const char* szTarget : {"", "/locator", "/unpack", "/script", "/inflate"})
        mkdir((sRoot + szTarget).c_str(), 0777);
    bool bWritten = true;
    int n = 0;
    // The locator gets the bare package, the unpack target one copy behind each head. The head 1,
    // 6, octal 40, 2 picks target "C:\", a disk space of 32 * 97 = 3104 bytes and two typed
    // newlines. The head's first byte ends the file name, as in "install1_0", so it must differ
    // from head to head.
    for (const std::string& sPackage : Packages()) {
        ++n;
        bWritten = bWritten && Write(sRoot + "/locator", "package" + std::to_string(n), sPackage);
        // Target, fault kind, its count, input length and input, then the package.
        for (const std::string& sHead : {std::string("\0\0\0\0", 4), std::string("\1\6\40\2\n\n", 6),
                                         std::string("\2\1\3\0", 4), std::string("\3\4\2\0", 4)})
            bWritten = bWritten
                       && Write(sRoot + "/unpack", "install" + std::to_string(n) + "_" + std::to_string(sHead[0]),
                                sHead + sPackage);
    }
    n = 0;
    // Two bytes go in front of each script, the fault kind and its count. The explicit length of 2
    // keeps the NULs of the first head, which asks for no fault.
    for (const std::string& sScript : Scripts()) {
        ++n;
        for (const std::string& sHead : {std::string("\0\0", 2), std::string("\4\5", 2), std::string("\6\3", 2)})
            bWritten = bWritten
                       && Write(sRoot + "/script", "script" + std::to_string(n) + "_" + std::to_string(sHead[0]),
                                sHead + sScript);
    }
    // Mode, level and strategy, read size, flipped bit, then the bytes to
    // deflate (even modes) or the stream itself (odd).
    const std::string sText = Scripts()[0] + Scripts()[1];
    // In the last entry the literal is split before "abc" because a hex escape takes in every hex
    // digit that follows it. That stream is one final stored block: length 3, its complement, then
    // the three bytes.
    const std::string aInflate[] = {
        std::string("\0\x59\0", 3) + sText,
        std::string("\x40\x09\1\7\x30\x01", 6) + sText + std::string(3000, 'z'),
        std::string("\x80\x2b\2\3", 4) + Packages()[4],
        std::string("\1\3\0\0", 4) + "\x4b\x4c\x4a\x06\x00",
        std::string("\1\3\0\0", 4) + std::string("\x01\x03\x00\xfc\xff" "abc", 8),
    };
    n = 0;
    for (const std::string& s : aInflate)
        bWritten = bWritten && Write(sRoot + "/inflate", "inflate" + std::to_string(++n), s);
    // After the first failure the && chains skip the remaining writes, so one message covers them
    // all. Seeds written before it stay.
    if (!bWritten) {
        std::fprintf(stderr, "cannot write the seeds under %s\n", sRoot.c_str());
        return 1;
    }
    return 0;
}
