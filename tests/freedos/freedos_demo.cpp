// The example installation on FreeDOS, for examples/run-demo.sh --freedos:
// the customer's first floppy in A:, the hard disk C:, and the second
// floppy swapped into A: when the installer asks for it.
//
//   freedos_demo C_DIR A_DIR DISK2_DIR
//
// Runs "KORMIDEX -UC:\" from A: onto an empty C:, prints what the
// console showed from the command interpreter's start on, copies the files
// of C: into C_DIR (A: and the second disk stay in their folders) and
// exits with the installer's ERRORLEVEL (125 when the run did not end).
#include <cstdio>
#include <filesystem>
#include <string>

#include "freedos_runner.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: freedos_demo C_DIR A_DIR DISK2_DIR\n");
        return 125;
    }
    std::string sReason = freedos::UnavailableReason();
    if (!sReason.empty()) {
        std::fprintf(stderr, "FreeDOS cannot run here: %s\n", sReason.c_str());
        return 125;
    }
    dosbox::DosFolder c;
    freedos::FreedosOptions options;
    options.nTimeoutSeconds = 120;
    options.aMounts = {{'A', argv[2], true}};
    options.aDisks = {{"DISK2", argv[3]}};
    // FreeDOS sees a swapped disk once the drive has been idle for about 2 s.
    options.aSteps = {freedos::WaitFor("Insert disk:"), freedos::Pause(500), freedos::Insert('A', "DISK2"),
                      freedos::Pause(3000), freedos::Type("\r")};
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, {"A:", "KORMIDEX -UC:\\", "C:"}, options);
    size_t nStart = r.sConsole.find("FreeCom version");
    nStart = nStart == std::string::npos ? 0 : r.sConsole.find('\n', nStart) + 1;
    std::fputs(r.sConsole.c_str() + nStart, stdout);
    std::error_code error;
    std::filesystem::copy(c.Path(), argv[1],
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    if (error) {
        std::fprintf(stderr, "cannot copy C: out to %s: %s\n", argv[1], error.message().c_str());
        return 125;
    }
    if (!r.bFinished) {
        std::fprintf(stderr, "FreeDOS did not finish:\n%s\n", r.Diagnosis().c_str());
        return 125;
    }
    return r.nErrorlevel;
}
