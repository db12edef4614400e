// Runs a batch in DOSBox-X with a chosen processor, for the tests of the
// oldest machines. DOSBox-X is the WebAssembly build of the npm package
// "emulators" (installed into build/dosboxx by the build), driven headless
// under Node by dosboxx_driver.js.
//
//   TEST(OldMachine, Refuses) {
//       KORM_REQUIRE_DOSBOXX();          // skip (or, with CI set, fail) without node or the package
//       dosbox::DosFolder c;             // C:; after the run it holds every file DOS left there
//       c.CopyIn(KORM_PACK_EXE, "PACK.EXE");
//       std::vector<std::string> asLines = {"PACK > OUT.TXT"};
//       dosbox::AppendSaveErrorlevel(&asLines, "RC.TXT");
//       dosboxx::DosboxxResult r = dosboxx::RunBatch("286", c, asLines);
//       ASSERT_TRUE(r.bFinished) << r.sLog;
//       EXPECT_EQ(16, dosbox::ReadErrorlevel(c, "RC.TXT"));
//   }
//
// The lines become C:\KRUN.BAT, called from [autoexec] with C:\ current.
// Only standard output can be redirected, and the emulator shows neither
// the screen nor standard error: run a program through KERR.COM to catch
// its standard error in the redirected file. An unknown cputype silently
// gives a 486-class processor, so a row proves its processor with KCPU.COM.
#ifndef TESTS_DOSBOXX_DOSBOXX_RUNNER_H
#define TESTS_DOSBOXX_DOSBOXX_RUNNER_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dosbox_runner.h"
#include "support/require.h"

namespace dosboxx {

// Why DOSBox-X cannot run here ("" when it can).
std::string UnavailableReason();

struct DosboxxOptions {
    int nTimeoutSeconds = 120;  // for one attempt
    int nAttempts = 3;          // runs started at most; a crashed run is started again
    int nCrashRuns = 0;         // the first n runs crash on purpose (a test of the retries)
};

struct DosboxxResult {
    bool bFinished = false;  // the batch ran to its end and the files came back
    bool bCrashed = false;   // the emulator crashed on every attempt
    bool bTimedOut = false;  // the batch did not end within the timeout
    int nAttempts = 0;       // runs started; more than one when the emulator crashed
    int nCrashes = 0;
    std::string sLog;        // what the driver said, and the emulator's console
};

// Runs asLines as a batch in DOSBox-X with [cpu] cputype=sCpuType and the
// folder c as C:. A run in which the emulator itself crashes is started
// again from the same files, up to options.nAttempts runs in all; the files
// come back into c only from a finished run. The runner's own files
// (KRUN.BAT, KSTDOUT.TXT) are removed from c afterwards.
DosboxxResult RunBatch(const std::string& sCpuType, const dosbox::DosFolder& c,
                       const std::vector<std::string>& asLines, const DosboxxOptions& options = DosboxxOptions());

}  // namespace dosboxx

// Skips the test when DOSBox-X cannot run; in CI (CI set) that is a failure.
#define KORM_REQUIRE_DOSBOXX() KORM_REQUIRE("DOSBox-X", ::dosboxx::UnavailableReason())

#endif
