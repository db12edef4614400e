// Unpack mode through the process: extraction, the interpreter lines in
// their order, the disk prompt and the clean-up. COMSPEC names a recording
// shell that logs every call and acts on "copy" and "make".
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// A scratch directory with the recording shell and its log beside the
// install directory "inst", where the program runs.
struct InstallDir {
    TempDir dir;
    std::string strInst = dir / "inst";
    std::string strShell;
    std::string strLog = dir / "log";

    InstallDir()
    {
        MakeDir(strInst);
        strShell = WriteRecordingShell(dir / "sh", strLog);
    }
    std::string operator/(const std::string& strName) const { return strInst + "/" + strName; }

    Result Install(const std::vector<std::string>& args,
                   std::optional<std::string> stdinBytes = std::nullopt,
                   bool bComspec = true) const
    {
        RunOptions opts;
        opts.strCwd = strInst;
        opts.args = args;
        if (bComspec)
            opts.env["COMSPEC"] = strShell;
        opts.stdinBytes = std::move(stdinBytes);
        return RunPack(opts);
    }
    Lines Log() const { return ReadLog(strLog); }
};

TEST(UnpackFlow, PackedFilesAreExtractedCommandsRunInOrderAndExtractedFilesRemoved)
{
    InstallDir inst;
    const std::string strSrc = inst.dir / "src";
    MakeDir(strSrc);
    const std::string strA = "alpha\r\n";
    const std::string strBig = Pattern(70001, 11);
    const std::string strNeed = "needed";
    WriteFile(strSrc + "/pack.exe", PlaceholderStub());
    WriteFile(strSrc + "/A.TXT", strA);
    WriteFile(strSrc + "/BIG.BIN", strBig);
    WriteFile(strSrc + "/EMPTY.TXT", "");
    WriteFile(strSrc + "/SETUP.INI", CrLf({
                                         "[files]",
                                         "File1=A.TXT",
                                         "File2=BIG.BIN",
                                         "File3=EMPTY.TXT",
                                         "[Command1]",
                                         "CmdLine=copy Sub/A.TXT A.OUT",
                                         "[Command2]",
                                         "CmdDisk=Disk 1",
                                         "CmdNeedFiles=NEED.DAT,A.TXT",
                                         "CmdLine=copy Sub/BIG.BIN BIG.OUT",
                                         "[Command3]",
                                         "CmdLine=",
                                         "[Command4]",
                                         "CmdLine=copy Sub/NEED.DAT NEED.OUT",
                                     }));
    RunOptions pack;
    pack.strCwd = strSrc;
    pack.args = {"-PSETUP.INI"};
    ASSERT_EQ(0, RunPack(pack).nStatus);
    WriteFile(inst / "KORMIDEX.EXE", ReadFile(strSrc + "/KORMIDEX.EXE").value_or(""));
    MakeDir(inst / "Sub");
    WriteFile(inst / "NEED.DAT", strNeed);

    // "-usub\" becomes SUB\, which reaches "Sub" through the case-insensitive lookup.
    Result r = inst.Install({"-usub\\"});

    ASSERT_FALSE(r.bTimedOut);
    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strOut);
    EXPECT_EQ("", r.strErr);
    // An empty CmdLine starts the interpreter without arguments.
    EXPECT_EQ((Lines{"-c cls", "-c copy Sub/A.TXT A.OUT", "-c copy Sub/BIG.BIN BIG.OUT", "",
                     "-c copy Sub/NEED.DAT NEED.OUT", "-c cls"}),
              inst.Log());
    EXPECT_TRUE(SameBytes(strA, ReadFile(inst / "A.OUT").value_or("<missing>")));
    EXPECT_TRUE(SameBytes(strBig, ReadFile(inst / "BIG.OUT").value_or("<missing>")));
    EXPECT_EQ(strNeed, ReadFile(inst / "NEED.OUT").value_or("<missing>"));
    // The extracted files are gone; the needed file the runner copied stays;
    // a record of size 0 was never extracted.
    EXPECT_EQ((Lines{"NEED.DAT"}), ListDir(inst / "Sub"));
    EXPECT_EQ((Lines{"A.OUT", "BIG.OUT", "KORMIDEX.EXE", "NEED.DAT", "NEED.OUT", "Sub/"}),
              ListDir(inst.strInst));
}

TEST(UnpackFlow, TargetPathDecidesWhereFilesGoAndWhetherDrivesChange)
{
    struct Row {
        const char* szName;
        std::vector<std::string> args;
        std::vector<std::string> dirs;  // made in the install directory first
        std::string strLanding;         // host prefix under which A.TXT lands
        std::string strDrive;           // run before each command, "C:" after; "" for none
    };
    const std::vector<Row> rows = {
        {"no -U: the default .\\", {}, {}, "", ""},
        {"-U.\\ spelled out", {"-u.\\"}, {}, "", ""},
        {"-U alone: empty target path", {"-U"}, {}, "", ""},
        {"SUB\\ reaches sub in any case", {"-usub\\"}, {"sUb"}, "sUb/", ""},
        {"of two matches the first in byte order", {"-usub\\"}, {"sub", "Sub"}, "Sub/", ""},
        {"c:\\ is a directory named C: on the host", {"-uc:\\"}, {"C:"}, "C:/", "C:"},
        {"D:\\SUB\\: to D: and back to C:, the host's drive", {"-UD:\\SUB\\"},
         {"D:", "D:/SUB"}, "D:/SUB/", "D:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        for (const std::string& strDir : row.dirs)
            MakeDir(inst / strDir);
        const std::string strSeen1 = "copy " + row.strLanding + "A.TXT SEEN1.TXT";
        const std::string strSeen2 = "copy " + row.strLanding + "B.TXT SEEN2.TXT";
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "file a"}, {"B.TXT", "file b"}},
                          {{"", "", strSeen1}, {"", "", strSeen2}}));

        Result r = inst.Install(row.args);

        EXPECT_EQ(0, r.nStatus);
        EXPECT_EQ("", r.strErr);
        Lines expected = {"-c cls"};
        for (const std::string& strCommand : {strSeen1, strSeen2}) {
            if (!row.strDrive.empty())
                expected.push_back("-c " + row.strDrive);  // the target drive
            expected.push_back("-c " + strCommand);
            if (!row.strDrive.empty())
                expected.push_back("-c C:");  // back to the entry drive, C on the host
        }
        expected.push_back("-c cls");
        EXPECT_EQ(expected, inst.Log());
        EXPECT_EQ("file a", ReadFile(inst / "SEEN1.TXT").value_or("<missing>"));
        EXPECT_EQ("file b", ReadFile(inst / "SEEN2.TXT").value_or("<missing>"));
        EXPECT_FALSE(Exists(inst / (row.strLanding + "A.TXT")));
        EXPECT_FALSE(Exists(inst / (row.strLanding + "B.TXT")));
    }
}

TEST(UnpackFlow, ExtractionOverwritesACaseInsensitiveMatchAndRemovesIt)
{
    InstallDir inst;
    WriteFile(inst / "a.txt", "old contents");
    WriteFile(inst / "KORMIDEX.EXE",
              Package(PlaceholderStub(), {{"A.TXT", "new"}}, {{"", "", "copy a.txt SEEN.TXT"}}));

    Result r = inst.Install({});

    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("new", ReadFile(inst / "SEEN.TXT").value_or("<missing>"));
    EXPECT_EQ((Lines{"KORMIDEX.EXE", "SEEN.TXT"}), ListDir(inst.strInst));
}

TEST(UnpackFlow, WithoutComspecCommandsAreSkippedAndTheRestStillRuns)
{
    InstallDir inst;
    MakeDir(inst / "SUB");
    WriteFile(inst / "NEED.DAT", "n");
    WriteFile(inst / "KORMIDEX.EXE",
              Package(PlaceholderStub(), {{"A.TXT", "a"}}, {{"", "NEED.DAT", "make X.TXT"}}));

    Result r = inst.Install({"-USUB\\"}, std::nullopt, false);

    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strOut);
    EXPECT_EQ("", r.strErr);
    EXPECT_TRUE(inst.Log().empty());
    EXPECT_EQ((Lines{"NEED.DAT"}), ListDir(inst / "SUB"));
    EXPECT_FALSE(Exists(inst / "X.TXT"));
}

TEST(UnpackFlow, EmptyCommandTableStillClearsTheScreenTwice)
{
    InstallDir inst;
    WriteFile(inst / "KORMIDEX.EXE", Package(PlaceholderStub(), {{"A.TXT", "a"}}, {}));

    Result r = inst.Install({});

    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ((Lines{"-c cls", "-c cls"}), inst.Log());
    EXPECT_EQ((Lines{"KORMIDEX.EXE"}), ListDir(inst.strInst));
}

const char kPromptDisk2[] = "Insert disk: Disk 2 and press Enter.\n";

TEST(UnpackPrompt, InputEndingAtThePromptStopsWithStatus4AndCleansUp)
{
    struct Row {
        const char* szName;
        std::optional<std::string> stdinBytes;
        int nPrompts;
    };
    const std::vector<Row> rows = {
        {"standard input from /dev/null", std::nullopt, 1},
        {"standard input from an empty file", std::string(), 1},
        {"two Enters, then the end: one prompt per attempt", std::string("\n\n"), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        MakeDir(inst / "SUB");
        WriteFile(inst / "HAVE.DAT", "have");
        // A.TXT is present once extracted, HAVE.DAT is copied from the current
        // directory, MISSING.DAT is asked for with the disk at its position.
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}},
                          {{"", "", "make FIRST.TXT"},
                           {"Disk 1,Disk 2,Disk 3", "A.TXT,,HAVE.DAT,MISSING.DAT", "make SECOND.TXT"},
                           {"", "", "make THIRD.TXT"}}));

        Result r = inst.Install({"-USUB\\"}, row.stdinBytes);

        EXPECT_EQ(4, r.nStatus);
        std::string strPrompts;
        for (int i = 0; i < row.nPrompts; ++i)
            strPrompts += "Insert disk: Disk 3 and press Enter.\n";
        EXPECT_EQ(strPrompts, r.strOut);
        EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
        EXPECT_NE(std::string::npos, r.strErr.find("standard input ended")) << r.strErr;
        EXPECT_EQ((Lines{"-c cls", "-c make FIRST.TXT"}), inst.Log());
        EXPECT_EQ((Lines{"FIRST.TXT", "HAVE.DAT", "KORMIDEX.EXE", "SUB/"}),
                  ListDir(inst.strInst));
        EXPECT_EQ((Lines{"HAVE.DAT"}), ListDir(inst / "SUB"));
    }
}

TEST(UnpackPrompt, PromptNamesTheDiskAtTheNeededFilesPosition)
{
    struct Row {
        const char* szName;
        std::string strNeed;
        std::string strDisks;
        std::string strPrompt;
    };
    const std::vector<Row> rows = {
        {"first file, first disk", "GONE.DAT,HAVE.DAT", "Disk 1,Disk 2",
         "Insert disk: Disk 1 and press Enter.\n"},
        {"second file, second disk", "HAVE.DAT,GONE.DAT", "Disk 1,Disk 2,Disk 3", kPromptDisk2},
        {"empty pieces do not count", ",HAVE.DAT,,GONE.DAT,", ",,Disk 1,,Disk 2,Disk 3,",
         kPromptDisk2},
        {"fewer disk names: the last one serves", "HAVE.DAT,HAVE.DAT,HAVE.DAT,GONE.DAT",
         "Disk 1,Disk 2", kPromptDisk2},
        {"no disk names at all", "GONE.DAT", "", "Insert disk: (null) and press Enter.\n"},
        {"a blank behind a comma belongs to the name", "HAVE.DAT, HAVE.DAT",
         "Disk 1,Disk 2,Disk 3", kPromptDisk2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        InstallDir inst;
        MakeDir(inst / "SUB");
        WriteFile(inst / "HAVE.DAT", "have");
        WriteFile(inst / "KORMIDEX.EXE",
                  Package(PlaceholderStub(), {}, {{row.strDisks, row.strNeed, "make RAN.TXT"}}));

        Result r = inst.Install({"-USUB\\"});

        EXPECT_EQ(4, r.nStatus);
        EXPECT_EQ(row.strPrompt, r.strOut);
        EXPECT_EQ((Lines{"-c cls"}), inst.Log());
        EXPECT_FALSE(Exists(inst / "RAN.TXT"));
    }
}

}  // namespace
}  // namespace e2e
