// Compressed packages inside DOS: one packed by the host program with
// PACKZ.EXE as its stub installed byte for byte (files of more than one
// segment, a stored one, an empty one), the same package with a damaged
// stream stopping with 13 and its clean-up, the same package behind
// PACK.EXE, which reads none, refused in every mode, and neither DOS
// program making a compressed package.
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
    const std::string sStub = scenario::PackzExeBytes();
    ASSERT_FALSE(sStub.empty()) << KORM_PACKZ_EXE;
    // PACKZ.EXE itself is a compressed program and shrinks little; the text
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
    const std::string sPackage = scenario::MakePackage(files, CrLf(asScript), sStub);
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

// Pack refuses PACK.EXE as the stub of a compressed package; put in front
// of one in place of PACKZ.EXE (the tables are found by their marker), it
// refuses the package before it writes anything.
TEST_P(CompressedInDos, PackExeRefusesThemInEveryMode)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sPlain = scenario::PackExeBytes();
    const std::string sZ = scenario::PackzExeBytes();
    ASSERT_FALSE(sPlain.empty()) << KORM_PACK_EXE;
    ASSERT_FALSE(sZ.empty()) << KORM_PACKZ_EXE;
    const std::string sPackage = scenario::MakePackage(
        {{"CONFIG.TXT", DosText()}},
        CrLf({"[Package]", "Compress=yes", "[files]", "F=CONFIG.TXT", "[Command]", "CmdLine=ECHO ran>C:\\RAN.TXT"}), sZ);
    ASSERT_GT(sPackage.size(), sZ.size());
    dosbox::DosFolder c;
    c.MakeDir("SETUP");
    c.Write("KORMIDEX.EXE", sPlain + sPackage.substr(sZ.size()));
    std::vector<std::string> asLines;
    for (const char* szMode : {"U", "T", "L"}) {
        std::string sMode = szMode;
        std::string sArgs = sMode == "U" ? "-UC:\\SETUP\\" : "-" + sMode;
        scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX " + sArgs, sMode + ".OUT");
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\" + sMode + ".RC");
    }
    // Standard error caught by the probe, which gives no status of its own.
    asLines.push_back("C:\\RTPROBE ERRTO C:\\ERR.TXT KORMIDEX -T");
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    for (const char* szMode : {"U", "T", "L"}) {
        SCOPED_TRACE(szMode);
        EXPECT_EQ(2, dosbox::ReadErrorlevel(c, std::string(szMode) + ".RC")) << r.sLog;
        EXPECT_EQ("", c.Exists(std::string(szMode) + ".OUT") ? c.Read(std::string(szMode) + ".OUT") : "?");
    }
    EXPECT_EQ("\"KORMIDEX.EXE\" is a compressed package, which this program cannot read\r\n",
              c.Exists("ERR.TXT") ? c.Read("ERR.TXT") : "") << r.sLog;
    EXPECT_EQ(Names{}, c.List("SETUP")) << "nothing extracted";
    EXPECT_FALSE(c.Exists("RAN.TXT")) << "no command ran";
}

// No DOS program makes a compressed package: PACK.EXE cannot compress, and
// PACKZ.EXE does not pack at all, not even an uncompressed package. Both
// leave an earlier package as it was.
TEST_P(CompressedInDos, NeitherProgramPacksACompressedPackage)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sStub = scenario::PackExeBytes();
    const std::string sZ = scenario::PackzExeBytes();
    ASSERT_FALSE(sStub.empty()) << KORM_PACK_EXE;
    ASSERT_FALSE(sZ.empty()) << KORM_PACKZ_EXE;
    dosbox::DosFolder c;
    c.Write("pack.exe", sStub);
    c.Write("PACKZ.EXE", sZ);
    c.CopyIn(KORM_RUNTIME_PROBE, "RTPROBE.EXE");
    c.Write("README.TXT", "read me\r\n");
    c.Write("SETUP.INI", CrLf({"[files]", "File1=README.TXT", "[Package]", "Compress=yes"}));
    c.Write("PLAIN.INI", CrLf({"[files]", "File1=README.TXT"}));
    c.Write("KORMIDEX.EXE", "earlier package");
    std::vector<std::string> asLines = {"PACK -PSETUP.INI > PACK.OUT"};
    dosbox::AppendSaveErrorlevel(&asLines, "PACK.RC");
    for (const char* szScript : {"SETUP", "PLAIN"}) {
        asLines.push_back(std::string("PACKZ -P") + szScript + ".INI > " + szScript + ".OUT");
        dosbox::AppendSaveErrorlevel(&asLines, std::string(szScript) + ".RC");
    }
    asLines.push_back("C:\\RTPROBE ERRTO C:\\ERR.TXT PACKZ -PPLAIN.INI");
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    EXPECT_EQ(9, dosbox::ReadErrorlevel(c, "PACK.RC"));
    EXPECT_EQ(9, dosbox::ReadErrorlevel(c, "SETUP.RC"));
    EXPECT_EQ(9, dosbox::ReadErrorlevel(c, "PLAIN.RC"));
    EXPECT_EQ("this program does not pack; pack with PACK.EXE or the host build\r\n",
              c.Exists("ERR.TXT") ? c.Read("ERR.TXT") : "") << r.sLog;
    EXPECT_EQ("earlier package", c.Read("KORMIDEX.EXE"));
    EXPECT_FALSE(c.Exists("KORMIDEX.$$$"));
}

KORM_RUN_ON_EACH_MACHINE(CompressedInDos);

}  // namespace
