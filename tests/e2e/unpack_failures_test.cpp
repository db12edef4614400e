// Unpack mode failures through the process: the exit status, one line on
// standard error, nothing extracted, and no interpreter run at all.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// A fresh scratch tree for one run. The package goes into "inst", where the program runs, while
// the shell and its log lie beside it. So the listing of "inst" holds nothing of the harness, and
// a missing log shows that no interpreter was started.
struct Scene {
    // Must stay the first member: strInst and strLog are initialized from it, and members are
    // initialized in the order of their declaration.
    TempDir dir;
    std::string strInst = dir / "inst";
    std::string strLog = dir / "log";
    std::string strShell;

    Scene()
    {
        MakeDir(strInst);
        strShell = WriteRecordingShell(dir / "sh", strLog);
    }
    Result Install(const std::vector<std::string>& args) const
    {
        RunOptions opts;
        opts.strCwd = strInst;
        opts.args = args;
        opts.env["COMSPEC"] = strShell;
        return RunPack(opts);
    }
};

TEST(UnpackFailures, NoPackageInTheCurrentDirectoryIsStatus1)
{
    Scene s;
    // The file lies in the parent of strInst. A search that went beyond the current directory
    // would find it, and the outcome could then not be the "cannot open" line expected below.
    WriteFile(s.dir / "KORMIDEX.EXE", "a package one directory up does not count");

    Result r = s.Install({});

    EXPECT_EQ(1, r.nStatus);
    ExpectOneErrorLine(r, "cannot open package \"KORMIDEX.EXE\"");
    EXPECT_FALSE(Exists(s.strLog));
    EXPECT_TRUE(ListDir(s.strInst).empty());
}

TEST(UnpackFailures, InvalidPackagesAreStatus2AndNothingRuns)
{
    const std::string strStub = PlaceholderStub();
    const std::string strGood = Package(strStub, {{"A.TXT", "first"}, {"B.BIN", Pattern(5000, 2)}},
                                        {{"", "", "make RAN.TXT"}});
    std::string strBadName = Package(strStub, {{"A.TXT", "abc"}}, {{"", "", "make RAN.TXT"}});
    strBadName.replace(strStub.size() + 23, 4, "..\\X");  // record 0 now names "..\X.TXT"
    std::string strOpenCommand = Package(strStub, {}, {{"", "", "make RAN.TXT"}});
    // With no file records the command table starts 25 bytes past the stub. A record takes 576
    // bytes, and its last 64, from offset 512 on, hold the command line. Filling all 64 with 'c'
    // overwrites the NUL along with the text.
    strOpenCommand.replace(strStub.size() + 25 + 512, 64, std::string(64, 'c'));

    struct Row {
        const char* szName;
        std::string strPackage;
        std::string strMentions;
    };
    // Two rows rest on arithmetic. The cut package loses its trailer and one byte more, the last
    // of B.BIN, so record 1 is reported and not record 0. In the 32000-byte row the two records
    // alone end past 32000 + 1152 = 33152, beyond 32768, although the file does hold them.
    const std::vector<Row> rows = {
        {"no marker", Pattern(3000, 5), "no package marker found"},
        {"empty file", "", "no package marker found"},
        {"marker at the very first byte", Package("", {}, {{"", "", "make RAN.TXT"}}),
         "no package marker found"},
        {"payload cut short, as by a broken download",
         strGood.substr(0, strGood.size() - TrailerSize(2) - 1),
         "it is shorter than its file table says (file record 1)"},
        {"tables past the end of the file", strStub + PackageMarker() + Le16(5) + "short",
         "its tables reach past its head"},
        {"tables past the first 32768 bytes",
         std::string(32000, 'S') + PackageMarker() + Le16(0) + Le16(2) + std::string(2 * 576, '\0'),
         "its tables reach past its head"},
        {"marker beyond the first 32768 + 21 bytes, where no head can start",
         std::string(40000, 'S') + PackageMarker() + Le16(0) + Le16(1) + CommandRecord({"", "", "x"}),
         "no package marker found"},
        {"one mebibyte without a marker", Pattern(1 << 20, 6), "no package marker found"},
        {"file record naming a path", strBadName, "file record 0 has no valid file name"},
        {"file record naming the package itself",
         Package(strStub, {{"A.TXT", "a"}, {"kormidex.exe", "x"}}, {{"", "", "make RAN.TXT"}}),
         "file record 1 has no valid file name"},
        {"command text without its NUL", strOpenCommand,
         "command record 0 has a text without an end"},
        {"carried name with a line feed", Package(strStub, {{"A\nB.TXT", "x"}}, {{"", "", "make RAN.TXT"}}),
         "file record 0 has no valid file name"},
        {"carried wildcard", Package(strStub, {{"A.TXT", "a"}, {"*.TXT", "x"}}, {{"", "", "make RAN.TXT"}}),
         "file record 1 has no valid file name"},
        {"carried device name", Package(strStub, {{"nul.txt", "x"}}, {{"", "", "make RAN.TXT"}}),
         "file record 0 has no valid file name"},
        {"needed file above the target", Package(strStub, {{"A.TXT", "a"}}, {{"", "..\\X", "make RAN.TXT"}}),
         "command record 0 names a needed file that is no valid file name"},
        {"needed device after an empty item",
         Package(strStub, {{"A.TXT", "a"}}, {{"", "", "make RAN.TXT"}, {"", "A.TXT,,CON", "make RAN.TXT"}}),
         "command record 1 names a needed file that is no valid file name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        Scene s;
        WriteFile(s.strInst + "/KORMIDEX.EXE", row.strPackage);

        Result r = s.Install({});

        EXPECT_EQ(2, r.nStatus);
        ExpectOneErrorLine(r, "\"KORMIDEX.EXE\" is not a valid package: " + row.strMentions);
        EXPECT_FALSE(Exists(s.strLog)) << "the interpreter ran";
        EXPECT_EQ((Lines{"KORMIDEX.EXE"}), ListDir(s.strInst));
        // The package itself must survive its rejection unchanged. The fallback text matters for
        // the empty-file row: with "" as the fallback, a deleted package would compare equal to
        // the expected empty one.
        EXPECT_EQ(row.strPackage, ReadFile(s.strInst + "/KORMIDEX.EXE").value_or("<missing>"));
    }
}

TEST(UnpackFailures, TargetThatCannotBeMadeIsStatus3AndNothingRuns)
{
    struct Row {
        const char* szName;
        std::string strTarget;
        std::string strMentions;
    };
    // FILE.TXT, written below, is the obstacle in the first two rows: once as a level above SUB,
    // once as the target itself. In the third row NEW does not exist yet, so ".." would leave a
    // directory that the program had only just made. The option letter and the path are given in
    // both cases, and the messages show the path in capitals.
    const Row rows[] = {
        {"a_file_where_a_level_would_be", "-ufile.txt\\sub\\", "cannot create directory \"FILE.TXT\\SUB\""},
        {"the_target_is_a_file", "-Ufile.txt", "target path \"FILE.TXT\\\" is not a directory"},
        {"going_up_out_of_a_level_it_makes", "-UNEW\\..\\X\\", "goes up out of a directory that it makes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        Scene s;
        WriteFile(s.strInst + "/FILE.TXT", "the user's");
        WriteFile(s.strInst + "/KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}, {"B.TXT", "b"}}, {{"", "", "make RAN.TXT"}}));

        Result r = s.Install({row.strTarget});

        EXPECT_EQ(3, r.nStatus);
        ExpectOneErrorLine(r, row.strMentions);
        EXPECT_FALSE(Exists(s.strLog)) << "the interpreter ran";
        // An exact listing also rules out a half-made target: neither NEW nor X may be left
        // behind, and neither A.TXT nor B.TXT may land beside the package.
        EXPECT_EQ((Lines{"FILE.TXT", "KORMIDEX.EXE"}), ListDir(s.strInst));
        EXPECT_EQ("the user's", ReadFile(s.strInst + "/FILE.TXT").value_or("<missing>"));
    }
}

}  // namespace
}  // namespace e2e
