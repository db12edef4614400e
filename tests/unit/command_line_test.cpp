// Argument scan: which mode runs, with which target path or script name,
// and which arguments are upper-cased on the way.
#include <algorithm>

#include "MAINUNIT/run_installer.h"
#include "MAINUNIT/exit_status.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using unit::Argv;
using unit::BuildPackage;
using unit::CommandRecord;
using unit::FakeTest;
using unit::kPackage;
using unit::kStub;
using unit::StubBytes;

// Runs the whole installer on rows of arguments and tells from its traces in the fake platform
// which mode it chose. Unpacking shows in the directory where the carried file was created,
// packing in the script that was opened first, and testing and listing in their output and in the
// absence of created files and commands. Each row starts from a reset platform that is filled
// again, because a run creates files and leaves records behind. The arguments are compared
// afterwards too, since the scan upper-cases them in place.
enum Mode { UNPACK, PACK, TEST, LIST };

struct ArgCase {
    const char* szName;
    std::vector<std::string> args;   // behind the program's own path
    Mode mode;
    std::string sValue;              // target directory (absolute), or script name
    std::vector<std::string> after;  // the arguments after the scan
};

// The switches -U and -P are found anywhere in an argument, but their value starts at its third
// character: "x-uc:\" gives "UC:\", a path below the current A:\, and "-UX-P" is a pack switch
// with the script "X-P". A pack switch ends the scan, so arguments behind it keep their case. -T
// and -L must be the whole argument; the first of them wins, and the scan goes on behind it.
const ArgCase kArgCases[] = {
    {"no_arguments_unpack_to_current_directory", {}, UNPACK, "A:\\", {}},
    {"lower_case_switch_is_upper_cased", {"-uc:\\"}, UNPACK, "C:\\", {"-UC:\\"}},
    {"directory_is_upper_cased", {"-uc:\\temp\\"}, UNPACK, "C:\\TEMP\\", {"-UC:\\TEMP\\"}},
    {"later_target_wins", {"-UC:\\", "-UD:\\"}, UNPACK, "D:\\", {"-UC:\\", "-UD:\\"}},
    {"switch_alone_gives_empty_target", {"-U"}, UNPACK, "A:\\", {"-U"}},
    {"value_from_third_character", {"x-uc:\\"}, UNPACK, "A:\\UC:\\", {"X-UC:\\"}},
    {"other_arguments_upper_cased_and_ignored", {"hello", "-uc:\\"}, UNPACK, "C:\\", {"HELLO", "-UC:\\"}},
    {"pack_switch_ends_the_scan", {"-uc:\\", "-psetup.ini", "-ud:\\"}, PACK, "SETUP.INI",
     {"-UC:\\", "-PSETUP.INI", "-ud:\\"}},
    {"first_pack_switch_wins", {"-pa.ini", "-pb.ini"}, PACK, "A.INI", {"-PA.INI", "-pb.ini"}},
    {"pack_tested_before_target", {"-UX-P"}, PACK, "X-P", {"-UX-P"}},
    {"script_from_third_character", {"x-pa.ini"}, PACK, "PA.INI", {"X-PA.INI"}},
    {"test_switch_in_lower_case", {"-t"}, TEST, "", {"-T"}},
    {"list_switch", {"-L"}, LIST, "", {"-L"}},
    {"test_switch_must_be_whole", {"-TX"}, UNPACK, "A:\\", {"-TX"}},
    {"list_switch_inside_an_argument_is_no_switch", {"x-l"}, UNPACK, "A:\\", {"X-L"}},
    {"first_of_test_and_list_wins", {"-l", "-t"}, LIST, "", {"-L", "-T"}},
    {"test_beats_a_later_target", {"-t", "-uc:\\"}, TEST, "", {"-T", "-UC:\\"}},
    {"test_beats_a_later_pack_switch_which_ends_the_scan", {"-t", "-pa.ini", "-l"}, TEST, "",
     {"-T", "-PA.INI", "-l"}},
    {"earlier_pack_switch_beats_list", {"-pa.ini", "-l"}, PACK, "A.INI", {"-PA.INI", "-l"}},
};

// The package of the scan rows' script "[Command1]": one empty command.
std::string OneEmptyCommandPackage()
{
    // The stub text must equal what Prepare puts into kStub, because pack mode copies it to the
    // front of the package.
    return unit::BuildPackageWithTrailer("MZ stub", {}, {CommandRecord("", "", "")});
}

class CommandLineTest : public FakeTest {
protected:
    void SetUp() override
    {
        FakeTest::SetUp();
        Prepare();
    }

    // Kept apart from SetUp so that a table row can call it again after its own reset.
    static void Prepare()
    {
        // The odd name "UC:\" is the target of the row whose value starts at the third character;
        // it lies below the current directory.
        for (const char* sz : {"C:\\", "D:\\", "C:\\TEMP\\", "UC:\\"})
            fake::AddDirectory(sz);
        fake::PutFile(kStub, "MZ stub");
        fake::PutFile(kPackage, BuildPackage(StubBytes(64), {{"A.DAT", "aaa"}}, {CommandRecord("", "", "RUN")}));
    }
};

TEST_F(CommandLineTest, ArgumentScan)
{
    for (const ArgCase& c : kArgCases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        if (c.mode == PACK)
            fake::PutFile(c.sValue, "[Command1]\n");
        // The lower-case program path shows that the scan leaves argument 0 alone.
        std::vector<std::string> all = {"a:\\kormidex.exe"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        Argv argv(all);

        int nExit = RunInstaller(argv.argc(), argv.argv());

        EXPECT_EQ(nExit, EXIT_DONE) << fake::Stderr();
        EXPECT_EQ(argv[0], "a:\\kormidex.exe") << "the program's own path was changed";
        // Only the arguments listed in the row are compared, so the index is shifted by one past
        // the program path.
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(argv[i + 1], c.after[i]) << "argument " << i + 1;
        }
        if (c.mode == TEST || c.mode == LIST) {
            EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE).empty()) << "a file was written";
            EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE_NEW).empty()) << "a file was written";
            EXPECT_TRUE(fake::SystemLines().empty()) << "a command ran";
            EXPECT_EQ(fake::Stdout(), c.mode == TEST ? "file \"A.DAT\" 3 bytes: not checked: no checksums\n"
                                                     : "file \"A.DAT\" 3 bytes\ncommand 1: disks \"\" needs \"\""
                                                       " runs \"RUN\"\nchecksums: no\n");
        } else if (c.mode == UNPACK) {
            // The one carried file is created in the target directory, then removed.
            EXPECT_EQ(fake::OpenedPaths(plat::OPEN_CREATE_NEW), std::vector<std::string>{c.sValue + "A.DAT"});
            EXPECT_FALSE(fake::HasFile(c.sValue + "A.DAT"));
            for (const std::string& sRead : fake::OpenedPaths(plat::OPEN_READ)) {
                EXPECT_EQ(sRead, kPackage) << "unpack mode read another file";
            }
            // Screen clearing and drive changes go through the interpreter as well, so only the
            // lines equal to "RUN" are counted.
            EXPECT_EQ(std::count(fake::SystemLines().begin(), fake::SystemLines().end(), "RUN"), 1);
        } else {
            ASSERT_FALSE(fake::OpenedPaths(plat::OPEN_READ).empty());
            EXPECT_EQ(fake::OpenedPaths(plat::OPEN_READ)[0], c.sValue) << "the script was not read first";
            // Comparing inside EXPECT_TRUE keeps binary package bytes out of a failure message.
            EXPECT_TRUE(fake::FileBytes(kPackage) == OneEmptyCommandPackage())
                << "the package does not hold the script's one empty command";
            EXPECT_TRUE(fake::SystemLines().empty()) << "a command ran in pack mode";
        }
        EXPECT_EQ(fake::Stderr(), "");
    }
}

TEST_F(CommandLineTest, PackSwitchAloneWritesNoPackage)
{
    const std::string sOld = fake::FileBytes(kPackage);
    // Nothing follows the switch, so the script name is empty; the run must stop before it opens
    // the package for writing.
    Argv argv({"kormidex", "-p"});
    EXPECT_EQ(RunInstaller(argv.argc(), argv.argv()), EXIT_NO_SCRIPT);
    EXPECT_TRUE(fake::FileBytes(kPackage) == sOld) << "the earlier package was touched";
    EXPECT_TRUE(fake::OpenedPaths(plat::OPEN_CREATE).empty());
    EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
    EXPECT_EQ(fake::Stdout(), "");
}

TEST_F(CommandLineTest, UnpackStatusIsTheExitStatus)
{
    fake::DeleteFile(kPackage);
    Argv argv({"kormidex", "-uc:\\"});
    EXPECT_EQ(RunInstaller(argv.argc(), argv.argv()), EXIT_NO_PACKAGE);
    EXPECT_TRUE(fake::SystemLines().empty());
}

TEST_F(CommandLineTest, EmptyProgramPathIsAccepted)
{
    // An empty argument 0 must not upset the scan; with no switch the target is the current
    // directory A:\.
    Argv argv({""});
    EXPECT_EQ(RunInstaller(argv.argc(), argv.argv()), EXIT_DONE);
    EXPECT_EQ(fake::OpenedPaths(plat::OPEN_CREATE_NEW), std::vector<std::string>{"A:\\A.DAT"});
}

}  // namespace
