#include "machines.h"

#include <algorithm>
#include <fstream>

#include "freedos_runner.h"

namespace scenario {
namespace {

// The marker lines around each caught output on COM2.
const char* const kOutputStart = "::output ";
const char* const kOutputEnd = "::end\r\n";

std::string DosPath(const std::string& sFile)
{
    std::string s = "C:\\" + sFile;
    for (char& ch : s)
        if (ch == '/')
            ch = '\\';
    return s;
}

// FreeDOS puts empty lines on a redirected character device that the same
// program's output into a file does not have: two when a package has run,
// more for each command it started. They are dropped with every other line
// that is CR LF alone, so a caught output on FreeDOS never shows an empty
// line of the program's own (the DOSBox rows do).
std::string WithoutEmptyLines(const std::string& s)
{
    std::string sOut;
    size_t n = 0;
    while (n < s.size()) {
        size_t nEnd = s.find("\r\n", n);
        nEnd = nEnd == std::string::npos ? s.size() : nEnd + 2;
        if (nEnd - n != 2 || s.compare(n, 2, "\r\n") != 0)
            sOut.append(s, n, nEnd - n);
        n = nEnd;
    }
    return sOut;
}

// Writes each output between marker lines on COM2 into its file of c.
bool WriteCaughtOutputs(const dosbox::DosFolder& c, const std::string& sCom2, std::string* psLog)
{
    bool bOk = true;
    size_t n = 0;
    while ((n = sCom2.find(kOutputStart, n)) != std::string::npos) {
        size_t nName = n + std::string(kOutputStart).size();
        size_t nText = sCom2.find("\r\n", nName);
        size_t nEnd = nText == std::string::npos ? nText : sCom2.find(kOutputEnd, nText + 2);
        if (nEnd == std::string::npos) {
            *psLog += "[COM2: an output without its end mark]\n";
            return false;
        }
        std::string sFile = sCom2.substr(nName, nText - nName);
        std::ofstream out(c.Path() + "/" + sFile, std::ios::binary | std::ios::trunc);
        out << WithoutEmptyLines(sCom2.substr(nText + 2, nEnd - nText - 2));
        bOk = static_cast<bool>(out) && bOk;
        n = nEnd;
    }
    return bOk;
}

}  // namespace

std::string MachineName(Machine machine)
{
    return machine == Machine::Dosbox ? "DOSBox" : "FreeDOS";
}

void PrintTo(Machine machine, std::ostream* pOut)
{
    *pOut << MachineName(machine);
}

std::string UnavailableReason(Machine machine)
{
    return machine == Machine::Dosbox ? dosbox::UnavailableReason() : freedos::UnavailableReason();
}

void AppendWithOutput(Machine machine, std::vector<std::string>* pLines, const std::string& sCommand,
                      const std::string& sFile)
{
    if (machine == Machine::Dosbox) {
        pLines->push_back(sCommand + " > " + DosPath(sFile));
        return;
    }
    pLines->push_back("ECHO " + std::string(kOutputStart) + sFile + ">COM2");
    pLines->push_back(sCommand + " > COM2");
    pLines->push_back(std::string("ECHO ") + std::string(kOutputEnd, 5) + ">COM2");
}

MachineRun RunBatch(Machine machine, const dosbox::DosFolder& c, const std::vector<std::string>& asLines,
                    const dosbox::DosboxOptions& options)
{
    MachineRun run;
    if (machine == Machine::Dosbox) {
        dosbox::DosboxResult r = dosbox::RunDosBatch(c, asLines, options);
        run.bFinished = r.bFinished;
        run.sLog = r.sLog;
        return run;
    }
    freedos::FreedosOptions freedosOptions;
    // Emulated without KVM, FreeDOS runs several times slower on a busy
    // machine than on an idle one: a roomier bound than DOSBox's.
    freedosOptions.nTimeoutSeconds = std::max(options.nTimeoutSeconds, 240);
    freedosOptions.aMounts = options.aMounts;
    freedos::FreedosResult r = freedos::RunFreedosBatch(c, asLines, freedosOptions);
    run.bFinished = r.bFinished;
    run.sLog = r.Diagnosis() + "\n--- COM2:\n" + r.sCom2;
    run.sConsole = r.sConsole;
    if (!WriteCaughtOutputs(c, r.sCom2, &run.sLog))
        run.bFinished = false;
    return run;
}

}  // namespace scenario
