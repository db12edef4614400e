// Scenarios that only a real DOS kernel shows: the customer's floppies
// swapped in drive A: while the installer waits at its disk prompt, typed
// on the keyboard, and the drive left empty there. FreeDOS only; DOSBox
// mounts folders, not disks.
#include <gtest/gtest.h>

#include "freedos_runner.h"
#include "scenario_support.h"

namespace {

using Names = std::vector<std::string>;
using scenario::CrLf;

struct SwapCase {
    const char* szName;
    std::vector<std::string> asInserted;  // disks put into A:, one per prompt, Enter after each; "" empties A:
    int nPrompts;
};

TEST(FloppySwapInFreedos, TheNeededFileComesFromTheDiskInsertedAtThePrompt)
{
    KORM_REQUIRE_FREEDOS();
    const std::vector<SwapCase> rows = {
        {"RightDiskAtOnce", {"DISK2"}, 1},
        {"WrongDiskThenTheRightOne", {"WRONG", "DISK2"}, 2},
        // The look at the empty drive is a critical error that the installer
        // answers with Fail: the file counts as missing, DOS asks nothing.
        {"EmptiedDriveThenTheRightDisk", {"", "DISK2"}, 2},
    };
    const std::string sExtra = scenario::RandomBytes(20000, 5);
    // The second command needs EXTRA.DAT at the position of "Disk 2".
    const std::string sPackage = scenario::MakePackage({{"APP.TXT", "app\r\n"}}, CrLf({
                                                           "[files]",
                                                           "File1=APP.TXT",
                                                           "[Command1]",
                                                           "CmdLine=ECHO first>>C:\\LOG.TXT",
                                                           "[Command2]",
                                                           "CmdDisk=Disk 1,Disk 2",
                                                           "CmdNeedFiles=APP.TXT,EXTRA.DAT",
                                                           "CmdLine=ECHO second>>C:\\LOG.TXT",
                                                       }));
    for (const SwapCase& row : rows) {
        SCOPED_TRACE(row.szName);
        dosbox::DosFolder a, disk2, wrong, c;
        a.Write("KORMIDEX.EXE", sPackage);
        disk2.Write("EXTRA.DAT", sExtra);
        wrong.Write("OTHER.DAT", "not the one");
        c.MakeDir("SETUP");
        freedos::FreedosOptions options;
        options.aMounts = {{'A', a.Path(), true}};
        options.aDisks = {{"DISK2", disk2.Path()}, {"WRONG", wrong.Path()}};
        // FreeDOS sees a swapped disk only once the drive has been idle for
        // about 2 s: wait 3 s before the Enter that makes the installer look.
        for (const std::string& sDisk : row.asInserted)
            options.aSteps.insert(options.aSteps.end(),
                                  {freedos::WaitFor("Insert disk: Disk 2 and press Enter."),
                                   sDisk.empty() ? freedos::Eject('A') : freedos::Insert('A', sDisk),
                                   freedos::Pause(3000), freedos::Type("\r")});
        // DOS's own question on a critical error (on the screen only): it must never come.
        options.asStopOn = {"(A)bort", "(R)etry", "general failure"};
        // Standard input and output are the console: the prompt shows there.
        freedos::FreedosResult r =
            freedos::RunFreedosBatch(c, {"CD \\SETUP", "A:", "KORMIDEX -UC:\\SETUP\\", "C:", "CD \\"}, options);
        ASSERT_TRUE(r.bFinished) << r.Diagnosis();

        EXPECT_EQ(0, r.nErrorlevel) << r.Diagnosis();
        size_t nPrompts = 0;
        for (size_t n = r.sConsole.find("Insert disk: "); n != std::string::npos;
             n = r.sConsole.find("Insert disk: ", n + 1))
            ++nPrompts;
        EXPECT_EQ(static_cast<size_t>(row.nPrompts), nPrompts) << r.Diagnosis();
        EXPECT_EQ("first\r\nsecond\r\n", c.Exists("LOG.TXT") ? c.Read("LOG.TXT") : "");
        EXPECT_EQ((Names{"EXTRA.DAT"}), c.List("SETUP")) << "the extracted file removed, the needed one kept";
        EXPECT_TRUE(c.Exists("SETUP/EXTRA.DAT") && sExtra == c.Read("SETUP/EXTRA.DAT")) << "copied whole";
        EXPECT_EQ((Names{"KORMIDEX.EXE"}), a.List()) << "nothing written to the first disk";
        EXPECT_EQ((Names{"EXTRA.DAT"}), disk2.List()) << "nothing written to the second disk";
    }
}

}  // namespace
