// Pack mode through the process: the package it writes, byte for byte.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

Result Pack(const TempDir& dir, const std::string& strScriptArg = "-PSETUP.INI")
{
    RunOptions opts;
    opts.strCwd = dir.Path();
    opts.args = {strScriptArg};
    return RunPack(opts);
}

TEST(PackLayout, PackageHoldsStubMarkerTablesAndPayloadInTableOrder)
{
    TempDir dir;
    const std::string strStub = PlaceholderStub();
    const std::string strA = "alpha\r\n";
    const std::string strBig = Pattern(70000, 1);  // more than two transfer chunks
    WriteFile(dir / "pack.exe", strStub);
    WriteFile(dir / "A.TXT", strA);
    WriteFile(dir / "BIG.BIN", strBig);
    // An empty file still takes a record in the file table but adds no payload bytes, so the
    // payload after BIG.BIN goes straight on with the second A.TXT.
    WriteFile(dir / "EMPTY.TXT", "");
    // A.TXT is listed twice and must be carried twice: the reader merges no duplicates, so the
    // table has four records. Command2 gives only CmdLine, and its other two fields are expected
    // empty.
    WriteFile(dir / "SETUP.INI", CrLf({
                                     "[files]",
                                     "File1=A.TXT",
                                     "File2=BIG.BIN",
                                     "File3=EMPTY.TXT",
                                     "File4=A.TXT",
                                     "[Command1]",
                                     "CmdDisk=Disk 1,Disk 2",
                                     "CmdNeedFiles=NEED1.DAT,NEED2.DAT",
                                     "CmdLine=copy A.TXT OUT.TXT",
                                     "[Command2]",
                                     "CmdLine=cls",
                                 }));

    Result r = Pack(dir);

    ASSERT_FALSE(r.bTimedOut);
    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strOut);
    EXPECT_EQ("", r.strErr);
    std::string strExpected = Package(
        strStub, {{"A.TXT", strA}, {"BIG.BIN", strBig}, {"EMPTY.TXT", ""}, {"A.TXT", strA}},
        {{"Disk 1,Disk 2", "NEED1.DAT,NEED2.DAT", "copy A.TXT OUT.TXT"}, {"", "", "cls"}});
    std::optional<std::string> package = ReadFile(dir / "KORMIDEX.EXE");
    ASSERT_TRUE(package.has_value());
    EXPECT_TRUE(SameBytes(strExpected, *package));

    // The fixed offsets, stated once more without the builder.
    const size_t S = strStub.size();
    // The 25 is the 21-byte marker plus two 2-byte counts. With the 14-byte stub the tables end at
    // 14 + 25 + 76 + 1152 = 1267. This has to be an ASSERT, because substr throws when its start
    // lies beyond the end of a short package.
    ASSERT_GT(package->size(), S + 25 + 4 * 19 + 2 * 576);
    EXPECT_EQ(PackageMarker(), package->substr(S, 21));
    // The file count is two bytes, low byte first. The explicit length 2 keeps the NUL; without it
    // the string would end after \x04.
    EXPECT_EQ(std::string("\x04\x00", 2), package->substr(S + 21, 2));
    // File records begin at S + 23 and take 19 bytes each: 13 ahead of this value, two for the
    // value itself and four for the size.
    EXPECT_EQ(std::string("\x02\x00", 2), package->substr(S + 23 + 13, 2));  // ft_Normal
    // ulSize of BIG.BIN: 70000 = 0x00011170.
    EXPECT_EQ(std::string("\x70\x11\x01\x00", 4), package->substr(S + 23 + 19 + 15, 4));
    // The command count follows the last file record: 23 + 4 * 19 = 99 bytes behind the stub.
    EXPECT_EQ(std::string("\x02\x00", 2), package->substr(S + 23 + 4 * 19, 2));
    EXPECT_EQ(strA, package->substr(S + 25 + 4 * 19 + 2 * 576, strA.size()));
}

TEST(PackLayout, SameInputsGiveTheSamePackageAndARunReplacesTheOldOne)
{
    TempDir dir;
    WriteFile(dir / "pack.exe", PlaceholderStub());
    WriteFile(dir / "DATA.BIN", Pattern(40000, 7));
    WriteFile(dir / "SETUP.INI", CrLf({"[files]", "f=DATA.BIN", "[Command]", "CmdLine=x"}));

    Result first = Pack(dir);
    std::optional<std::string> package1 = ReadFile(dir / "KORMIDEX.EXE");
    // The first package is still in place here, so a run that appended to it, or left some of its
    // bytes behind, would give a different second package.
    Result second = Pack(dir);
    std::optional<std::string> package2 = ReadFile(dir / "KORMIDEX.EXE");

    EXPECT_EQ(0, first.nStatus);
    EXPECT_EQ(0, second.nStatus);
    ASSERT_TRUE(package1.has_value());
    ASSERT_TRUE(package2.has_value());
    EXPECT_TRUE(SameBytes(*package1, *package2));
}

// How the script reader turns text into tables, seen in the package.
struct ScriptCase {
    const char* szName;
    std::vector<std::string> lines;
    std::vector<std::string> files;  // carried, in order; each holds its own name
    // A key that the script does not give for a command is expected as an empty string.
    std::vector<Command> commands;
};

TEST(PackLayout, ScriptTextBecomesTheseTables)
{
    // Eight characters of key and 246 of value fill the piece exactly, so the CmdLine=run that the
    // case appends begins the next piece and is read as a key line of its own.
    const std::string strLong = "CmdDisk=" + std::string(246, 'D');  // a 254-character piece
    // The rows pin what the reader does, odd results included. In "CmdLine=copy CmdDisk.txt A:"
    // the CmdDisk test matches first, so the text behind the = lands in the disk field.
    // "File1=CMDLINE.EXE" below [files] counts twice: as a carried file and, since the key is
    // found anywhere and in any case, as the last command's line.
    const std::vector<ScriptCase> cases = {
        {"files header in any case, anywhere in its line",
         {"; x [FILES] y", "f=A.TXT"}, {"A.TXT"}, {}},
        {"the key before = is not looked at, the name is all behind the first =",
         {"[files]", "=A.TXT", "; comment=B.TXT"}, {"A.TXT", "B.TXT"}, {}},
        {"any header ends the files section",
         {"[files]", "f=A.TXT", "[Options]", "f=B.TXT"}, {"A.TXT"}, {}},
        {"a blank behind ] does not end the files section but still starts a command",
         {"[files]", "f=A.TXT", "[Command1] ", "CmdLine=B.TXT"}, {"A.TXT", "B.TXT"},
         {{"", "", "B.TXT"}}},
        {"an indented header is no header",
         {"[files]", "f=A.TXT", " [Command1]", "CmdLine=B.TXT"}, {"A.TXT", "B.TXT"}, {}},
        {"key order: CmdDisk is tested first, anywhere in the line",
         {"[Command]", "CmdLine=copy CmdDisk.txt A:", "runcmdline=x"}, {},
         {{"copy CmdDisk.txt A:", "", "x"}}},
        {"a later key line replaces an earlier one; a header without Command adds none",
         {"CmdLine=ignored", "[Run command 1]", "CmdLine=one", "[Setup]", "CmdLine=two",
          "[NoCommand]"},
         {}, {{"", "", "two"}, {"", "", ""}}},
        {"a files section after the commands feeds the last command",
         {"[Command1]", "CmdLine=a", "[files]", "File1=CMDLINE.EXE"}, {"CMDLINE.EXE"},
         {{"", "", "CMDLINE.EXE"}}},
        {"a line over 254 characters is read as two lines",
         {"[Command1]", strLong + "CmdLine=run"}, {}, {{std::string(246, 'D'), "", "run"}}},
        {"Ctrl-Z ends the script",
         {"[files]", "f=A.TXT", "\x1a" "f=B.TXT", "[Command1]"}, {"A.TXT"}, {}},
    };
    for (const ScriptCase& c : cases) {
        // Both line endings must lead to the same package, so the expected bytes do not depend on
        // bCrLf.
        for (bool bCrLf : {true, false}) {
            SCOPED_TRACE(std::string(c.szName) + (bCrLf ? " (CR LF)" : " (LF)"));
            // A new folder for each run keeps a package from an earlier case from passing for this
            // one's.
            TempDir dir;
            WriteFile(dir / "pack.exe", PlaceholderStub());
            std::vector<Carried> carried;
            for (const std::string& strFile : c.files) {
                // With its own name as content, a file stored under another file's record shows up
                // as a byte difference.
                WriteFile(dir / strFile, strFile);
                carried.push_back({strFile, strFile});
            }
            WriteFile(dir / "SETUP.INI", bCrLf ? CrLf(c.lines) : Lf(c.lines));

            Result r = Pack(dir);

            EXPECT_EQ(0, r.nStatus);
            EXPECT_EQ("", r.strErr);
            std::optional<std::string> package = ReadFile(dir / "KORMIDEX.EXE");
            // Guards the dereference below. A failure here leaves the whole test, so later cases
            // do not run, while the EXPECT checks let the loop go on.
            ASSERT_TRUE(package.has_value());
            EXPECT_TRUE(SameBytes(Package(PlaceholderStub(), carried, c.commands), *package));
        }
    }
}

}  // namespace
}  // namespace e2e
