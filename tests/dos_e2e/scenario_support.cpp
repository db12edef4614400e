/*
 * Gives the DOS scenario tests their fixtures. MakePackage lays files, stub and script out in a
 * fresh folder, runs the host packer there through RunHostPack and reads the package back. The
 * byte helpers build the inputs and expected outputs around that.
 */
#include "scenario_support.h"

#include <random>

#include "support/files.h"
#include "support/process.h"

namespace scenario {

std::string PackExeBytes()
{
    return support::ReadFile(KORM_PACK_EXE).value_or("");
}

std::string PackzExeBytes()
{
    return support::ReadFile(KORM_PACKZ_EXE).value_or("");
}

std::string CrLf(const std::vector<std::string>& asLines)
{
    std::string s;
    for (const std::string& sLine : asLines)
        s += sLine + "\r\n";
    return s;
}

std::string LfToCrLf(const std::string& s)
{
    // A CR already before an LF is kept, so input must hold bare LFs: "a\nb" becomes "a\r\nb", but
    // "\r\n" becomes "\r\r\n".
    std::string sOut;
    for (char ch : s) {
        if (ch == '\n')
            sOut += '\r';
        sOut += ch;
    }
    return sOut;
}

std::string RandomBytes(size_t n, unsigned uSeed)
{
    // The standard fixes the mt19937 sequence, so a seed gives the same bytes with every library.
    std::mt19937 gen(uSeed);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string DiskPrompt(const std::string& sDisk)
{
    return "Insert disk: " + sDisk + " and press Enter.\r\n";
}

HostRun RunHostPack(const std::string& sDir, const std::vector<std::string>& asArgs)
{
    support::RunOptions opts;
    opts.strCwd = sDir;
    opts.args = asArgs;
    support::Result r = support::Run(KORM_HOST_PACK, opts);
    // A timeout is a non-fatal failure: the test is marked failed, yet whatever status and output
    // were collected still go back.
    if (r.bTimedOut)
        ADD_FAILURE() << "the host program did not end within " << opts.nTimeoutMs / 1000 << " s";
    HostRun run;
    run.nStatus = r.nStatus;
    run.sOut = r.strOut;
    run.sErr = r.strErr;
    return run;
}

void WriteFiles(const dosbox::DosFolder& folder, const std::map<std::string, std::string>& files,
                const std::string& sSubDir)
{
    std::string sPrefix = sSubDir.empty() ? "" : sSubDir + "/";
    if (!sSubDir.empty())
        folder.MakeDir(sSubDir);
    for (const auto& file : files)
        folder.Write(sPrefix + file.first, file.second);
}

std::string MakePackage(const std::map<std::string, std::string>& files, const std::string& sScript,
                        const std::string& sStub)
{
    dosbox::DosFolder src;
    WriteFiles(src, files);
    src.Write("pack.exe", sStub.empty() ? PackExeBytes() : sStub);
    src.Write("SETUP.INI", sScript);
    HostRun run = RunHostPack(src.Path(), {"-PSETUP.INI"});
    // EXPECT lets the function go on after a failed pack, so callers can receive an empty string.
    EXPECT_EQ(0, run.nStatus) << "host pack: " << run.sErr;
    return support::ReadFile(src.Path() + "/KORMIDEX.EXE").value_or("");
}

}  // namespace scenario
