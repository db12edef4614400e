// Runs DOS programs on a real DOS kernel for tests: FreeDOS booted headless
// in QEMU (TCG), with host folders turned into disk images and back.
//
//   #include "freedos_runner.h"
//
//   TEST(MyScenario, Runs) {
//       KORM_REQUIRE_FREEDOS();            // skip (or, with CI set, fail) without QEMU or mtools
//       dosbox::DosFolder c;               // becomes the hard disk C:
//       dosbox::DosFolder a, disk2;        // the customer's floppy in A:, a second disk
//       a.Write("KORMIDEX.EXE", sPackage);
//       freedos::FreedosOptions options;
//       options.aMounts.push_back({'A', a.Path(), true});
//       options.aDisks.push_back({"DISK2", disk2.Path()});
//       options.aSteps = {freedos::WaitFor("Insert disk:"), freedos::Insert('A', "DISK2"),
//                         freedos::Pause(3000), freedos::Type("\r")};
//       freedos::FreedosResult r = freedos::RunFreedosBatch(c, {"A:", "KORMIDEX -UC:\\"}, options);
//       ASSERT_TRUE(r.bFinished) << r.Diagnosis();
//       EXPECT_EQ(0, r.nErrorlevel);
//   }
//
// The machine boots from A:, whose image is the customer's floppy plus the
// two system files KERNEL.SYS and CONFIG.SYS (left out when the files are
// copied back). The command interpreter is FreeCOM from C:\FDRUN\ (COMSPEC);
// that folder also holds the batch of the lines and the power-off program,
// and is left out of the copy back. The lines run with C:\ current, like
// the DOSBox runner's; after the last one the machine powers off and
// reports the ERRORLEVEL of that moment (0..127). Then every disk's files
// (C:, A:, B:, and each swap disk as it was last seen) replace the contents
// of its host folder; names come back as DOS stores them, in upper case.
//
// The console is COM1: the BIOS mirrors the text screen there and feeds
// bytes typed into it to the keyboard. Standard output that is not
// redirected reaches it; a few interpreter texts are written straight to
// video memory and show only in a Screen() snapshot. Steps run in order
// while the console is read: wait for a text, swap or empty a floppy drive,
// type, send Ctrl-C or Ctrl-Break from the keyboard, pause, wait for writes
// to C:. FreeDOS sees a
// swapped floppy only when the drive has been idle for about 2 s (the BIOS
// reports no change line), so pause about 3 s after a swap before the key
// that makes DOS look at the disk. Every run is bounded by its timeout.
//
// COM2 is a second serial port whose bytes come back whole in
// FreedosResult::sCom2: redirect a program's standard output there
// (PROG > COM2) rather than into a file when it starts commands. FreeCOM
// 0.82 pl 3, run as COMMAND /C by a program whose standard output is a file,
// writes nothing through standard output, not even into a file that its own
// command line redirects to (ECHO x>F.TXT leaves F.TXT empty); with a device
// there it behaves.
// Set KORM_KEEP_DOS_FOLDERS=1 to keep the images and logs for a look.
#ifndef TESTS_FREEDOS_FREEDOS_RUNNER_H
#define TESTS_FREEDOS_FREEDOS_RUNNER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dosbox_runner.h"
#include "support/require.h"

namespace freedos {

// Why FreeDOS cannot run here ("" when it can).
std::string UnavailableReason();

enum class Action { WaitFor, WaitForScreen, WaitForWrites, Insert, Eject, Type, CtrlC, CtrlBreak, Pause, Screen };

struct Step {
    Action action;
    std::string sText;      // WaitFor: console text; Insert: disk name; Type: bytes typed
    char chDrive = 'A';     // Insert, Eject: 'A' or 'B'
    int nMilliseconds = 0;  // Pause
    uint64_t ullBytes = 0;  // WaitForWrites
};

// Waits until sText appears on the console behind the end of the previous
// WaitFor's match, so waiting twice for one text waits for two occurrences.
Step WaitFor(const std::string& sText);
// Waits until sText is on the text screen (for the texts that go to video
// memory only and never reach the console).
Step WaitForScreen(const std::string& sText);
// Waits until the hard disk C: has taken ullBytes of writes more than it had
// when the step was reached: a way to act in the middle of a long write
// that the console does not show.
Step WaitForWrites(uint64_t ullBytes);
// Puts the named disk of FreedosOptions::aDisks into the drive (a swap).
Step Insert(char chDrive, const std::string& sDisk);
// Takes the disk out: the drive is empty.
Step Eject(char chDrive);
// Types bytes on the console ("\r" is Enter).
Step Type(const std::string& sKeys);
// Ctrl-C and Ctrl-Break pressed on the keyboard.
Step CtrlC();
Step CtrlBreak();
Step Pause(int nMilliseconds);
// Keeps the text screen of this moment in FreedosResult::asScreens.
Step Screen();

// A disk that a step can put into a drive: the files of a host folder.
struct SwapDisk {
    std::string sName;
    std::string sHostDir;
};

struct FreedosOptions {
    int nTimeoutSeconds = 120;  // TCG emulation on a busy machine can be several times slower than idle
    // 'A' and 'B', floppies of 1.44 MB (bFloppy is not looked at). B: exists
    // only when it is given here.
    std::vector<dosbox::DosMount> aMounts;
    std::vector<SwapDisk> aDisks;
    std::vector<Step> aSteps;
    // Texts that end the run at once (bStopped) when the console or a
    // Screen() snapshot shows them, say a question the scenario must never
    // see (DOS's critical-error question shows on the screen only).
    std::vector<std::string> asStopOn;
    // Lines added to CONFIG.SYS (BREAK=ON, say).
    std::vector<std::string> asConfigLines;
    // Size of the partition of C:, in KiB.
    uint32_t ulHardDiskKilobytes = 32 * 1024;
    // Bytes a second that drive B: reads and writes at most, whichever disk
    // is in it (QEMU's throttling); 0: as fast as the host.
    uint32_t ulDriveBBytesPerSecond = 0;
};

struct FreedosResult {
    bool bFinished = false;  // the batch ran to its end and the machine powered off
    bool bTimedOut = false;  // QEMU was killed at the timeout
    bool bStopped = false;   // a text of asStopOn appeared (sStoppedOn)
    int nErrorlevel = -1;    // ERRORLEVEL after the last line, when bFinished
    std::string sStoppedOn;
    std::string sConsole;                // everything the console showed, escape sequences removed
    std::vector<std::string> asScreens;  // Screen() snapshots, and the screen at a timeout or stop
    std::string sCom2;                   // every byte written to COM2, as it was written
    std::string sLog;                    // the runner's and QEMU's own messages
    // Console, screens and log, for a failure message.
    std::string Diagnosis() const;
};

// Runs asLines as a batch on FreeDOS with folder c as the hard disk C:.
FreedosResult RunFreedosBatch(const dosbox::DosFolder& c, const std::vector<std::string>& asLines,
                              const FreedosOptions& options = FreedosOptions());

// The parts of the runner that need no machine, for its own tests.
// The 512-byte master boot record of a disk of unCylinders x 16 heads x 63
// sectors with one primary FAT partition from sector 63 to the end.
std::string MasterBootRecord(uint16_t unCylinders);
// Console bytes without the terminal's escape sequences; CR LF and lone CR become LF.
std::string PlainConsoleText(const std::string& sRaw);
// The 80 x 25 text screen from the bytes of video memory at B800:0000
// (character, attribute pairs), one line per row with trailing blanks removed.
std::string ScreenText(const std::string& sVideoMemory);

}  // namespace freedos

// Skips the test when QEMU or mtools are missing; in CI (CI set) that is a failure.
#define KORM_REQUIRE_FREEDOS() KORM_REQUIRE("FreeDOS in QEMU", ::freedos::UnavailableReason())

#endif
