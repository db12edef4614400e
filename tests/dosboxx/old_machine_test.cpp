// The processor and DOS-version checks on the oldest machines, in DOSBox-X:
// PACK.EXE, run as the packer and as the stub of a package, refuses an
// 8086, an 80186 and an 80286 with one line on standard error and status
// 16, and runs on an 80386; it refuses a DOS older than 3.0 and runs on
// 3.30 and 5.0. Each row first asks KCPU.COM which processor it got.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dosboxx_runner.h"
#include "scenario_support.h"
#include "support/files.h"

namespace {

using Names = std::vector<std::string>;

const char* const s_szNeeds386 = "This program needs an 80386 or later processor.\r\n";
const char* const s_szNeedsDos3 = "This program needs DOS 3.0 or later.\r\n";

const std::map<std::string, std::string> s_files = {{"A.TXT", "alpha"}, {"B.BIN", "\x01\x02\x03"}};
// The installer removes what it extracted after the commands: the commands
// keep copies (the target is C:\T\).
const std::string s_sScript = scenario::CrLf({"[files]", "F1=A.TXT", "F2=B.BIN",
                                              "[Command1]", "CmdLine=COPY C:\\T\\A.TXT C:\\GOT.TXT > NUL",
                                              "[Command2]", "CmdLine=COPY C:\\T\\B.BIN C:\\GOT.BIN > NUL"});
// What the installer's two CLS print into its redirected standard output in DOSBox-X.
const char* const s_szTwoClears = "\x1b[2J\x1b[2J";

// What the host build prints for -L on sPackage.
std::string HostListing(const std::string& sPackage)
{
    dosbox::DosFolder dir;
    dir.Write("KORMIDEX.EXE", sPackage);
    scenario::HostRun run = scenario::RunHostPack(dir.Path(), {"-L"});
    EXPECT_EQ(0, run.nStatus) << run.sErr;
    return scenario::LfToCrLf(run.sOut);
}

// C:\<sDir> gets PACK.EXE with the script and its files, and <sDir>\PKG the
// package that the host made from them.
void LayOut(const dosbox::DosFolder& c, const std::string& sDir, const std::string& sPackage)
{
    scenario::WriteFiles(c, s_files, sDir);
    c.CopyIn(KORM_PACK_EXE, sDir + "/PACK.EXE");
    c.Write(sDir + "/SETUP.INI", s_sScript);
    c.MakeDir(sDir + "/PKG");
    c.Write(sDir + "/PKG/KORMIDEX.EXE", sPackage);
}

// Lines that run, in C:\<sDir>, the packer and the package in list mode,
// each through KERR.COM (standard error into the file), saving status and output.
void AppendPackAndList(std::vector<std::string>* pLines, const std::string& sDir)
{
    pLines->push_back("CD \\" + sDir);
    pLines->push_back("C:\\KERR.COM PACK.EXE -PSETUP.INI > PACK.TXT");
    dosbox::AppendSaveErrorlevel(pLines, "PACKRC.TXT");
    pLines->push_back("CD PKG");
    pLines->push_back("C:\\KERR.COM KORMIDEX.EXE -L > LIST.TXT");
    dosbox::AppendSaveErrorlevel(pLines, "LISTRC.TXT");
    pLines->push_back("CD \\");
}

// Checks what AppendPackAndList left: the refusal szRefusal (or, with
// nullptr, a package like the host's and the host's listing).
void ExpectPackAndList(const dosbox::DosFolder& c, const std::string& sDir, const char* szRefusal,
                       const std::string& sPackage)
{
    if (szRefusal != nullptr) {
        EXPECT_EQ(16, dosbox::ReadErrorlevel(c, sDir + "/PACKRC.TXT"));
        EXPECT_EQ(szRefusal, c.Read(sDir + "/PACK.TXT"));
        EXPECT_FALSE(c.Exists(sDir + "/KORMIDEX.EXE")) << "the refused packer wrote a package";
        EXPECT_EQ(16, dosbox::ReadErrorlevel(c, sDir + "/PKG/LISTRC.TXT"));
        EXPECT_EQ(szRefusal, c.Read(sDir + "/PKG/LIST.TXT"));
        return;
    }
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, sDir + "/PACKRC.TXT")) << c.Read(sDir + "/PACK.TXT");
    EXPECT_EQ("", c.Read(sDir + "/PACK.TXT"));
    EXPECT_TRUE(sPackage == c.Read(sDir + "/KORMIDEX.EXE")) << "packed in DOS as on the host";
    EXPECT_EQ(0, dosbox::ReadErrorlevel(c, sDir + "/PKG/LISTRC.TXT"));
    EXPECT_EQ(HostListing(sPackage), c.Read(sDir + "/PKG/LIST.TXT"));
}

struct ProcessorCase {
    const char* szCpuType;  // [cpu] cputype=
    const char* szProbe;    // what KCPU.COM must say
    int nProbeStatus;
    bool bRefused;
};

void PrintTo(const ProcessorCase& row, std::ostream* pOut)
{
    *pOut << "cputype=" << row.szCpuType;
}

class ProcessorInDosboxx : public ::testing::TestWithParam<ProcessorCase> {};

// Per processor: the probe; the packer and the package's list mode; an
// install; and, with DOS set to 2.11, which check speaks first.
TEST_P(ProcessorInDosboxx, OlderThan386IsRefusedBeforeAnythingElse)
{
    KORM_REQUIRE_DOSBOXX();
    const ProcessorCase& row = GetParam();
    const std::string sPackage = scenario::MakePackage(s_files, s_sScript);
    ASSERT_FALSE(sPackage.empty());

    dosbox::DosFolder c;
    c.CopyIn(KORM_CPU_PROBE, "KCPU.COM");
    c.CopyIn(KORM_ERROR_TO_OUTPUT, "KERR.COM");
    LayOut(c, "P0", sPackage);
    LayOut(c, "P1", sPackage);
    c.MakeDir("T");  // the target on the host side; the installer makes C:\T\ and removes it
    std::vector<std::string> asLines = {"KCPU > CPU.TXT"};
    dosbox::AppendSaveErrorlevel(&asLines, "CPURC.TXT");
    AppendPackAndList(&asLines, "P0");
    // Standard output alone: the refusal must not be there.
    asLines.push_back("CD \\P0\\PKG");
    asLines.push_back("KORMIDEX -L > PLAIN.TXT");
    asLines.push_back("C:\\KERR.COM KORMIDEX.EXE -UC:\\T\\ > INSTALL.TXT");
    dosbox::AppendSaveErrorlevel(&asLines, "INSTRC.TXT");
    asLines.push_back("CD \\");
    asLines.push_back("VER SET 2 11");
    AppendPackAndList(&asLines, "P1");
    asLines.push_back("VER SET 5 0");

    dosboxx::DosboxxResult r = dosboxx::RunBatch(row.szCpuType, c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    if (r.nCrashes > 0)
        std::printf("note: DOSBox-X crashed %d time(s) before this run finished\n", r.nCrashes);

    ASSERT_EQ(std::string(row.szProbe) + "\r\n", c.Read("CPU.TXT")) << "cputype=" << row.szCpuType << " did not take effect";
    ASSERT_EQ(row.nProbeStatus, dosbox::ReadErrorlevel(c, "CPURC.TXT"));

    {
        SCOPED_TRACE("DOS 5.0");
        ExpectPackAndList(c, "P0", row.bRefused ? s_szNeeds386 : nullptr, sPackage);
    }
    {
        SCOPED_TRACE("install");
        if (row.bRefused) {
            EXPECT_EQ("", c.Read("P0/PKG/PLAIN.TXT")) << "the refusal goes to standard error only";
            EXPECT_EQ(16, dosbox::ReadErrorlevel(c, "P0/PKG/INSTRC.TXT"));
            EXPECT_EQ(s_szNeeds386, c.Read("P0/PKG/INSTALL.TXT"));
            EXPECT_EQ(Names{}, c.List("T"));
            EXPECT_FALSE(c.Exists("GOT.TXT")) << "no command ran";
        } else {
            EXPECT_EQ(HostListing(sPackage), c.Read("P0/PKG/PLAIN.TXT"));
            EXPECT_EQ(0, dosbox::ReadErrorlevel(c, "P0/PKG/INSTRC.TXT")) << c.Read("P0/PKG/INSTALL.TXT");
            EXPECT_EQ(s_szTwoClears, c.Read("P0/PKG/INSTALL.TXT"));
            EXPECT_EQ("alpha", c.Read("GOT.TXT")) << "the commands ran on the extracted files";
            EXPECT_EQ("\x01\x02\x03", c.Read("GOT.BIN"));
            EXPECT_EQ(Names{}, c.List("T")) << "the extracted files were removed";
        }
    }
    {
        // The processor is checked before the DOS version.
        SCOPED_TRACE("DOS 2.11");
        ExpectPackAndList(c, "P1", row.bRefused ? s_szNeeds386 : s_szNeedsDos3, sPackage);
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, ProcessorInDosboxx,
                         ::testing::Values(ProcessorCase{"8086", "8086", 0, true},
                                           ProcessorCase{"80186", "80186", 1, true},
                                           ProcessorCase{"286", "286", 2, true},
                                           ProcessorCase{"386", "386", 3, false}),
                         [](const ::testing::TestParamInfo<ProcessorCase>& info) {
                             return std::string("cputype_") + info.param.szCpuType;
                         });

struct DosVersionCase {
    const char* szVer;  // the arguments of VER SET
    bool bRefused;
};

// On an 80386, one session in which VER SET changes the reported version
// before each row; each row packs and lists in a folder of its own.
TEST(DosVersionInDosboxx, OlderThan3IsRefused)
{
    KORM_REQUIRE_DOSBOXX();
    const std::vector<DosVersionCase> rows = {
        {"2 0", true}, {"2 11", true}, {"3 0", false}, {"3 30", false}, {"5 0", false},
    };
    const std::string sPackage = scenario::MakePackage(s_files, s_sScript);
    ASSERT_FALSE(sPackage.empty());

    dosbox::DosFolder c;
    c.CopyIn(KORM_CPU_PROBE, "KCPU.COM");
    c.CopyIn(KORM_ERROR_TO_OUTPUT, "KERR.COM");
    std::vector<std::string> asLines = {"KCPU > CPU.TXT"};
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string sDir = "P" + std::to_string(i);
        LayOut(c, sDir, sPackage);
        asLines.push_back(std::string("VER SET ") + rows[i].szVer);
        asLines.push_back("VER > " + sDir + "\\VER.TXT");
        AppendPackAndList(&asLines, sDir);
    }
    asLines.push_back("VER SET 5 0");

    dosboxx::DosboxxResult r = dosboxx::RunBatch("386", c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;
    ASSERT_EQ("386\r\n", c.Read("CPU.TXT"));
    for (size_t i = 0; i < rows.size(); ++i) {
        const DosVersionCase& row = rows[i];
        SCOPED_TRACE(std::string("VER SET ") + row.szVer);
        std::string sDir = "P" + std::to_string(i);
        std::string sMajor(row.szVer, 1), sMinor(row.szVer + 2);
        if (sMinor.size() < 2)
            sMinor = "0" + sMinor;
        EXPECT_NE(std::string::npos, c.Read(sDir + "/VER.TXT").find("DOS version " + sMajor + "." + sMinor))
            << "VER SET did not take effect: " << c.Read(sDir + "/VER.TXT");
        ExpectPackAndList(c, sDir, row.bRefused ? s_szNeedsDos3 : nullptr, sPackage);
    }
}

}  // namespace
