// A dialogue at the disk prompt: the program waits on its standard input
// until the user has put the file in place and pressed Enter.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

TEST(Interactive, UserInsertsTheDiskAndPressesEnter)
{
    TempDir dir;
    const std::string strInst = dir / "inst";
    MakeDir(strInst);
    WriteFile(strInst + "/KORMIDEX.EXE",
              Package(PlaceholderStub(), {{"A.TXT", "a"}},
                      {{"Disk 2", "DISK2.DAT", "copy DISK2.DAT GOT.DAT"}}));
    RunOptions opts;
    opts.strCwd = strInst;
    opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", dir / "log");
    const std::string strPrompt = "Insert disk: Disk 2 and press Enter.\n";

    Child child(opts, true);
    ASSERT_TRUE(child.WaitForOutput(strPrompt, 20000)) << "stdout so far: " << child.Out();
    // The program is waiting now; nothing ran but the first "cls".
    EXPECT_EQ((std::vector<std::string>{"-c cls"}), ReadLog(dir / "log"));
    WriteFile(strInst + "/DISK2.DAT", "from disk 2");
    child.Send("\n");
    Result r = child.Finish(20000);

    ASSERT_FALSE(r.bTimedOut);
    EXPECT_EQ(0, r.nStatus);
    EXPECT_EQ(strPrompt, r.strOut);
    EXPECT_EQ("", r.strErr);
    EXPECT_EQ((std::vector<std::string>{"-c cls", "-c copy DISK2.DAT GOT.DAT", "-c cls"}),
              ReadLog(dir / "log"));
    EXPECT_EQ("from disk 2", ReadFile(strInst + "/GOT.DAT").value_or("<missing>"));
    EXPECT_FALSE(Exists(strInst + "/A.TXT"));
}

}  // namespace
}  // namespace e2e
