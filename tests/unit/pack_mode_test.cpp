// Pack mode as a whole: the package it writes and the exit status and
// message of every failure.
#include <functional>

#include "MAINUNIT/exit_status.h"
#include "MAINUNIT/pack_mode.h"
#include "test_support.h"

namespace {

using unit::BuildPackage;
using unit::CommandRecord;
using unit::FakeTest;
using unit::FileRecord;
using unit::kMarker;
using unit::kPackage;
using unit::kStub;
using unit::PackageBytes;
using unit::Pattern;
using unit::StubBytes;

const char kScript[] = "SETUP.INI";
const char kOldPackage[] = "an older package";
const std::string kScriptText =
    "[files]\nf1=A.DAT\nf2=B.DAT\n[Command1]\nCmdDisk=Disk 1\nCmdNeedFiles=A.DAT\nCmdLine=setup\n";

// The program's own file holds both marker pieces, each behind its own NUL.
std::string RealisticStub()
{
    return StubBytes(200) + "@@07-5160-2983" + '\0' + "#4719##" + '\0' + StubBytes(50);
}

class PackModeTest : public FakeTest {
protected:
    void SetUp() override
    {
        FakeTest::SetUp();
        Prepare();
    }

    static void Prepare()
    {
        fake::PutFile(kStub, RealisticStub());
        fake::PutFile(kScript, kScriptText);
        fake::PutFile("A.DAT", Pattern(1000, 1));
        fake::PutFile("B.DAT", Pattern(40000, 2));
    }

    static std::string FullPackage()
    {
        return BuildPackage(RealisticStub(), {{"A.DAT", Pattern(1000, 1)}, {"B.DAT", Pattern(40000, 2)}},
                            {CommandRecord("Disk 1", "A.DAT", "setup")});
    }
};

TEST_F(PackModeTest, WritesTheWholePackageSilently)
{
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    EXPECT_TRUE(fake::FileBytes(kPackage) == FullPackage()) << "package bytes differ";
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_EQ(fake::Stderr(), "");
}

TEST_F(PackModeTest, SameInputsGiveTheSamePackage)
{
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    const std::string sFirst = fake::FileBytes(kPackage);
    EXPECT_EQ(PackFiles(kScript), EXIT_DONE);
    EXPECT_TRUE(fake::FileBytes(kPackage) == sFirst);
}

struct PackCase {
    const char* szName;
    std::function<void()> fnSetup;
    int nExit;
    // The package afterwards, when it is known.
    std::function<std::string()> fnPackage;
    const char* szNamed;  // text the message must hold, or null
};

std::string Untouched()
{
    return kOldPackage;
}

TEST_F(PackModeTest, EveryFailureHasItsStatusAndOneLine)
{
    const std::string sStub = RealisticStub();
    const PackCase cases[] = {
        {"script_missing_still_writes_empty_package", [] { fake::FailOpen(kScript); },
         EXIT_NO_SCRIPT, [sStub] { return sStub + kMarker + std::string(4, '\0'); }, kScript},
        {"listed_file_missing_gets_size_zero",
         [] { fake::FailOpen("A.DAT"); },
         EXIT_MISSING_FILE,
         [sStub] {
             return PackageBytes(sStub, {FileRecord("A.DAT", 0), FileRecord("B.DAT", 40000)},
                                 {CommandRecord("Disk 1", "A.DAT", "setup")}, Pattern(40000, 2));
         },
         "A.DAT"},
        {"stub_missing_keeps_old_package", [] { fake::FailOpen(kStub); }, EXIT_NO_STUB, Untouched, "pack.exe"},
        {"name_too_long_refused", [] { fake::PutFile(kScript, "[files]\na=ABCDEFGHI.DAT\n"); }, EXIT_REFUSED,
         Untouched, "ABCDEFGHI.DAT"},
        {"name_with_directory_refused", [] { fake::PutFile(kScript, "[files]\na=SUB\\A.DAT\n"); }, EXIT_REFUSED,
         Untouched, "SUB\\A.DAT"},
        {"name_dot_dot_refused", [] { fake::PutFile(kScript, "[files]\na=..\n"); }, EXIT_REFUSED, Untouched,
         nullptr},
        {"command_line_too_long_refused",
         [] { fake::PutFile(kScript, "[Command1]\nCmdLine=" + std::string(64, 'c') + "\n"); }, EXIT_REFUSED,
         Untouched, nullptr},
        {"empty_stub_refused", [] { fake::PutFile(kStub, ""); }, EXIT_REFUSED, Untouched, nullptr},
        {"stub_too_long_refused", [] { fake::PutFile(kStub, StubBytes(32769)); }, EXIT_REFUSED, Untouched,
         nullptr},
        {"stub_holding_marker_refused", [] { fake::PutFile(kStub, "MZ" + kMarker); }, EXIT_REFUSED, Untouched,
         nullptr},
        {"payload_start_past_limit_refused", [] { fake::PutFile(kStub, StubBytes(32768 - 25 - 2 * 19 - 576 + 1)); },
         EXIT_REFUSED, Untouched, nullptr},
        {"too_many_commands_for_the_head_refused",
         [] {
             std::string s;
             for (int i = 0; i < 57; ++i)
                 s += "[Command" + std::to_string(i) + "]\n";
             fake::PutFile(kScript, s);
         },
         EXIT_REFUSED, Untouched, nullptr},
        {"disk_full_is_an_io_error", [] { fake::SetDiskSpace(5000); }, EXIT_IO_ERROR, nullptr, nullptr},
        {"package_not_creatable", [] { fake::FailOpen(kPackage); }, EXIT_IO_ERROR, Untouched, nullptr},
        {"no_memory_for_tables", [] { fake::FailCall(fake::OP_MALLOC, 1, true); }, EXIT_NO_MEMORY, nullptr,
         nullptr},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.szName);
        fake::Reset();
        Prepare();
        fake::PutFile(kPackage, kOldPackage);
        c.fnSetup();
        EXPECT_EQ(PackFiles(kScript), c.nExit);
        if (c.fnPackage) {
            std::string sExpected = c.fnPackage();
            EXPECT_TRUE(fake::HasFile(kPackage) && fake::FileBytes(kPackage) == sExpected)
                << "package is not as expected";
        }
        EXPECT_EQ(fake::Stdout(), "");
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        if (c.szNamed != nullptr) {
            EXPECT_NE(fake::Stderr().find(c.szNamed), std::string::npos) << fake::Stderr();
        }
        FinishRow();
    }
}

// Every allocation pack mode makes may fail; each failure must end in
// EXIT_NO_MEMORY with one line, and nothing left taken or open.
TEST_F(PackModeTest, EachAllocationFailureIsReported)
{
    ASSERT_EQ(PackFiles(kScript), EXIT_DONE);
    const int nAllocations = fake::CallCount(fake::OP_MALLOC);
    ASSERT_GT(nAllocations, 0);
    for (int n = 1; n <= nAllocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        fake::Reset();
        Prepare();
        fake::FailCall(fake::OP_MALLOC, n);
        EXPECT_EQ(PackFiles(kScript), EXIT_NO_MEMORY);
        EXPECT_EQ(unit::LineCount(fake::Stderr()), 1u) << fake::Stderr();
        FinishRow();
    }
}

}  // namespace
