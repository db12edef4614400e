// Pack mode failures through the process: the exit status, one line on
// standard error naming what failed, and what is left of the package.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

// Not a package at all, just recognizable bytes: if they are unchanged after a run, the program
// neither replaced nor truncated the file.
const char kOldPackage[] = "an earlier package that must survive";

Result Pack(const TempDir& dir, const std::string& strArg = "-PSETUP.INI")
{
    // Everything is looked up in the working directory: the stub pack.exe, the script and the
    // listed files. The script name is joined to the switch in a single argument.
    RunOptions opts;
    opts.strCwd = dir.Path();
    opts.args = {strArg};
    return RunPack(opts);
}

TEST(PackFailures, MissingScriptWritesNothingAndKeepsTheOldPackage)
{
    struct Row {
        const char* szName;
        std::string strArg;
        std::string strMentions;
        bool bOldPackage;  // a KORMIDEX.EXE is there before the run
    };
    for (const Row& row : {Row{"script name with a typo", "-PSETUPP.INI", "\"SETUPP.INI\"", true},
                           Row{"script name that does not open, no earlier package", "-PNOPE.INI",
                               "\"NOPE.INI\"", false},
                           Row{"-P alone: empty script name", "-P", "\"\"", true}}) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        WriteFile(dir / "pack.exe", PlaceholderStub());
        // A valid script under the usual name is present in every row, so a run that fell back to
        // it would succeed and be noticed.
        WriteFile(dir / "SETUP.INI", CrLf({"[files]", "f=A.TXT"}));
        WriteFile(dir / "A.TXT", "a");
        if (row.bOldPackage)
            WriteFile(dir / "KORMIDEX.EXE", kOldPackage);

        Result r = Pack(dir, row.strArg);

        // Status 7 stands for a script that cannot be opened; the later tests expect 8 for a
        // listed file, 9 for a refused script or stub and 10 for a missing stub.
        EXPECT_EQ(7, r.nStatus);
        ExpectOneErrorLine(r, "cannot open pack script " + row.strMentions);
        if (row.bOldPackage)
            EXPECT_EQ(kOldPackage, ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
        else
            EXPECT_FALSE(ReadFile(dir / "KORMIDEX.EXE").has_value()) << "a package was written";
    }
}

TEST(PackFailures, MissingListedFileIsCarriedAsAnEmptyRecord)
{
    TempDir dir;
    WriteFile(dir / "pack.exe", PlaceholderStub());
    WriteFile(dir / "A.TXT", "first");
    WriteFile(dir / "C.TXT", "third");
    WriteFile(dir / "SETUP.INI",
              CrLf({"[files]", "f=A.TXT", "f=GONE.TXT", "f=C.TXT", "[Command]", "CmdLine=go"}));

    Result r = Pack(dir);

    // Unlike the other pack failures here, status 8 still leaves a complete package behind, so the
    // result has to be checked as well as the status.
    EXPECT_EQ(8, r.nStatus);
    ExpectOneErrorLine(r, "\"GONE.TXT\"");
    std::optional<std::string> package = ReadFile(dir / "KORMIDEX.EXE");
    // ASSERT, because the optional is dereferenced below.
    ASSERT_TRUE(package.has_value());
    // ulSize 0 for GONE.TXT, and C.TXT's bytes right behind A.TXT's.
    EXPECT_TRUE(SameBytes(Package(PlaceholderStub(),
                                  {{"A.TXT", "first"}, {"GONE.TXT", ""}, {"C.TXT", "third"}},
                                  {{"", "", "go"}}),
                          *package));
}

// What open cannot take as an ordinary file is never read, so pack does not
// wait on it; it is carried as an empty record, as a missing file is.
TEST(PackFailures, ListedFilesThatAreNoOrdinaryFilesAreNotWaitedFor)
{
    struct Row {
        const char* szName;
        // The functions return void because ASSERT_EQ needs that. A failed ASSERT leaves only the
        // function it stands in, and the test goes on.
        void (*make)(const std::string& strPath);
    };
    // Each kind goes wrong in its own way when treated as a file: a plain open of the FIFO for
    // reading blocks until a writer comes, /dev/zero never reaches an end, and a directory can be
    // opened but not read.
    const Row rows[] = {
        {"FIFO without a writer", [](const std::string& strPath) { ASSERT_EQ(0, mkfifo(strPath.c_str(), 0600)); }},
        {"link to /dev/zero", [](const std::string& strPath) { ASSERT_EQ(0, symlink("/dev/zero", strPath.c_str())); }},
        {"directory", [](const std::string& strPath) { MakeDir(strPath); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        WriteFile(dir / "pack.exe", PlaceholderStub());
        WriteFile(dir / "A.TXT", "first");
        row.make(dir / "ODD.DAT");
        WriteFile(dir / "SETUP.INI", CrLf({"[files]", "f=A.TXT", "f=ODD.DAT", "[Command]", "CmdLine=go"}));

        Result r = Pack(dir);

        EXPECT_EQ(8, r.nStatus);
        // The message is the one for a file that cannot be opened, so all three kinds look the
        // same to the user.
        ExpectOneErrorLine(r, "cannot open listed file \"ODD.DAT\"");
        EXPECT_TRUE(SameBytes(Package(PlaceholderStub(), {{"A.TXT", "first"}, {"ODD.DAT", ""}}, {{"", "", "go"}}),
                              ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>")));
    }
}

// FAT and DOS's signed lengths end at 2,147,483,647 bytes; a longer file
// (here a sparse one, so nothing is written to disk) cannot be carried.
TEST(PackFailures, ListedFileOver2GiBIsRefused)
{
    struct Row {
        const char* szName;
        off_t llSize;
        int nStatus;
    };
    // 2147483648 is 2^31, one more than the largest signed 32-bit value. 5 GiB cut to 32 bits
    // would be 1 GiB, which is under the limit, so this row catches a size that was narrowed
    // before it was compared. off_t comes before the shift because 5 << 30 overflows an int.
    const Row rows[] = {
        {"one byte past the limit", off_t{2147483648}, 9},
        {"4 GiB and more", off_t{5} << 30, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        WriteFile(dir / "pack.exe", PlaceholderStub());
        WriteFile(dir / "KORMIDEX.EXE", kOldPackage);
        WriteFile(dir / "BIG.DAT", "");
        // truncate extends the empty file with a hole, which takes a size but no data blocks.
        ASSERT_EQ(0, truncate((dir / "BIG.DAT").c_str(), row.llSize));
        WriteFile(dir / "SETUP.INI", CrLf({"[files]", "f=BIG.DAT", "[Command]", "CmdLine=go"}));

        Result r = Pack(dir);

        EXPECT_EQ(row.nStatus, r.nStatus);
        ExpectOneErrorLine(r, "listed file \"BIG.DAT\" in pack script \"SETUP.INI\" is longer than"
                              " 2147483647 bytes");
        EXPECT_EQ(kOldPackage, ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
    }
}

TEST(PackFailures, MissingStubWritesNoPackageAndKeepsTheOldOne)
{
    TempDir dir;
    WriteFile(dir / "KORMIDEX.EXE", kOldPackage);
    // The command keeps the script acceptable, since one with no file and no command is refused
    // with status 9; only the stub is missing here.
    WriteFile(dir / "SETUP.INI", CrLf({"[files]", "[Command]", "CmdLine=go"}));

    Result r = Pack(dir);

    EXPECT_EQ(10, r.nStatus);
    ExpectOneErrorLine(r, "\"pack.exe\"");
    EXPECT_EQ(kOldPackage, ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
}

// A script of nFiles entries (each an existing one-byte file) and nCommands
// commands.
void WriteBigScript(const TempDir& dir, int nFiles, int nCommands)
{
    // One file and one command give "[files]", "f=F0.DAT", "[Command0]" and "CmdLine=run 0". The
    // key "f" repeats for each file, while the command sections are numbered. Even F1799.DAT has
    // only 9 characters, so the names stay within the limit of 12.
    std::vector<std::string> lines = {"[files]"};
    for (int i = 0; i < nFiles; ++i) {
        std::string strName = "F" + std::to_string(i) + ".DAT";
        lines.push_back("f=" + strName);
        WriteFile(dir / strName, "x");
    }
    for (int i = 0; i < nCommands; ++i) {
        lines.push_back("[Command" + std::to_string(i) + "]");
        lines.push_back("CmdLine=run " + std::to_string(i));
    }
    WriteFile(dir / "SETUP.INI", CrLf(lines));
}

// The payload starts at S + 25 + 19n + 576m; with one file and one command
// a stub of 32148 bytes puts it at exactly 32768.
const size_t kStubForHeadAt32768 = 32768 - 25 - 19 - 576;

// Every row breaks one rule and expects the same status 9, so the text in strMentions is what
// shows that the intended rule was the one that refused it.
TEST(PackFailures, RefusalsLeaveTheOldPackageUntouched)
{
    struct Row {
        const char* szName;
        std::vector<std::string> script;  // empty: WriteBigScript(nFiles, nCommands)
        std::string strStub;
        std::string strMentions;
        int nFiles = 0;
        int nCommands = 0;
    };
    // The ordinary stub, used wherever the fault lies in the script and not in the stub.
    const std::string strStub = PlaceholderStub();
    // Limits are passed by the smallest step: a name of 13 characters against 12, a CmdLine of 64
    // against 63, a payload start of 32769 against 32768. The NUL row gives its length of 5, as a
    // plain literal would end at the NUL. 1800 records take 25 + 19 * 1800 = 34225 bytes, over
    // 32768 before any stub is added. The listed "kormidex.exe" shows that the package's own name
    // is matched without regard to case.
    const std::vector<Row> rows = {
        {"file name longer than 12 characters", {"[files]", "f=ABCDEFGHI.TXT"}, strStub,
         "\"ABCDEFGHI.TXT\""},
        {"file name with a backslash", {"[files]", "f=SUB\\A.TXT"}, strStub, "\"SUB\\A.TXT\""},
        {"file name with a slash", {"[files]", "f=SUB/A.TXT"}, strStub, "\"SUB/A.TXT\""},
        {"file name with a drive", {"[files]", "f=C:A.TXT"}, strStub, "\"C:A.TXT\""},
        {"file name .", {"[files]", "f=."}, strStub, "\".\""},
        {"file name ..", {"[files]", "f=.."}, strStub, "\"..\""},
        {"the package itself as a listed file", {"[files]", "f=kormidex.exe"}, strStub,
         "\"kormidex.exe\""},
        {"script of no file and no command", {"; nothing to carry", "[Options]", "Key=value"}, strStub,
         "lists no file and no command"},
        {"script with a NUL byte", {"[files]", "f=A.TXT", std::string("junk\0", 5)}, strStub,
         "holds a NUL byte on line 3"},
        {"script with CR-only line ends", {"[files]\rf=A.TXT\r[Command]\rCmdLine=go"}, strStub,
         "holds a CR without LF on line 1"},
        {"device name as a listed file", {"[files]", "f=CON.TXT"}, strStub, "is a DOS device name"},
        {"name with a blank", {"[files]", "f=MY FILE.TXT"}, strStub, "holds a blank"},
        {"needed file outside the target", {"[Command]", "CmdNeedFiles=A.TXT,..\\X", "CmdLine=go"},
         strStub, "needed file \"..\\X\""},
        {"CmdLine of 64 characters", {"[Command]", "CmdLine=" + std::string(64, 'c')}, strStub,
         "longer than 63"},
        {"empty stub", {"[Command]", "CmdLine=go"}, "", "\"pack.exe\" is empty"},
        {"stub longer than 32768 bytes", {"[Command]", "CmdLine=go"}, std::string(32769, 'S'), "32769"},
        {"stub that holds the joined marker", {"[Command]", "CmdLine=go"}, "MZ" + PackageMarker() + "tail",
         "package marker"},
        {"payload start one byte past 32768", {}, std::string(kStubForHeadAt32768 + 1, 'S'),
         "32769", 1, 1},
        {"more records than any stub leaves room for", {}, strStub, "1800 files", 1800, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        WriteFile(dir / "pack.exe", row.strStub);
        WriteFile(dir / "KORMIDEX.EXE", kOldPackage);
        // Only the last two rows have an empty script; they need generated files and depend on
        // counts instead of wording.
        if (row.script.empty())
            WriteBigScript(dir, row.nFiles, row.nCommands);
        else
            WriteFile(dir / "SETUP.INI", CrLf(row.script));
        for (const char* szName : {"ABCDEFGHI.TXT", "C:A.TXT", "A.TXT", "MY FILE.TXT"})
            WriteFile(dir / szName, "x");  // present, so only the name is at fault

        Result r = Pack(dir);

        EXPECT_EQ(9, r.nStatus);
        ExpectOneErrorLine(r, row.strMentions);
        // The old package has to survive even when the fault lies in the stub or in the computed
        // layout and not in the script.
        EXPECT_EQ(kOldPackage, ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
    }
}

TEST(PackFailures, LimitsThemselvesAreAccepted)
{
    struct Row {
        const char* szName;
        std::vector<std::string> script;
        std::string strFile;  // the one carried file, holding its own name
        Command command;
    };
    // The accepted side of two limits refused above: "ABCDEFGH.TXT" is 8 + 1 + 3 = 12 characters,
    // and the command line has 63. The first row has no command, so a script that only lists a
    // file is accepted too.
    const std::vector<Row> rows = {
        {"file name of 12 characters", {"[files]", "f=ABCDEFGH.TXT"}, "ABCDEFGH.TXT", {}},
        {"CmdLine of 63 characters",
         {"[files]", "f=A.TXT", "[Command]", "CmdLine=" + std::string(63, 'c')}, "A.TXT",
         {"", "", std::string(63, 'c')}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        WriteFile(dir / "pack.exe", PlaceholderStub());
        WriteFile(dir / row.strFile, row.strFile);
        WriteFile(dir / "SETUP.INI", CrLf(row.script));

        Result r = Pack(dir);

        EXPECT_EQ(0, r.nStatus);
        EXPECT_EQ("", r.strErr);
        std::vector<Command> commands;
        // An empty command line marks a row without a command; the expected package then carries
        // no command record.
        if (!row.command.strLine.empty())
            commands.push_back(row.command);
        // Comparing the whole package shows that a name or command line at its limit is stored in
        // full and shifts nothing behind it.
        EXPECT_TRUE(SameBytes(Package(PlaceholderStub(), {{row.strFile, row.strFile}}, commands),
                              ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>")));
    }
}

TEST(PackFailures, PayloadStartingExactlyAt32768IsWrittenAndInstalls)
{
    TempDir dir;
    MakeDir(dir / "work");
    const std::string strWork = dir / "work";
    // 32148 stub bytes plus 25, 19 and 576 make 32768, the last payload start that is accepted;
    // one more stub byte is refused in the test above.
    const std::string strStub = std::string(kStubForHeadAt32768, 'S');
    const std::string strData = Pattern(1000, 3);
    WriteFile(strWork + "/pack.exe", strStub);
    WriteFile(strWork + "/DATA.BIN", strData);
    WriteFile(strWork + "/SETUP.INI",
              CrLf({"[files]", "f=DATA.BIN", "[Command]", "CmdLine=copy DATA.BIN GOT.BIN"}));
    RunOptions pack;
    pack.strCwd = strWork;
    pack.args = {"-PSETUP.INI"};

    Result r = RunPack(pack);

    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strErr);
    std::optional<std::string> package = ReadFile(strWork + "/KORMIDEX.EXE");
    // Both ASSERTs guard what follows: the package must exist before it is dereferenced and must
    // be right before it is installed.
    ASSERT_TRUE(package.has_value());
    ASSERT_TRUE(SameBytes(Package(strStub, {{"DATA.BIN", strData}},
                                  {{"", "", "copy DATA.BIN GOT.BIN"}}),
                          *package));
    // Checks the offset directly, apart from the expected package built above.
    EXPECT_EQ(strData, package->substr(32768, strData.size()));

    // The package installs: its head ends with the last byte of the first chunk.
    MakeDir(dir / "inst");
    WriteFile(dir / "inst/KORMIDEX.EXE", *package);
    // Installed from a separate directory, so DATA.BIN can only come out of the package and not
    // from the packing directory.
    RunOptions unpack;
    unpack.strCwd = dir / "inst";
    unpack.env["COMSPEC"] = WriteRecordingShell(dir / "sh", dir / "log");

    Result u = RunPack(unpack);

    EXPECT_EQ(0, u.nStatus);
    EXPECT_EQ("", u.strErr);
    // GOT.BIN is the command's copy of the extracted file and stays, while DATA.BIN itself is gone
    // again after the commands.
    EXPECT_EQ(strData, ReadFile(dir / "inst/GOT.BIN").value_or("<missing>"));
    EXPECT_FALSE(Exists(dir / "inst/DATA.BIN"));
}

}  // namespace
}  // namespace e2e
