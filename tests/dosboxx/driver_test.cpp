// The DOSBox-X runner itself: files go to C: and come back byte for byte,
// a crashed emulator is started again a bounded number of times and says
// so, and a batch that never ends is stopped at the timeout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosboxx_runner.h"

namespace {

// Every byte value, and more than the 8 KiB that a pooled Node Buffer spans.
std::string AllBytes()
{
    std::string s;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b)
            s += static_cast<char>((b + i) & 0xFF);
    return s;
}

struct DriverCase {
    const char* szName;
    int nCrashRuns;
    int nAttempts;
    int nTimeoutSeconds;
    bool bNeverEnds;  // the batch waits for a key that never comes
    bool bFinished, bCrashed, bTimedOut;
    int nExpectedAttempts, nExpectedCrashes;
};

TEST(DosboxxDriver, CrashesAreRetriedAndTimeoutsStopTheRun)
{
    KORM_REQUIRE_DOSBOXX();
    const std::vector<DriverCase> rows = {
        {"FirstRunFinishes", 0, 3, 120, false, true, false, false, 1, 0},
        {"CrashedRunIsStartedAgain", 2, 3, 120, false, true, false, false, 3, 2},
        {"CrashOnEveryAttemptIsReported", 9, 2, 120, false, false, true, false, 2, 2},
        {"BatchThatNeverEndsTimesOut", 0, 3, 8, true, false, false, true, 1, 0},
    };
    const std::string sBytes = AllBytes();
    for (const DriverCase& row : rows) {
        SCOPED_TRACE(row.szName);
        dosbox::DosFolder c;
        c.MakeDir("SUB");
        c.Write("SUB/IN.BIN", sBytes);
        std::vector<std::string> asLines = {"COPY SUB\\IN.BIN OUT.BIN > NUL", "MD NEW", "ECHO made> NEW\\MADE.TXT"};
        if (row.bNeverEnds)
            asLines.push_back("PAUSE");
        dosboxx::DosboxxOptions options;
        options.nAttempts = row.nAttempts;
        options.nCrashRuns = row.nCrashRuns;
        options.nTimeoutSeconds = row.nTimeoutSeconds;
        dosboxx::DosboxxResult r = dosboxx::RunBatch("286", c, asLines, options);

        EXPECT_EQ(row.bFinished, r.bFinished) << r.sLog;
        EXPECT_EQ(row.bCrashed, r.bCrashed) << r.sLog;
        EXPECT_EQ(row.bTimedOut, r.bTimedOut) << r.sLog;
        EXPECT_EQ(row.nExpectedAttempts, r.nAttempts) << r.sLog;
        EXPECT_EQ(row.nExpectedCrashes, r.nCrashes) << r.sLog;
        EXPECT_TRUE(sBytes == c.Read("SUB/IN.BIN")) << "the input is left as it was";
        EXPECT_FALSE(c.Exists("KRUN.BAT"));
        EXPECT_FALSE(c.Exists("KSTDOUT.TXT"));
        if (row.bFinished) {
            EXPECT_TRUE(sBytes == c.Read("OUT.BIN")) << "a copy made in DOS comes back byte for byte";
            EXPECT_EQ("made\r\n", c.Read("NEW/MADE.TXT"));
        } else {
            EXPECT_FALSE(c.Exists("OUT.BIN")) << "files come back only from a finished run";
        }
        if (row.nExpectedCrashes > 0) {
            EXPECT_NE(std::string::npos, r.sLog.find("emulator crashed")) << r.sLog;
        }
    }
}

}  // namespace
