/*
 * Runs a DOS batch by starting the Node driver as a child process and turning its exit status and
 * output into a DosboxxResult. The caller's folder is both the driver's working directory and the
 * source of C:, so the batch is written there first and the runner's own files are deleted last.
 * UnavailableReason tells beforehand whether node and the expected package are present.
 */
#include "dosboxx_runner.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "support/files.h"
#include "support/process.h"

namespace dosboxx {

namespace {

std::string ModulePackageJson()
{
    return std::string(KORM_DOSBOXX_MODULES) + "/node_modules/emulators/package.json";
}

// The "attempts: N crashes: M" line of the driver, or false.
bool ParseAttempts(const std::string& sOut, int* pnAttempts, int* pnCrashes)
{
    // The last match counts, so earlier output containing the same words does not mislead the
    // parse.
    size_t n = sOut.rfind("attempts: ");
    return n != std::string::npos
        && std::sscanf(sOut.c_str() + n, "attempts: %d crashes: %d", pnAttempts, pnCrashes) == 2;
}

}  // namespace

std::string UnavailableReason()
{
    if (std::string(KORM_NODE).empty() || ::access(KORM_NODE, X_OK) != 0)
        return "node was not found when the build was configured (apt-get install nodejs npm)";
    std::optional<std::string> sJson = support::ReadFile(ModulePackageJson());
    if (!sJson)
        return std::string("the npm package emulators is not installed in ") + KORM_DOSBOXX_MODULES
            + " (the build installs it with npm; see npm-install.log* there)";
    // A plain text match, not JSON parsing: spacing and the whole version string must agree
    // exactly.
    if (sJson->find(std::string("\"version\": \"") + KORM_EMULATORS_VERSION + "\"") == std::string::npos)
        return std::string("the npm package emulators in ") + KORM_DOSBOXX_MODULES + " is not version "
            + KORM_EMULATORS_VERSION;
    return "";
}

DosboxxResult RunBatch(const std::string& sCpuType, const dosbox::DosFolder& c,
                       const std::vector<std::string>& asLines, const DosboxxOptions& options)
{
    std::string sBatch;
    for (const std::string& sLine : asLines)
        sBatch += sLine + "\r\n";
    c.Write("KRUN.BAT", sBatch);

    support::RunOptions opts;
    opts.strCwd = c.Path();
    opts.args = {KORM_DOSBOXX_DRIVER, "--modules", KORM_DOSBOXX_MODULES, "--folder", c.Path(),
                 "--cputype", sCpuType, "--timeout", std::to_string(options.nTimeoutSeconds),
                 "--attempts", std::to_string(options.nAttempts)};
    opts.env["KORM_DOSBOXX_CRASH_RUNS"] = std::to_string(options.nCrashRuns);
    // Covers all attempts plus ten seconds each, so the driver can report its own timeout first:
    // 120 s and 3 attempts give 390,000 ms.
    opts.nTimeoutMs = (options.nTimeoutSeconds + 10) * options.nAttempts * 1000;
    support::Result run = support::Run(KORM_NODE, opts);

    DosboxxResult r;
    // The return value is ignored because without that line both counts keep their default of 0.
    ParseAttempts(run.strOut, &r.nAttempts, &r.nCrashes);
    // With any status other than 0, 3 or 4 all three flags stay false, and only the log tells what
    // happened.
    r.bFinished = run.nStatus == 0;
    r.bCrashed = run.nStatus == 3;
    r.bTimedOut = run.nStatus == 4;
    std::ostringstream log;
    log << "DOSBox-X, cputype=" << sCpuType << ": driver status " << run.nStatus
        << (run.bTimedOut ? " (killed at the timeout)" : "") << ", " << r.nAttempts << " attempt(s), "
        << r.nCrashes << " emulator crash(es)\n"
        << run.strErr;
    // The console text must be copied into the log before the file is removed below.
    if (c.Exists("KSTDOUT.TXT"))
        log << "console:\n" << c.Read("KSTDOUT.TXT");
    r.sLog = log.str();
    std::remove(c.HostPath("KRUN.BAT").c_str());
    if (c.Exists("KSTDOUT.TXT"))
        std::remove(c.HostPath("KSTDOUT.TXT").c_str());
    return r;
}

}  // namespace dosboxx
