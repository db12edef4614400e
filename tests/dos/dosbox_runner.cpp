/*
 * Runs batch lines in DOSBox as a child process and brings the results back through files in a
 * host folder. RunDosBatch writes the batch into a DosFolder, starts DOSBox under timeout, waits
 * for it and judges the run by a marker file that the batch writes last. The ladder from
 * AppendSaveErrorlevel goes into those lines beforehand, and ReadErrorlevel reads its file
 * afterwards. Each DosFolder owns its temp directory, so it must outlive the reading of the
 * results.
 */
#include "dosbox_runner.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/files.h"

namespace fs = std::filesystem;

namespace dosbox {
namespace {

const char* const kBatchName = "KRUN.BAT";
const char* const kDoneName = "KDONE.TXT";
// Follows the number in a saved level above the ladder's top.
const char* const kOrMore = " OR MORE";

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string FindDosbox()
{
    const char* szPath = std::getenv("PATH");
    std::stringstream ss(szPath != nullptr ? szPath : "/usr/bin:/bin");
    std::string sDir;
    // An empty entry in PATH means the current directory, hence the "." below.
    while (std::getline(ss, sDir, ':')) {
        std::string sCandidate = (sDir.empty() ? "." : sDir) + "/dosbox";
        if (::access(sCandidate.c_str(), X_OK) == 0)
            return sCandidate;
    }
    return "";
}

void WriteHostFile(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sBytes;
}

}  // namespace

std::string UnavailableReason()
{
    if (FindDosbox().empty())
        return "dosbox is not installed (apt-get install dosbox)";
    if (::access("/usr/bin/timeout", X_OK) != 0 && ::access("/bin/timeout", X_OK) != 0)
        return "timeout (coreutils) is not available";
    return "";
}

DosFolder::DosFolder()
{
    std::string sTemplate = (fs::temp_directory_path() / "kormdos.XXXXXX").string();
    std::vector<char> ach(sTemplate.begin(), sTemplate.end());
    // mkdtemp replaces the X's in place and needs a terminated, writable buffer, so the template
    // is copied out of the string.
    ach.push_back('\0');
    if (::mkdtemp(ach.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    m_sPath = ach.data();
}

DosFolder::~DosFolder()
{
    if (std::getenv("KORM_KEEP_DOS_FOLDERS") == nullptr) {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(m_sPath, ec);
    }
}

std::string DosFolder::HostPath(const std::string& sName) const
{
    // Walks the path piece by piece, matching each piece without regard to case.
    fs::path p(m_sPath);
    std::stringstream ss(sName);
    std::string sPiece;
    while (std::getline(ss, sPiece, '/')) {
        fs::path next = p / sPiece;
        std::error_code ec;
        // An exact name wins, and only without one is the folder searched. A piece that matches
        // nothing stays as given, so a missing file still yields a path, which Exists then finds
        // absent.
        if (!fs::exists(next, ec) && fs::is_directory(p, ec)) {
            for (const auto& entry : fs::directory_iterator(p, ec))
                if (Upper(entry.path().filename().string()) == Upper(sPiece))
                    next = entry.path();
        }
        p = next;
    }
    return p.string();
}

void DosFolder::Write(const std::string& sName, const std::string& sBytes) const
{
    WriteHostFile((fs::path(m_sPath) / sName).string(), sBytes);
}

void DosFolder::CopyIn(const std::string& sHostFile, const std::string& sName) const
{
    std::error_code ec;
    fs::copy_file(sHostFile, fs::path(m_sPath) / sName, fs::copy_options::overwrite_existing, ec);
    if (ec)
        ADD_FAILURE() << "cannot copy " << sHostFile << ": " << ec.message();
}

void DosFolder::MakeDir(const std::string& sName) const
{
    fs::create_directories(fs::path(m_sPath) / sName);
}

std::string DosFolder::Read(const std::string& sName) const
{
    std::string sPath = HostPath(sName);
    if (!fs::is_regular_file(sPath)) {
        ADD_FAILURE() << "missing file " << sName << " in " << m_sPath;
        return "";
    }
    return support::ReadFile(sPath).value_or("");
}

bool DosFolder::Exists(const std::string& sName) const
{
    return fs::exists(HostPath(sName));
}

std::vector<std::string> DosFolder::List(const std::string& sDir) const
{
    std::vector<std::string> as;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list through ec instead of an exception.
    for (const auto& entry : fs::directory_iterator(sDir.empty() ? m_sPath : HostPath(sDir), ec))
        as.push_back(entry.path().filename().string());
    std::sort(as.begin(), as.end());
    return as;
}

DosboxResult RunDosBatch(const DosFolder& c, const std::vector<std::string>& asLines, const DosboxOptions& options)
{
    DosboxResult result;
    std::string sBatch = "@ECHO OFF\r\n";
    for (const std::string& sLine : asLines)
        sBatch += sLine + "\r\n";
    // Reached only when the lines before it have let the batch go on, so the file's presence
    // proves that the batch got to its end.
    sBatch += std::string("ECHO done>") + kDoneName + "\r\n";
    c.Write(kBatchName, sBatch);

    DosFolder work;  // DOSBox's home and log, outside the mounted folder
    std::string sLog = work.Path() + "/dosbox.log";

    // At the limit timeout sends TERM, and KILL 5 seconds later if DOSBox is still there; with the
    // default of 60 the wait is bounded at about 65 seconds.
    std::vector<std::string> asArgs = {"timeout", "-k", "5", std::to_string(options.nTimeoutSeconds),
                                       FindDosbox(), "-conf", KORM_DOSBOX_CONFIG};
    // These mounts come before C: and the batch, since DOSBox carries out its -c commands in
    // order.
    for (const DosMount& mount : options.aMounts) {
        asArgs.push_back("-c");
        asArgs.push_back(std::string("mount ") + mount.chDrive + " \"" + mount.sHostDir + "\""
                         + (mount.bFloppy ? " -t floppy" : "")
                         + (mount.nFreeSize > 0 ? " -freesize " + std::to_string(mount.nFreeSize) : ""));
    }
    for (const std::string& s : {std::string("mount c \"") + c.Path() + "\"", std::string("c:"),
                                 std::string("CALL ") + kBatchName, std::string("exit")}) {
        asArgs.push_back("-c");
        asArgs.push_back(s);
    }

    std::fflush(nullptr);  // or the child would write the parent's buffered output again
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("HOME", work.Path().c_str(), 1);  // DOSBox writes its default config there
        // stdout moves to the log first, then handle 2 is made a copy of it, so both streams end
        // up in one file.
        std::FILE* pLog = std::freopen(sLog.c_str(), "w", stdout);
        if (pLog != nullptr)
            ::dup2(::fileno(stdout), 2);
        std::freopen("/dev/null", "r", stdin);
        // The pointers lead into the strings of asArgs, which must stay unchanged until execvp;
        // the null pointer marks the end of the list.
        std::vector<char*> apArgs;
        for (std::string& s : asArgs)
            apArgs.push_back(s.data());
        apArgs.push_back(nullptr);
        ::execvp(apArgs[0], apArgs.data());
        ::_exit(127);
    }
    int nStatus = 0;
    if (pid < 0 || ::waitpid(pid, &nStatus, 0) != pid) {
        result.sLog = "cannot start DOSBox";
        return result;
    }
    // A death by signal is folded into the shell's numbering, so KILL (9) becomes 137. A failed
    // execvp shows up as 127, which counts as neither timed out nor finished.
    int nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    // 124 is timeout's own status when the limit passed, and 137 is what remains when it had to
    // use KILL.
    result.bTimedOut = nExit == 124 || nExit == 137;
    // Must be read before the return, because the destructor of work deletes the log with its
    // folder.
    result.sLog = support::ReadFile(sLog).value_or("");
    if (result.bTimedOut)
        result.sLog += "\n[DOSBox killed after " + std::to_string(options.nTimeoutSeconds) + " s]";
    result.bFinished = !result.bTimedOut && c.Exists(kDoneName);
    std::error_code ec;
    // Were the marker left behind, a later run in the same folder could pass for finished without
    // reaching its end.
    fs::remove(c.HostPath(kDoneName), ec);
    fs::remove(c.HostPath(kBatchName), ec);
    return result;
}

void AppendSaveErrorlevel(std::vector<std::string>* pLines, const std::string& sName, int nTop)
{
    // Exactly one of these lines writes; IF ERRORLEVEL n means "at least n".
    // Every line costs the shell time (FreeCOM in QEMU most), hence the top.
    nTop = std::min(std::max(nTop, 0), 255);
    // For n = 3 the line echoes 3 only if the level is at least 3 and not at least 4. Level 255 is
    // left to the line below, as there is no 256 to test against.
    for (int n = 0; n <= nTop && n < 255; ++n)
        pLines->push_back("IF ERRORLEVEL " + std::to_string(n) + " IF NOT ERRORLEVEL " + std::to_string(n + 1)
                          + " ECHO " + std::to_string(n) + ">>" + sName);
    // With nTop = 20 the last line reads "IF ERRORLEVEL 21 ECHO 21 OR MORE" and catches every
    // level the ladder left out.
    if (nTop == 255)
        pLines->push_back("IF ERRORLEVEL 255 ECHO 255>>" + sName);
    else
        pLines->push_back("IF ERRORLEVEL " + std::to_string(nTop + 1) + " ECHO " + std::to_string(nTop + 1)
                          + kOrMore + ">>" + sName);
}

int ReadErrorlevel(const DosFolder& c, const std::string& sName)
{
    if (!c.Exists(sName))
        return -1;
    std::string s = c.Read(sName);
    // ECHO ends its line with CR LF, which would fail the digit check below.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    const std::string sOrMore = kOrMore;
    // Has to come before the digit check, which would turn "21 OR MORE" into -1.
    if (s.size() > sOrMore.size() && s.compare(s.size() - sOrMore.size(), sOrMore.size(), sOrMore) == 0)
        return kAboveLadder;
    // Levels have at most three digits. Since the ladder appends, a file used twice holds two
    // lines, such as "3", CR LF, "5", and is refused here rather than misread.
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(s);
}

}  // namespace dosbox
