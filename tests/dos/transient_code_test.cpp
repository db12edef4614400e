// The transient code of PACK.EXE as its map shows it: behind the code that
// stays, in whole paragraphs, large, holding the phases that end before the
// first command and nothing that runs after the release (the command run,
// the copy of needed files, the clean-up, the break handler).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos_test_support.h"

namespace {

// The input sections of the code, by output section (.text or .transient).
void CodeSections(std::vector<std::string>* pResident, std::vector<std::string>* pTransient)
{
    std::ifstream in(std::string(KORM_PACK_IMAGE) + ".map");
    std::string sLine, sOutput;
    while (std::getline(in, sLine)) {
        std::istringstream ss(sLine);
        std::string sFirst;
        if (!(ss >> sFirst))
            continue;
        if (sLine[0] != ' ') {
            sOutput = sFirst;
            continue;
        }
        if (sLine.compare(0, 7, " .text.") != 0)
            continue;
        if (sOutput == ".text")
            pResident->push_back(sFirst);
        else if (sOutput == ".transient")
            pTransient->push_back(sFirst);
    }
}

bool AnyHolds(const std::vector<std::string>& as, const std::string& sPart)
{
    for (const std::string& s : as)
        if (s.find(sPart) != std::string::npos)
            return true;
    return false;
}

TEST(TransientCode, LiesBehindTheRestAndHoldsOnlyWhatEndsBeforeTheCommands)
{
    long nResident = MapSymbol(KORM_PACK_IMAGE, "__resident_bytes");
    long nCode = MapSymbol(KORM_PACK_IMAGE, "__code_bytes");
    long nParas = MapSymbol(KORM_PACK_IMAGE, "__transient_paras");
    ASSERT_GT(nResident, 0) << "no map file beside PACK.IMG";
    std::printf("code: %ld bytes, of which %ld transient\n", nCode, nCode - nResident);
    EXPECT_EQ(nResident % 16, 0);
    EXPECT_EQ(nParas * 16, nCode - nResident);
    // Pack mode alone is larger: a split that found nothing would show here.
    EXPECT_GE(nCode - nResident, 12288);

    std::vector<std::string> resident, transient;
    CodeSections(&resident, &transient);
    // Mangled names, as the sections carry them (a clone adds a suffix).
    const char* const aszTransient[] = {"9PackFiles", "11TestPackage", "11ListPackage", "14ExtractPackage",
                                        "11LoadPackage", "14BuildArguments", "10WalkLevels", "12findexisting"};
    for (const char* sz : aszTransient) {
        EXPECT_TRUE(AnyHolds(transient, sz)) << sz << " is not transient";
        EXPECT_FALSE(AnyHolds(resident, sz)) << sz << " stays";
    }
    const char* const aszResident[] = {"11UnpackFiles", "16RemoveMadeLevels", "15RemoveExtracted", "10CopyChunks",
                                       "12CreateOutput", "11CloseOutput", "OnBreakInterrupt", "11ReportStays",
                                       "4plat6system", "6Format", "10HeapTakeBack"};
    for (const char* sz : aszResident)
        EXPECT_FALSE(AnyHolds(transient, sz)) << sz << " runs after the release but is transient";
}

}  // namespace
