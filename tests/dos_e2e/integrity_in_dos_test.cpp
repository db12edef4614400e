// The checksum trailer inside DOS: damaged packages are refused before any
// command runs, -T and -L print what the host program prints (with CR LF),
// a package without its trailer still installs, and a drive with too little
// free space is refused before anything is written.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;
using Names = std::vector<std::string>;

std::string Flip(std::string s, size_t nAt)
{
    s[nAt] = static_cast<char>(s[nAt] ^ 0x01);
    return s;
}

// FreeDOS's caught output has no line that is CR LF alone (machines.h).
std::string WithoutEmptyLines(const std::string& s)
{
    std::string sOut;
    for (size_t n = 0; n < s.size();) {
        size_t nEnd = s.find("\r\n", n);
        nEnd = nEnd == std::string::npos ? s.size() : nEnd + 2;
        if (s.compare(n, nEnd - n, "\r\n") != 0)
            sOut.append(s, n, nEnd - n);
        n = nEnd;
    }
    return sOut;
}

struct DosCase {
    const char* szName;
    std::string sPackage;
    std::string sArgs;   // after KORMIDEX; the target of an install is given here
    int nStatus;
    bool bCompareWithHost;  // standard output must be the host program's, in CR LF
    bool bRuns;             // the command leaves MARK.TXT
};

class IntegrityInDos : public scenario::OnEachMachine {};

TEST_P(IntegrityInDos, DamagedPackagesTestAndListMode)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const bool bFreedos = GetParam() == scenario::Machine::Freedos;
    const std::string sStub = scenario::PackExeBytes();
    const size_t nHead = sStub.size() + 25 + 2 * 19 + 576;
    const std::string sBig = scenario::RandomBytes(40000, 9);
    const std::string sPackage = scenario::MakePackage(
        {{"A.TXT", "alpha"}, {"BIG.BIN", sBig}},
        CrLf({"[files]", "F1=A.TXT", "F2=BIG.BIN", "[Command1]", "CmdLine=ECHO ran>MARK.TXT"}));
    ASSERT_EQ(nHead + 5 + 40000 + scenario::TrailerSize(2), sPackage.size());
    const std::string sStripped = sPackage.substr(0, sPackage.size() - scenario::TrailerSize(2));
    const std::string sFlipped = Flip(sPackage, nHead + 5 + 30000);
    // A zero byte that fills the command record: the program never reads it,
    // only the head's checksum covers it.
    const std::string sHeadFlipped = Flip(sPackage, nHead - 10);
    // 1.5 MB of files against a small drive: in DOSBox D:, which reports
    // 1 MB free; on FreeDOS an empty 1.44 MB floppy in B:.
    const std::string sSmallDrive = bFreedos ? "-UB:\\" : "-UD:\\";
    const std::string sLarge = scenario::MakePackage({{"LARGE.BIN", scenario::RandomBytes(1500000, 3)}},
                                                     CrLf({"[files]", "F1=LARGE.BIN", "[Command1]",
                                                           "CmdLine=ECHO ran>MARK.TXT"}));
    const std::vector<DosCase> rows = {
        {"TestWholePackage", sPackage, "-T", 0, true, false},
        {"TestLowerCaseSwitch", sPackage, "-t", 0, true, false},
        {"TestFlippedPayloadByte", sFlipped, "-T", 13, true, false},
        {"TestFlippedHeadByte", sHeadFlipped, "-T", 13, true, false},
        {"TestStrippedTrailer", sStripped, "-T", 0, true, false},
        {"ListWholePackage", sPackage, "-L", 0, true, false},
        {"ListStrippedTrailer", sStripped, "-l", 0, true, false},
        {"ListDamagedFooter", Flip(sPackage, sPackage.size() - 3), "-L", 2, true, false},
        {"InstallWholePackage", sPackage, "", 0, false, true},
        {"InstallFlippedPayloadByte", sFlipped, "", 13, false, false},
        {"InstallFlippedHeadByte", sHeadFlipped, "", 13, false, false},
        {"InstallDamagedFooter", Flip(sPackage, sPackage.size() - 3), "", 2, false, false},
        {"InstallStrippedTrailer", sStripped, "", 0, false, true},
        {"InstallOnTooSmallDrive", sLarge, sSmallDrive, 14, false, false},
        {"SamePackageFitsOnC", sLarge, "", 0, false, true},
    };

    // One DOS session: row n runs in C:\Pn; an install goes to C:\Tn\ unless
    // the row names a target.
    dosbox::DosFolder c;
    dosbox::DosFolder d;
    std::vector<std::string> asLines;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string sP = "P" + std::to_string(i), sT = "T" + std::to_string(i);
        c.MakeDir(sP);
        c.MakeDir(sT);
        c.Write(sP + "/KORMIDEX.EXE", rows[i].sPackage);
        std::string sArgs = rows[i].sArgs.empty() ? "-UC:\\" + sT + "\\" : rows[i].sArgs;
        asLines.push_back("CD \\" + sP);
        scenario::AppendWithOutput(GetParam(), &asLines, "KORMIDEX " + sArgs, sP + "/OUT.TXT");
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\" + sP + "\\RC.TXT");
        asLines.push_back("CD \\");
    }
    dosbox::DosboxOptions options;
    if (bFreedos)
        options.aMounts.push_back({'B', d.Path(), true});
    else
        options.aMounts.push_back({'D', d.Path(), false, 1});
    options.nTimeoutSeconds = 120;
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines, options);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    for (size_t i = 0; i < rows.size(); ++i) {
        const DosCase& row = rows[i];
        SCOPED_TRACE(row.szName);
        std::string sP = "P" + std::to_string(i), sT = "T" + std::to_string(i);
        EXPECT_EQ(row.nStatus, dosbox::ReadErrorlevel(c, sP + "/RC.TXT"));
        if (row.bCompareWithHost) {
            dosbox::DosFolder host;
            host.Write("KORMIDEX.EXE", row.sPackage);
            scenario::HostRun hostRun = scenario::RunHostPack(host.Path(), {row.sArgs});
            EXPECT_EQ(row.nStatus, hostRun.nStatus);
            EXPECT_FALSE(hostRun.sOut.empty() && row.nStatus != 2) << "the host printed nothing";
            std::string sExpected = scenario::LfToCrLf(hostRun.sOut);
            EXPECT_EQ(bFreedos ? WithoutEmptyLines(sExpected) : sExpected, c.Read(sP + "/OUT.TXT"));
        } else {
            EXPECT_EQ("", c.Read(sP + "/OUT.TXT"));
        }
        EXPECT_EQ(Names{}, c.List(sT)) << "nothing extracted, or everything removed again";
        EXPECT_EQ(row.bRuns, c.Exists(sP + "/MARK.TXT")) << "the command ran only for a whole package";
        EXPECT_TRUE(row.sPackage == c.Read(sP + "/KORMIDEX.EXE")) << "the package is left as it was";
    }
    EXPECT_EQ(Names{}, d.List()) << "a file was written on the drive that is too small";
}

KORM_RUN_ON_EACH_MACHINE(IntegrityInDos);

}  // namespace
