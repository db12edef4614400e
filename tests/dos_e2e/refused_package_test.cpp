// Packages that the installer refuses inside DOS: cut short as by a broken
// download, a bare stub, and no package at all. Nothing may be extracted
// and no command may run.
#include <gtest/gtest.h>

#include "machines.h"
#include "scenario_support.h"

namespace {

using scenario::CrLf;
using Names = std::vector<std::string>;

struct RefusedCase {
    const char* szName;
    std::string sPackage;  // the bytes of KORMIDEX.EXE; the row has none when bNoPackage
    bool bNoPackage;
    int nStatus;
};

class RefusedPackageInDos : public scenario::OnEachMachine {};

TEST_P(RefusedPackageInDos, CutOrMissingPackagesRunNothing)
{
    KORM_REQUIRE_MACHINE(GetParam());
    const std::string sStub = scenario::PackExeBytes();
    const size_t nHead = sStub.size() + 25 + 2 * 19 + 576;
    // The command creates the marker MARK.TXT beside the package.
    const std::string sPackage = scenario::MakePackage(
        {{"A.TXT", "alpha"}, {"BIG.BIN", scenario::RandomBytes(40000, 7)}},
        CrLf({"[files]", "F1=A.TXT", "F2=BIG.BIN", "[Command1]", "CmdLine=ECHO ran>MARK.TXT"}));
    ASSERT_EQ(nHead + 5 + 40000 + scenario::TrailerSize(2), sPackage.size());
    const std::vector<RefusedCase> rows = {
        {"WholePackageInstalls", sPackage, false, 0},  // shows that the command would leave its marker
        {"LastByteMissing", sPackage.substr(0, sPackage.size() - 1), false, 2},
        {"CutInsideTheLastFile", sPackage.substr(0, nHead + 5 + 20000), false, 2},
        {"CutInsideTheFirstFile", sPackage.substr(0, nHead + 2), false, 2},
        {"CutInsideTheCommandTable", sPackage.substr(0, nHead - 300), false, 2},
        {"CutBehindTheMarker", sPackage.substr(0, sStub.size() + 22), false, 2},
        {"BareStubIsNoPackage", sStub, false, 2},
        {"NoPackageInTheCurrentDirectory", "", true, 1},
    };

    // One DOS session: row n runs in C:\Pn with the target C:\Tn\.
    dosbox::DosFolder c;
    std::vector<std::string> asLines;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string sP = "P" + std::to_string(i), sT = "T" + std::to_string(i);
        c.MakeDir(sP);
        c.MakeDir(sT);
        if (!rows[i].bNoPackage)
            c.Write(sP + "/KORMIDEX.EXE", rows[i].sPackage);
        asLines.push_back("CD \\" + sP);
        // Without a package here, the installer is started from P0.
        asLines.push_back(std::string(rows[i].bNoPackage ? "C:\\P0\\" : "") + "KORMIDEX -UC:\\" + sT + "\\ > OUT.TXT");
        dosbox::AppendSaveErrorlevel(&asLines, "C:\\" + sP + "\\RC.TXT");
        asLines.push_back("CD \\");
    }
    scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines);
    ASSERT_TRUE(r.bFinished) << r.sLog;

    for (size_t i = 0; i < rows.size(); ++i) {
        const RefusedCase& row = rows[i];
        SCOPED_TRACE(row.szName);
        std::string sP = "P" + std::to_string(i), sT = "T" + std::to_string(i);
        EXPECT_EQ(row.nStatus, dosbox::ReadErrorlevel(c, sP + "/RC.TXT"));
        EXPECT_EQ("", c.Read(sP + "/OUT.TXT")) << "messages go to standard error, not to standard output";
        EXPECT_EQ(Names{}, c.List(sT)) << "nothing extracted, or everything removed again";
        EXPECT_EQ(row.nStatus == 0, c.Exists(sP + "/MARK.TXT")) << "the command ran only for the whole package";
        if (!row.bNoPackage) {
            EXPECT_TRUE(row.sPackage == c.Read(sP + "/KORMIDEX.EXE")) << "the package is left as it was";
        }
    }
}

KORM_RUN_ON_EACH_MACHINE(RefusedPackageInDos);

}  // namespace
