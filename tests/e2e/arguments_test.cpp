// The argument scan, seen from outside: switches in any case, the values
// upper-cased, a later -U replacing an earlier one, -P ending the scan.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// Each row is one run of pack in a fresh install directory, judged by exit status, standard error
// and the lines the shell logged. The target path is proved by the package's one command: it
// copies A.TXT from where the row expects it, so SEEN.TXT holds "a" if the value was read as the
// row says.
TEST(Arguments, ScanDecidesModeScriptAndTargetPath)
{
    struct Row {
        const char* szName;
        std::vector<std::string> args;
        int nStatus;
        // An empty string also selects the success checks below, so a row that is to fail must
        // name something here.
        std::string strErrMentions;  // empty: no message expected
        Lines log;                   // interpreter lines
        std::string strLanded;       // where A.TXT was during the command
    };
    const Lines noLog;
    const std::vector<Row> rows = {
        {"lower-case -u value is upper-cased", {"-uc:\\"}, 0, "",
         {"-c cls", "-c C:", "-c copy C:/A.TXT SEEN.TXT", "-c C:", "-c cls"}, "C:/"},
        {"lower-case target named in a message", {"-ufile\\sub\\"}, 3, "\"FILE\\SUB\"", noLog, ""},
        {"a later -U replaces an earlier one", {"-ufile\\sub\\", "-UC:\\"}, 0, "",
         {"-c cls", "-c C:", "-c copy C:/A.TXT SEEN.TXT", "-c C:", "-c cls"}, "C:/"},
        {"-U found anywhere, value from the third character", {"X-UC:\\"}, 0, "",
         {"-c cls", "-c copy UC:/A.TXT SEEN.TXT", "-c cls"}, "UC:/"},
        {"-P ends the scan: no unpack after it", {"-ps.ini", "-UC:\\"}, 7, "\"S.INI\"", noLog,
         ""},
        {"-P wins over an earlier -U", {"-UC:\\", "-PNONE.INI", "-PB.INI"}, 7, "\"NONE.INI\"",
         noLog, ""},
        {"-P tested before -U in one argument", {"-UX-P"}, 7, "\"X-P\"", noLog, ""},
        {"value of -P from the third character", {"X-PA.INI"}, 7, "\"PA.INI\"", noLog, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        const std::string strInst = dir / "inst";
        MakeDir(strInst);
        MakeDir(strInst + "/C:");
        MakeDir(strInst + "/UC:");
        WriteFile(strInst + "/FILE", "a file where a target level would be");
        WriteFile(strInst + "/pack.exe", PlaceholderStub());
        // Used when the row lands in unpack mode; the command names where
        // the row expects A.TXT.
        WriteFile(strInst + "/KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}},
                          {{"", "", "copy " + row.strLanded + "A.TXT SEEN.TXT"}}));
        RunOptions opts;
        opts.strCwd = strInst;
        opts.args = row.args;
        opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", dir / "log");

        Result r = RunPack(opts);

        EXPECT_EQ(row.nStatus, r.nStatus);
        if (row.strErrMentions.empty()) {
            EXPECT_EQ("", r.strErr);
            EXPECT_EQ("a", ReadFile(strInst + "/SEEN.TXT").value_or("<missing>"));
        } else {
            EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
            EXPECT_NE(std::string::npos, r.strErr.find(row.strErrMentions)) << r.strErr;
        }
        // For noLog this means that not even the cls which opens a successful run reached the
        // shell.
        EXPECT_EQ(row.log, ReadLog(dir / "log"));
    }
}

TEST(Arguments, DriveDesignationOnTheHostIsADirectoryMadeWhenMissing)
{
    struct Row {
        const char* szName;
        std::string strArg;
        std::string strLanded;  // where A.TXT was during the command
        bool bExistsBefore;     // the first level is there before the run
        Lines driveLines;       // the drive changes around the command
    };
    const std::vector<Row> rows = {
        {"root of a missing drive", "-UC:\\", "C:/", false, {"-c C:", "-c C:"}},
        {"directory on a missing drive", "-UD:\\SETUP", "D:/SETUP/", false, {"-c D:", "-c C:"}},
        {"drive without a separator", "-UE:", "E:/", false, {"-c E:", "-c C:"}},
        {"drive that exists as a directory", "-UC:\\", "C:/", true, {"-c C:", "-c C:"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        const std::string strInst = dir / "inst";
        MakeDir(strInst);
        if (row.bExistsBefore)
            MakeDir(strInst + "/C:");
        WriteFile(strInst + "/KORMIDEX.EXE", Package(PlaceholderStub(), {{"A.TXT", "a"}},
                                                     {{"", "", "copy " + row.strLanded + "A.TXT SEEN.TXT"}}));
        RunOptions opts;
        opts.strCwd = strInst;
        opts.args = {row.strArg};
        // The shell and its log stand beside inst and not in it, or they would turn up in the
        // directory listing compared at the end.
        opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", dir / "log");

        Result r = RunPack(opts);

        EXPECT_EQ(0, r.nStatus) << r.strErr;
        EXPECT_EQ("", r.strErr);
        EXPECT_EQ("a", ReadFile(strInst + "/SEEN.TXT").value_or("<missing>")) << "A.TXT was not where it belongs";
        // For -UD:\SETUP this gives cls, D:, copy D:/SETUP/A.TXT SEEN.TXT, C:, cls: the target's
        // drive before the command and C: after it.
        Lines expected = {"-c cls", row.driveLines[0], "-c copy " + row.strLanded + "A.TXT SEEN.TXT",
                          row.driveLines[1], "-c cls"};
        EXPECT_EQ(expected, ReadLog(dir / "log"));
        // The levels the run made are gone again; one that was there stays.
        Lines left = {"KORMIDEX.EXE", "SEEN.TXT"};
        // The lists are compared in order, so C:/ has to go in front of KORMIDEX.EXE.
        if (row.bExistsBefore)
            left.insert(left.begin(), "C:/");
        EXPECT_EQ(left, ListDir(strInst));
    }
}

// On a case-sensitive host SETUP.INI and setup.ini are different names, so the upper-cased
// argument finds its script only through a search that ignores case.
TEST(Arguments, LowerCasePackSwitchFindsTheScriptIgnoringCase)
{
    TempDir dir;
    WriteFile(dir / "pack.exe", PlaceholderStub());
    WriteFile(dir / "setup.ini", CrLf({"[files]", "f=a.txt"}));
    WriteFile(dir / "a.txt", "a");
    RunOptions opts;
    opts.strCwd = dir.Path();
    opts.args = {"-psetup.ini"};

    Result r = RunPack(opts);

    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ("", r.strErr);
    // The script name was upper-cased; the name inside the script was not.
    EXPECT_TRUE(SameBytes(Package(PlaceholderStub(), {{"a.txt", "a"}}, {}),
                          ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>")));
}

}  // namespace
}  // namespace e2e
