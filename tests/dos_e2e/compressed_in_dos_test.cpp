// Compressed packages inside DOS: one packed by the host program with
// PACK.EXE as its stub installed byte for byte (files of more than one
// segment, a stored one, an empty one), the same package with a damaged
// stream stopping with 13 and its clean-up, and PACK.EXE, which cannot
// compress, refusing Compress=yes.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;
using Names = std::vector<std::string>;

class CompressedInDos : public scenario::OnEachMachine {};

std::string DosText()
{
    std::string s;
    for (int i = 0; s.size() < 150000; ++i)
        s += "DEVICE=C:\\DOS\\DRIVER" + std::to_string(i % 37) + ".SYS /X:" + std::to_string(i % 1000) + "\r\n";
    return s;
}

TEST_P(CompressedInDos, InstallsEveryFileByteForByteAndStopsAtADamagedStream)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sStub = scenario::PackExeBytes();
    ASSERT_FALSE(sStub.empty()) << KORM_PACK_EXE;
    // PACK.EXE itself is a compressed program and shrinks little; the text
    // shrinks a lot; random bytes are stored.
    const std::map<std::string, std::string> files = {
        {"CONFIG.TXT", DosText()},
        {"PACK.BIN", sStub},
        {"RANDOM.BIN", scenario::RandomBytes(40000, 7)},
        {"EMPTY.DAT", ""},
    };
    std::vector<std::string> asScript = {"[Package]", "Compress=yes", "[files]"};
    for (const auto& file : files)
        asScript.push_back("F=" + file.first);
    for (const auto& file : files)
        if (!file.second.empty())
            asScript.insert(asScript.end(),
                            {"[Command]", "CmdLine=COPY C:\\SETUP\\" + file.first + " C:\\KEEP\\" + file.first});
    const std::string sPackage = scenario::MakePackage(files, CrLf(asScript));
    ASSERT_LT(sPackage.size(), sStub.size() + 40000 + sStub.size() + 20000) << "the text is carried deflated";
    // A byte in the middle of CONFIG.TXT's stream (the first file in table
    // order: its stream follows record 0, the size table).
    const size_t nSizeTable = 4 + 5 * files.size();
    const size_t nPayload = sStub.size() + 25 + 19 * (files.size() + 1) + 576 * 3;
    std::string sDamaged = sPackage;
    sDamaged[nPayload + nSizeTable + 3000] ^= 0x10;

    dosbox::DosFolder c;
    c.MakeDir("SETUP");
    c.MakeDir("KEEP");
    c.MakeDir("BAD");
    c.Write("KORMIDEX.EXE", sPackage);
    c.Write("BAD/KORMIDEX.EXE", sDamaged);
    std::vector<std::string> asLines = {"CD \\BAD"};
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\SETUP\\", "BAD.OUT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\BAD.RC");
    asLines.push_back("CD \\");
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -T", "TEST.OUT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\TEST.RC");
    scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX -UC:\\SETUP\\", "OUT.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\RC.TXT");
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(13, dosbox::ReadErrorlevel(c, "BAD.RC")) << "a damaged stream";
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "TEST.RC"));
    EXPECT_EQ(scenario::LfToCrLf("file \"CONFIG.TXT\" " + std::to_string(files.at("CONFIG.TXT").size())
                                 + " bytes: ok\nfile \"EMPTY.DAT\" 0 bytes: ok\nfile \"PACK.BIN\" "
                                 + std::to_string(sStub.size()) + " bytes: ok\nfile \"RANDOM.BIN\" 40000 bytes: ok\n"),
              c.Read("TEST.OUT"));
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "RC.TXT"));
    for (const auto& file : files) {
        if (file.second.empty())
            continue;
        SCOPED_TRACE(file.first);
        ASSERT_TRUE(c.Exists("KEEP/" + file.first));
        const std::string sCopy = c.Read("KEEP/" + file.first);
        EXPECT_EQ(file.second.size(), sCopy.size());
        EXPECT_TRUE(file.second == sCopy) << "extracted bytes differ";
    }
    EXPECT_EQ(Names{}, c.List("SETUP")) << "every extracted file removed, after the damaged run too";
}

TEST_P(CompressedInDos, PackRefusesCompressYes)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sStub = scenario::PackExeBytes();
    ASSERT_FALSE(sStub.empty()) << KORM_PACK_EXE;
    dosbox::DosFolder c;
    c.Write("pack.exe", sStub);
    c.Write("README.TXT", "read me\r\n");
    c.Write("SETUP.INI", CrLf({"[files]", "File1=README.TXT", "[Package]", "Compress=yes"}));
    c.Write("KORMIDEX.EXE", "earlier package");
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "PACK.RC");
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(9, dosbox::ReadErrorlevel(c, "PACK.RC"));
    EXPECT_EQ("earlier package", c.Read("KORMIDEX.EXE"));
    EXPECT_FALSE(c.Exists("KORMIDEX.$$$"));
}

KORM_RUN_ON_EACH_MACHINE(CompressedInDos);

}  // namespace
