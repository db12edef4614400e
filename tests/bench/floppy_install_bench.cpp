// One floppy install on FreeDOS, for tests/bench/floppy_install.sh: FreeDOS
// boots from A:, the customer's first floppy is in B:, the hard disk C:
// starts with the files of C_DIR (KTICK.COM, and KEAT.COM for --free).
//
//   floppy_install_bench [--free PARAGRAPHS] [--rate BYTES-PER-S] [--no-install] C_DIR DISK1_DIR [DISK2_DIR ...]
//
// Runs "KORMIDEX -UC:\SETUP\" from B: and, each time it asks for
// "Disk N", puts DISKN_DIR into B:, waits 3 s (FreeDOS notices a new disk
// only in a drive idle for about 2 s) and presses Enter. KTICK.COM notes
// the BIOS tick count before and after the install in C:\TICKS.TXT. With
// --free, KEAT.COM first leaves only that many paragraphs free (a run in
// which FreeCOM reports "Out of memory" is stopped); with --rate, drive B:
// moves at most that many bytes a second, as a real drive would; with
// --no-install the same session runs everything but the install, which
// gives the session's own time. Afterwards
// the files of C: replace C_DIR's; the program prints the installer's
// ERRORLEVEL and the host's wall time of the whole session (disks made,
// boot, install, power-off, disks read back) and exits 0, or 125 when the
// run did not end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "freedos_runner.h"

int main(int argc, char** argv)
{
    int i = 1;
    std::string sFree;
    unsigned long ulRate = 0;
    bool bInstall = true;
    for (; i + 1 < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--free") == 0)
            sFree = argv[++i];
        else if (std::strcmp(argv[i], "--rate") == 0)
            ulRate = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--no-install") == 0)
            bInstall = false;
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: floppy_install_bench [--free PARAGRAPHS] [--rate BYTES-PER-S] [--no-install] C_DIR DISK1_DIR [DISK2_DIR ...]\n");
        return 125;
    }
    std::string sReason = freedos::UnavailableReason();
    if (!sReason.empty()) {
        std::fprintf(stderr, "FreeDOS cannot run here: %s\n", sReason.c_str());
        return 125;
    }
    namespace fs = std::filesystem;
    const std::string sHostC = argv[i];
    dosbox::DosFolder c;
    std::error_code error;
    fs::copy(sHostC, c.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);

    freedos::FreedosOptions options;
    options.nTimeoutSeconds = 600;
    options.aMounts = {{'B', argv[i + 1], true}};
    options.ulDriveBBytesPerSecond = static_cast<uint32_t>(ulRate);
    for (int nDisk = 2; bInstall && i + nDisk < argc; ++nDisk) {
        std::string sName = "DISK" + std::to_string(nDisk);
        options.aDisks.push_back({sName, argv[i + nDisk]});
        options.aSteps.insert(options.aSteps.end(),
                              {freedos::WaitFor("Insert disk: Disk " + std::to_string(nDisk)), freedos::Pause(200),
                               freedos::Insert('B', sName), freedos::Pause(3000), freedos::Type("\r")});
    }
    options.asStopOn = {"(A)bort", "(R)etry", "general failure"};
    if (!sFree.empty()) {
        // With too little memory FreeCOM may start without its strings and
        // wait for a path: the run has failed then.
        options.asStopOn.push_back("Out of memory");
        options.nTimeoutSeconds = 120;
    }
    std::vector<std::string> asLines;
    if (!sFree.empty())
        asLines.push_back("C:\\KEAT " + sFree);
    asLines.insert(asLines.end(), {"B:", "C:\\KTICK >>C:\\TICKS.TXT"});
    if (bInstall)
        asLines.push_back("KORMIDEX -UC:\\SETUP\\");
    dosbox::AppendSaveErrorlevel(&asLines, "C:\\INSTALL.RC");
    asLines.insert(asLines.end(), {"C:\\KTICK >>C:\\TICKS.TXT", "C:"});
    auto start = std::chrono::steady_clock::now();
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines, options);
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    fs::remove_all(sHostC, error);
    fs::copy(c.Path(), sHostC, fs::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "cannot copy C: out to %s: %s\n", sHostC.c_str(), error.message().c_str());
        return 125;
    }
    if (!r.bFinished) {
        std::fprintf(stderr, "FreeDOS did not finish:\n%s\n", r.Diagnosis().c_str());
        return 125;
    }
    std::printf("errorlevel %d\nseconds %.2f\n", dosbox::ReadErrorlevel(c, "INSTALL.RC"), dSeconds);
    return 0;
}
