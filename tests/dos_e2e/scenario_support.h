// Helpers of the DOS scenario tests: packages built by the host program with
// PACK.EXE as their stub, the host program run as a process, and the bytes
// that the tests compare against.
#ifndef TESTS_DOS_E2E_SCENARIO_SUPPORT_H
#define TESTS_DOS_E2E_SCENARIO_SUPPORT_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dosbox_runner.h"
#include "support/marker.h"
#include "support/package_builder.h"

namespace scenario {

// The DOS build of the program, the stub of every uncompressed package here.
std::string PackExeBytes();
// The DOS build that reads compressed packages, the stub of those.
std::string PackzExeBytes();

// Joins lines with CR LF after each, as a DOS editor writes them.
std::string CrLf(const std::vector<std::string>& asLines);
// s with each LF written as CR LF, as the DOS build writes what the host build writes.
std::string LfToCrLf(const std::string& s);
// n pseudo-random bytes (every byte value occurs), fixed by the seed.
std::string RandomBytes(size_t n, unsigned uSeed);
// The 21-byte package marker (support/marker.h).
using support::PackageMarker;
// Bytes of the checksum trailer (support/package_builder.h).
using support::TrailerSize;
// One disk prompt as PACK.EXE prints it on DOS.
std::string DiskPrompt(const std::string& sDisk);

struct HostRun {
    int nStatus = -1;  // exit status; -1 when the program did not exit normally
    std::string sOut;
    std::string sErr;
};
// Runs the host program in sDir with the arguments, input from /dev/null and
// COMSPEC unset, killed after 20 s.
HostRun RunHostPack(const std::string& sDir, const std::vector<std::string>& asArgs);

// Writes each name -> bytes entry into the folder (names may hold "SUB/").
void WriteFiles(const dosbox::DosFolder& folder, const std::map<std::string, std::string>& files,
                const std::string& sSubDir = "");

// Packs sScript (as SETUP.INI) with the files on the host, sStub (PACK.EXE
// when empty) as "pack.exe", and returns the package; fails the test when
// packing fails.
std::string MakePackage(const std::map<std::string, std::string>& files, const std::string& sScript,
                        const std::string& sStub = "");

}  // namespace scenario

#endif
