// The two DOS machines that every scenario runs on: DOSBox, whose DOS is
// an emulation of its own, and FreeDOS (kernel and FreeCOM) booted in QEMU.
// Both take the same batch lines and host folders: C: is a folder, the
// mounts add floppies (A:, B:), and after the run the folders hold what
// DOS left on those drives. A program's standard output is caught with
// AppendWithOutput, which each machine does its own way.
//
//   class InstallInDos : public scenario::OnEachMachine {};
//   TEST_P(InstallInDos, Works) {
//       KORM_REQUIRE_MACHINE(GetParam());
//       scenario::MachineRun r = scenario::RunBatch(GetParam(), c, asLines, options);
//       ASSERT_TRUE(r.bFinished) << r.sLog;
//   }
//   KORM_RUN_ON_EACH_MACHINE(InstallInDos);
#ifndef TESTS_DOS_E2E_MACHINES_H
#define TESTS_DOS_E2E_MACHINES_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "dosbox_runner.h"
#include "support/require.h"

namespace scenario {

enum class Machine { Dosbox, Freedos };

// "DOSBox" or "FreeDOS"; also the last part of each test's name.
std::string MachineName(Machine machine);
// Prints the machine's name in gtest messages.
void PrintTo(Machine machine, std::ostream* pOut);
// Why the machine cannot run here ("" when it can).
std::string UnavailableReason(Machine machine);

struct MachineRun {
    bool bFinished = false;  // the batch ran to its last line
    std::string sLog;        // what the machine showed and said, for failure messages
    std::string sConsole;    // FreeDOS: the console (standard error shows there); DOSBox: ""
};

// Appends the line sCommand with its standard output caught in the file
// sFile of C: (relative to C:\, "P0/OUT.TXT"), which the folder holds after
// RunBatch. DOSBox redirects into the file itself. FreeDOS redirects to
// COM2 between two marker lines and the file is written from COM2's bytes
// after the run: a COMMAND /C started by a program whose standard output is
// a file writes nothing there (nor into files it redirects to itself).
// FreeDOS also puts empty lines there that are not the program's: every
// line that is CR LF alone is left out of the file.
void AppendWithOutput(Machine machine, std::vector<std::string>* pLines, const std::string& sCommand,
                      const std::string& sFile);

// Runs asLines as a batch with C:\ current, folder c as C: and the mounts
// of options (FreeDOS takes A: and B: only); bounded by options' timeout.
MachineRun RunBatch(Machine machine, const dosbox::DosFolder& c, const std::vector<std::string>& asLines,
                    const dosbox::DosboxOptions& options = dosbox::DosboxOptions());

// The fixture of a scenario that runs on each machine.
class OnEachMachine : public ::testing::TestWithParam<Machine> {};

}  // namespace scenario

// Skips the test when the machine cannot run; in CI (CI set) that is a failure.
#define KORM_REQUIRE_MACHINE(machine) \
    KORM_REQUIRE(::scenario::MachineName(machine), ::scenario::UnavailableReason(machine))

// Instantiates the TEST_Ps of Suite once per machine, named after it.
#define KORM_RUN_ON_EACH_MACHINE(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Machines, Suite,                                                    \
                             ::testing::Values(::scenario::Machine::Dosbox, ::scenario::Machine::Freedos), \
                             [](const ::testing::TestParamInfo<::scenario::Machine>& info) {     \
                                 return ::scenario::MachineName(info.param);                     \
                             })

#endif
