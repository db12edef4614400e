#include "scenario_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace scenario {

std::string ReadHostFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string PackExeBytes()
{
    return ReadHostFile(KORM_PACK_EXE);
}

std::string CrLf(const std::vector<std::string>& asLines)
{
    std::string s;
    for (const std::string& sLine : asLines)
        s += sLine + "\r\n";
    return s;
}

std::string RandomBytes(size_t n, unsigned uSeed)
{
    std::mt19937 gen(uSeed);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string PackageMarker()
{
    return std::string("@@07-5160-2983") + "#4719##";
}

std::string DiskPrompt(const std::string& sDisk)
{
    return "Insert disk: " + sDisk + " and press Enter.\r\n";
}

HostRun RunHostPack(const std::string& sDir, const std::vector<std::string>& asArgs)
{
    HostRun run;
    dosbox::DosFolder work;  // the captured streams, outside the packed folder
    std::string sOut = work.Path() + "/out";
    std::string sErr = work.Path() + "/err";
    std::vector<std::string> asArgv = {KORM_HOST_PACK};
    asArgv.insert(asArgv.end(), asArgs.begin(), asArgs.end());

    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int fdIn = ::open("/dev/null", O_RDONLY);
        int fdOut = ::open(sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fdErr = ::open(sErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || ::chdir(sDir.c_str()) != 0)
            ::_exit(126);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        ::unsetenv("COMSPEC");
        std::vector<char*> apArgv;
        for (std::string& s : asArgv)
            apArgv.push_back(s.data());
        apArgv.push_back(nullptr);
        ::execv(apArgv[0], apArgv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    int nStatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &nStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &nStatus, 0);
            ADD_FAILURE() << "the host program did not end within 20 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    run.sOut = ReadHostFile(sOut);
    run.sErr = ReadHostFile(sErr);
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

std::string MakePackage(const std::map<std::string, std::string>& files, const std::string& sScript)
{
    dosbox::DosFolder src;
    WriteFiles(src, files);
    src.Write("pack.exe", PackExeBytes());
    src.Write("SETUP.INI", sScript);
    HostRun run = RunHostPack(src.Path(), {"-PSETUP.INI"});
    EXPECT_EQ(0, run.nStatus) << "host pack: " << run.sErr;
    return ReadHostFile(src.Path() + "/KORMIDEX.EXE");
}

}  // namespace scenario
