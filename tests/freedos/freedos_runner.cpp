/*
 * Boots FreeDOS from a floppy image in QEMU, runs a list of batch lines there and hands back the
 * console text, the ERRORLEVEL and the changed files. Host folders become DOS disks on the way in:
 * mtools formats the images and copies the trees into them, and after the machine has ended the
 * same images are copied back over the folders. While the machine runs, a loop reads its serial
 * console from one socket and works through the caller's steps, using a second socket, the QEMU
 * monitor, for disk swaps, key combinations, screen contents and write counts. The steps are plain
 * values built by small functions and interpreted in that loop. The disk images must not be read
 * back before QEMU is gone, and one log string in the result collects the messages of all stages.
 */
#include "freedos_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace freedos {
namespace {

// One cylinder is 16 * 63 = 1008 sectors. The partition starts one full track in, at cylinder 0,
// head 1, sector 1. The partition table and mformat must be given the same geometry.
enum : uint32_t { HEADS = 16, SECTORS_PER_TRACK = 63, PARTITION_START = 63, SECTOR_SIZE = 512 };

// The runner's folder on C:, its files, and the system files on A:.
const char* const kRunDir = "FDRUN";
const char* const kBatchName = "KRUN.BAT";
const char* const kPowerOffName = "KOFF.COM";
const char* const kShellName = "COMMAND.COM";
// The machine needs these on A:, so a folder mounted as A: may not bring its own, and they are
// left out when A: is copied back.
const char* const kSystemFiles[] = {"KERNEL.SYS", "CONFIG.SYS"};

std::string Upper(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// An empty PATH entry stands for the current directory, as in a shell. The result is empty when no
// directory holds an executable of that name.
std::string FindOnPath(const std::string& sName)
{
    const char* szPath = std::getenv("PATH");
    std::stringstream ss(szPath != nullptr ? szPath : "/usr/bin:/bin");
    std::string sDir;
    while (std::getline(ss, sDir, ':')) {
        std::string sCandidate = (sDir.empty() ? "." : sDir) + "/" + sName;
        if (::access(sCandidate.c_str(), X_OK) == 0)
            return sCandidate;
    }
    return "";
}

// A file that cannot be opened reads as an empty string, so a log that was not written adds
// nothing.
std::string ReadHostFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteHostFile(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sBytes;
}

// Stores little-endian, as the partition table requires. The string must already reach past n + 1;
// it is not extended.
void PutWord(std::string* ps, size_t n, uint16_t un)
{
    (*ps)[n] = static_cast<char>(un & 0xFF);
    (*ps)[n + 1] = static_cast<char>(un >> 8);
}

void PutLong(std::string* ps, size_t n, uint32_t ul)
{
    PutWord(ps, n, static_cast<uint16_t>(ul & 0xFFFF));
    PutWord(ps, n + 2, static_cast<uint16_t>(ul >> 16));
}

// Cylinder, head and sector of an LBA in the partition-table encoding.
void PutChs(std::string* ps, size_t n, uint32_t ulLba)
{
    // The cylinder field has ten bits, hence the cap at 1023. Its top two bits share a byte with
    // the sector: cylinder 300 (0x12C) puts 0x40 into the sector byte and 0x2C into the last one.
    // Sectors count from 1, so LBA 63 becomes the bytes 01 01 00.
    uint32_t ulCylinder = std::min<uint32_t>(ulLba / (HEADS * SECTORS_PER_TRACK), 1023);
    uint32_t ulHead = ulLba / SECTORS_PER_TRACK % HEADS;
    uint32_t ulSector = ulLba % SECTORS_PER_TRACK + 1;
    (*ps)[n] = static_cast<char>(ulHead);
    (*ps)[n + 1] = static_cast<char>(((ulCylinder >> 2) & 0xC0) | ulSector);
    (*ps)[n + 2] = static_cast<char>(ulCylinder & 0xFF);
}

// Runs a host tool (mtools) and returns its exit status; its output goes to *psOutput.
int RunTool(const std::vector<std::string>& asArgv, std::string* psOutput)
{
    // One pipe takes both stdout and stderr, so error messages appear in the output in the order
    // the tool wrote them.
    int afd[2];
    if (::pipe(afd) != 0)
        return -1;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(afd[1], 1);
        ::dup2(afd[1], 2);
        ::close(afd[0]);
        ::close(afd[1]);
        // With an empty standard input a tool that asks a question gets end of file and does not
        // wait for a terminal.
        int fdNull = ::open("/dev/null", O_RDONLY);
        ::dup2(fdNull, 0);
        // No ~/.mtoolsrc is needed, no long names are written, and no geometry check stops a partition.
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        ::setenv("MTOOLS_NO_VFAT", "1", 1);
        ::setenv("MTOOLSRC", "/dev/null", 1);
        // execvp wants writable pointers and a null at the end. The strings stay owned by asArgv,
        // which lives in the child until the program is replaced.
        std::vector<char*> apArgs;
        for (const std::string& s : asArgv)
            apArgs.push_back(const_cast<char*>(s.c_str()));
        apArgs.push_back(nullptr);
        ::execvp(apArgs[0], apArgs.data());
        ::_exit(127);
    }
    ::close(afd[1]);
    // The pipe is drained before waitpid, because a tool that fills it would block and never end.
    // The parent's own write end has to be closed first, or read would not see the end of the
    // output.
    std::string sOutput;
    char ach[4096];
    ssize_t n;
    while ((n = ::read(afd[0], ach, sizeof ach)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            sOutput.append(ach, static_cast<size_t>(n));
    ::close(afd[0]);
    int nStatus = 0;
    if (pid < 0 || ::waitpid(pid, &nStatus, 0) != pid)
        return -1;
    if (psOutput != nullptr)
        *psOutput += sOutput;
    // A tool that cannot be started gives 127 from the child's _exit; one that a signal ended
    // gives -1.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// A DOS disk image being prepared or read back; sSpec is the image as mtools names it.
struct Image {
    // Either a plain file name for a floppy or "FILE@@OFFSET" for a partition within a hard disk
    // file.
    std::string sSpec;
    // Not owned; it must outlive the image. A default-made Image holds null here, so one of the
    // Make functions has to fill it in before Tool is called.
    std::string* psLog;

    // Runs one mtools command on this image: Tool("mmd", {"::FDRUN"}) becomes "mmd -i SPEC
    // ::FDRUN". The output is kept only when the command fails.
    bool Tool(const std::string& sTool, std::vector<std::string> asArgs) const
    {
        asArgs.insert(asArgs.begin(), {sTool, "-i", sSpec});
        std::string sOut;
        int nStatus = RunTool(asArgs, &sOut);
        if (nStatus != 0) {
            *psLog += sTool + " failed (" + std::to_string(nStatus) + ") on " + sSpec + ": " + sOut + "\n";
            return false;
        }
        return true;
    }
};

// Copies the host folder's tree into the image under sDosDir ("" is the
// root, else "SUB/"), every name upper-cased as DOS would store it.
bool CopyTreeIn(const Image& image, const std::string& sHostDir, const std::string& sDosDir)
{
    std::vector<fs::path> aEntries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sHostDir, ec))
        aEntries.push_back(entry.path());
    // The host lists a directory in no fixed order; sorting gives the DOS directory the same entry
    // order on every run.
    std::sort(aEntries.begin(), aEntries.end());
    bool bOk = true;
    for (const fs::path& path : aEntries) {
        // "::" is how mtools names the root of the image given with -i, so "a.txt" under "SUB/"
        // becomes "::SUB/A.TXT".
        std::string sDos = "::" + sDosDir + Upper(path.filename().string());
        if (fs::is_directory(path)) {
            // The earlier result is tested last, so the remaining entries are still copied after a
            // failure and the log shows every problem. When mmd fails, that directory's contents
            // are skipped.
            bOk = image.Tool("mmd", {sDos}) && CopyTreeIn(image, path.string(), sDosDir + Upper(path.filename().string()) + "/") && bOk;
        } else {
            bOk = image.Tool("mcopy", {"-o", path.string(), sDos}) && bOk;
        }
    }
    return bOk;
}

// Replaces the host folder's contents with the image's files, leaving out
// the top-level names in asSkip.
bool CopyTreeOut(const Image& image, const std::string& sHostDir, const std::vector<std::string>& asSkip)
{
    // The host folder is emptied first, so files that were deleted or renamed under DOS do not
    // survive there.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sHostDir, ec))
        fs::remove_all(entry.path(), ec);
    std::string sListing;
    RunTool({"mdir", "-b", "-a", "-i", image.sSpec, "::"}, &sListing);
    if (sListing.find("::/") == std::string::npos)
        return true;  // an empty disk; mcopy would call "::*" no match
    // -s descends into directories, -n overwrites without asking and -m keeps the DOS file times.
    bool bOk = image.Tool("mcopy", {"-s", "-n", "-m", "::*", sHostDir + "/"});
    // The wildcard brings the runner's own files along as well, so they are taken out again on the
    // host side.
    for (const std::string& sSkip : asSkip)
        fs::remove_all(fs::path(sHostDir) / sSkip, ec);
    return bOk;
}

// A hard disk image of about ulKilobytes with one FAT partition from
// sector 63, formatted; *pImage names the partition for mtools ("FILE@@OFFSET").
bool MakeHardDisk(const std::string& sPath, uint32_t ulKilobytes, std::string* psLog, Image* pImage)
{
    // Two sectors per kilobyte plus the 63 before the partition, rounded up to whole cylinders:
    // 32,768 KB gives (65,536 + 63 + 1007) / 1008 = 66 cylinders.
    uint32_t ulCylinders = (ulKilobytes * 2 + PARTITION_START + HEADS * SECTORS_PER_TRACK - 1) / (HEADS * SECTORS_PER_TRACK);
    // 1024 cylinders is the most a ten-bit cylinder number can address, so a larger request is cut
    // to 504 MiB.
    ulCylinders = std::max<uint32_t>(2, std::min<uint32_t>(ulCylinders, 1024));
    uint32_t ulSectors = ulCylinders * HEADS * SECTORS_PER_TRACK - PARTITION_START;
    {
        // The inner block closes the stream, so the 512 bytes are in the file before resize_file
        // extends it with zeros to its full size.
        std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
        out << MasterBootRecord(static_cast<uint16_t>(ulCylinders));
    }
    fs::resize_file(sPath, static_cast<uintmax_t>(ulCylinders) * HEADS * SECTORS_PER_TRACK * SECTOR_SIZE);
    // Clusters of a size that keeps their count below 16,384: FreeDOS
    // counts the free clusters by reading the whole FAT (DIR, free space).
    uint32_t ulPerCluster = 1;
    // With 66 cylinders there are 66,465 sectors; at 4 per cluster the quotient is 16,616, still
    // too many, so it ends at 8. The largest disk, 1,032,129 sectors, ends at 64, which is FAT's
    // usual 32 KB limit.
    while (ulSectors / ulPerCluster > 16384)
        ulPerCluster *= 2;
    *pImage = Image{sPath + "@@" + std::to_string(PARTITION_START * SECTOR_SIZE), psLog};
    // The sector count and the hidden sectors (-H) must agree with the entry MasterBootRecord
    // wrote, since DOS locates the volume by both.
    return pImage->Tool("mformat", {"-T", std::to_string(ulSectors), "-h", std::to_string(HEADS), "-s",
                                    std::to_string(SECTORS_PER_TRACK), "-H", std::to_string(PARTITION_START), "-c",
                                    std::to_string(ulPerCluster), "::"});
}

bool MakeFloppy(const std::string& sPath, std::string* psLog, Image* pImage)
{
    *pImage = Image{sPath, psLog};
    // -C creates the image file itself, so the path need not exist yet.
    return pImage->Tool("mformat", {"-C", "-f", "1440", "::"});
}

// The boot floppy: the FreeDOS image with nothing but its kernel and our CONFIG.SYS.
bool MakeBootFloppy(const std::string& sPath, const std::string& sConfig, std::string* psLog, Image* pImage)
{
    std::error_code ec;
    fs::copy_file(KORM_FREEDOS_IMAGE, sPath, fs::copy_options::overwrite_existing, ec);
    // copy_file carries the permissions over; a read-only source would leave a copy that mtools
    // cannot change.
    fs::permissions(sPath, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    *pImage = Image{sPath, psLog};
    std::string sConfigPath = fs::path(sPath).parent_path() / "CONFIG.SYS";
    WriteHostFile(sConfigPath, sConfig);
    // COMMAND.COM can go because the SHELL line in CONFIG.SYS loads it from C:. Removing the other
    // files leaves their names and space to the folder mounted as A:.
    return !ec && pImage->Tool("mdel", {"::COMMAND.COM", "::AUTOEXEC.BAT", "::README.TXT"})
           && pImage->Tool("mdeltree", {"::.fseventsd"}) && pImage->Tool("mcopy", {"-o", sConfigPath, "::CONFIG.SYS"});
}

// Escapes quotes and backslashes only, so the text must not contain control characters.
std::string JsonString(const std::string& s)
{
    std::string sOut = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\')
            sOut += '\\';
        sOut += ch;
    }
    return sOut + "\"";
}

int ConnectUnix(const std::string& sPath, pid_t pidQemu)
{
    // QEMU creates its sockets some time after the fork, so a refused or missing socket is tried
    // again every 5 ms, each time with a new descriptor.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sPath.c_str(), sizeof addr.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        int nStatus;
        if (::waitpid(pidQemu, &nStatus, WNOHANG) == pidQemu)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// The machine's monitor (QMP): one command at a time, answers read line by line.
class Monitor {
public:
    // Takes ownership of the descriptor. It may be -1: Execute then returns an empty answer at
    // once.
    explicit Monitor(int fd) : m_fd(fd) {}
    ~Monitor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Sends a command and returns its answer line ("" when none came within 5 s).
    std::string Execute(const std::string& sCommand, const std::string& sArguments = "")
    {
        // sArguments must be finished JSON; it is inserted as it stands. The newline ends the
        // command.
        std::string sLine = "{\"execute\":" + JsonString(sCommand);
        if (!sArguments.empty())
            sLine += ",\"arguments\":" + sArguments;
        sLine += "}\n";
        // A short write counts as a failure, since half a command would have no answer to wait
        // for.
        if (m_fd < 0 || ::write(m_fd, sLine.data(), sLine.size()) != static_cast<ssize_t>(sLine.size()))
            return "";
        return ReadAnswer();
    }

    // QEMU mixes event lines in with its answers. Lines holding none of the three markers are
    // dropped, so an event is not taken for the answer to a command.
    std::string ReadAnswer()
    {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            size_t nEnd;
            while ((nEnd = m_sPending.find('\n')) != std::string::npos) {
                std::string sLine = m_sPending.substr(0, nEnd);
                m_sPending.erase(0, nEnd + 1);
                if (sLine.find("\"return\"") != std::string::npos || sLine.find("\"error\"") != std::string::npos
                    || sLine.find("\"QMP\"") != std::string::npos)
                    return sLine;
            }
            // The short poll lets the loop look at its deadline again. A descriptor of -1 is
            // ignored by poll, so the wait simply runs out.
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, 50) > 0) {
                char ach[65536];
                ssize_t n = ::read(m_fd, ach, sizeof ach);
                if (n <= 0)
                    return "";
                m_sPending.append(ach, static_cast<size_t>(n));
            }
        }
        return "";
    }

private:
    int m_fd;
    // Received bytes not yet consumed as lines; an answer may arrive split over several reads, or
    // several lines in one.
    std::string m_sPending;
};

// All keys go into one send-key command, which presses them together: {"ctrl", "c"} is Ctrl+C and
// not two separate keystrokes.
std::string KeysArgument(std::initializer_list<const char*> aszKeys)
{
    std::string s = "{\"keys\":[";
    for (const char* sz : aszKeys)
        s += std::string(s.back() == '[' ? "" : ",") + "{\"type\":\"qcode\",\"data\":\"" + sz + "\"}";
    return s + "]}";
}

// The text screen through the monitor: the bytes of video memory, read as the human monitor prints them.
std::string ReadScreen(Monitor* pMonitor)
{
    // 4000 bytes are 80 * 25 cells of two bytes each, at the address of colour text memory.
    // Without an answer the result is a blank screen.
    std::string sAnswer = pMonitor->Execute("human-monitor-command", "{\"command-line\":\"xp /4000bx 0xb8000\"}");
    std::string sBytes;
    size_t n = 0;
    while ((n = sAnswer.find("0x", n)) != std::string::npos) {
        size_t nEnd = n + 2;
        while (nEnd < sAnswer.size() && std::isxdigit(static_cast<unsigned char>(sAnswer[nEnd])))
            ++nEnd;
        // Address fields end in ':' and are longer than a byte.
        if (nEnd - n == 4)
            sBytes += static_cast<char>(std::stoi(sAnswer.substr(n + 2, 2), nullptr, 16));
        n = nEnd;
    }
    return ScreenText(sBytes);
}

// The bytes written to the hard disk so far, from the monitor's block
// statistics; -1 when the answer does not hold them. The device's entry
// holds the counts of its image file's layer too (not kept: zero): the
// largest count of the entry is the device's.
int64_t HardDiskWrites(Monitor* pMonitor)
{
    std::string sAnswer = pMonitor->Execute("query-blockstats");
    size_t n = sAnswer.find("\"ide0-hd0\"");
    if (n == std::string::npos)
        return -1;
    // The search ends at the next device's entry, so another drive's counts are not mixed in. For
    // the last entry npos is cut to the end of the answer.
    size_t nEnd = std::min(sAnswer.find("\"device\"", n), sAnswer.size());
    int64_t llMost = -1;
    while ((n = sAnswer.find("\"wr_bytes\"", n)) < nEnd) {
        n = sAnswer.find_first_of("0123456789", n);
        if (n == std::string::npos)
            break;
        // Twenty characters hold the longest 64-bit number, and stoll stops at the first character
        // that is no digit.
        llMost = std::max<int64_t>(llMost, std::stoll(sAnswer.substr(n, 20)));
    }
    return llMost;
}

// Names follow QEMU's numbering of floppy drives. Any letter other than B gives the first drive.
std::string DriveDevice(char chDrive)
{
    return std::string("floppy") + (std::toupper(static_cast<unsigned char>(chDrive)) == 'B' ? "1" : "0");
}

}  // namespace

// Reports the first thing that is missing; an empty string means that the tools and both binary
// files were found.
std::string UnavailableReason()
{
    if (FindOnPath("qemu-system-i386").empty())
        return "qemu-system-i386 is not installed (apt-get install qemu-system-x86)";
    for (const char* sz : {"mformat", "mcopy", "mmd", "mdir", "mdel", "mdeltree"})
        if (FindOnPath(sz).empty())
            return std::string(sz) + " is not installed (apt-get install mtools)";
    if (!fs::is_regular_file(KORM_FREEDOS_IMAGE))
        return std::string("the FreeDOS boot floppy is missing: ") + KORM_FREEDOS_IMAGE;
    if (!fs::is_regular_file(KORM_FREEDOS_POWER_OFF))
        return std::string("the power-off program is missing: ") + KORM_FREEDOS_POWER_OFF;
    return "";
}

// Matches in the console text, starting behind the previous WaitFor's match, so waiting twice for
// the same prompt needs two prompts.
Step WaitFor(const std::string& sText)
{
    return Step{Action::WaitFor, sText};
}

// The bytes are counted from the moment this step is reached, not from the start of the machine.
Step WaitForWrites(uint64_t ullBytes)
{
    Step step{Action::WaitForWrites, ""};
    step.ullBytes = ullBytes;
    return step;
}

// sDisk must be the name of one of the options' aDisks; an unknown name is logged and the step
// passed over.
Step Insert(char chDrive, const std::string& sDisk)
{
    return Step{Action::Insert, sDisk, chDrive};
}

Step Eject(char chDrive)
{
    return Step{Action::Eject, "", chDrive};
}

// The bytes go to the serial console as they are, so Enter has to be given as "\r".
Step Type(const std::string& sKeys)
{
    return Step{Action::Type, sKeys};
}

// Unlike Type, this presses keys on the emulated keyboard through the monitor, not on the serial
// line.
Step CtrlC()
{
    return Step{Action::CtrlC, ""};
}

Step CtrlBreak()
{
    return Step{Action::CtrlBreak, ""};
}

Step Pause(int nMilliseconds)
{
    // The drive letter only fills the place before the milliseconds; a pause does not use it.
    return Step{Action::Pause, "", 'A', nMilliseconds};
}

Step WaitForScreen(const std::string& sText)
{
    return Step{Action::WaitForScreen, sText};
}

Step Screen()
{
    return Step{Action::Screen, ""};
}

std::string FreedosResult::Diagnosis() const
{
    std::string s = "--- FreeDOS console:\n" + sConsole;
    for (const std::string& sScreen : asScreens)
        s += "\n--- screen:\n" + sScreen;
    return s + "\n--- runner: " + (bTimedOut ? "timed out; " : "") + (bStopped ? "stopped on \"" + sStoppedOn + "\"; " : "")
           + (bFinished ? "finished, errorlevel " + std::to_string(nErrorlevel) : "not finished") + "\n" + sLog;
}

std::string MasterBootRecord(uint16_t unCylinders)
{
    // The partition type depends on the size: 65 cylinders leave 65,457 sectors and get 0x04, 66
    // leave 66,465 and get 0x06.
    uint32_t ulTotal = static_cast<uint32_t>(unCylinders) * HEADS * SECTORS_PER_TRACK;
    uint32_t ulSectors = ulTotal - PARTITION_START;
    std::string s(SECTOR_SIZE, '\0');
    // The table's four entries of 16 bytes end right before the two signature bytes: 512 - 2 - 64
    // = 446. Only the first entry is filled; the others stay zero, meaning unused.
    const size_t nEntry = 446;
    s[nEntry] = 0;  // not active: the machine boots from A:
    PutChs(&s, nEntry + 1, PARTITION_START);
    // FAT16 below 32 MiB, "big" FAT16 from there; FreeDOS reads FAT12 from either.
    s[nEntry + 4] = static_cast<char>(ulSectors < 65536 ? 0x04 : 0x06);
    // The entry ends on the disk's last sector. For 66 cylinders that is LBA 66,527: cylinder 65,
    // head 15, sector 63.
    PutChs(&s, nEntry + 5, ulTotal - 1);
    PutLong(&s, nEntry + 8, PARTITION_START);
    PutLong(&s, nEntry + 12, ulSectors);
    s[510] = static_cast<char>(0x55);
    s[511] = static_cast<char>(0xAA);
    return s;
}

std::string PlainConsoleText(const std::string& sRaw)
{
    std::string s;
    for (size_t i = 0; i < sRaw.size(); ++i) {
        char ch = sRaw[i];
        if (ch == '\x1b') {
            if (i + 1 < sRaw.size() && sRaw[i + 1] == '[') {
                i += 2;
                // Parameters run up to a final byte from 0x40 to 0x7E. The index is left on that
                // byte and the for loop steps over it, so "ESC [2J" vanishes whole.
                while (i < sRaw.size() && !(sRaw[i] >= 0x40 && sRaw[i] <= 0x7E))
                    ++i;
            } else {
                ++i;  // a two-byte sequence such as ESC c
            }
        } else if (ch == '\r') {
            // A lone CR and a CR LF pair both become one newline.
            s += '\n';
            if (i + 1 < sRaw.size() && sRaw[i + 1] == '\n')
                ++i;
        } else if (ch == '\n' || ch == '\t' || static_cast<unsigned char>(ch) >= 0x20) {
            s += ch;
        }
    }
    return s;
}

std::string ScreenText(const std::string& sVideoMemory)
{
    std::string s;
    for (size_t nRow = 0; nRow < 25; ++nRow) {
        std::string sLine;
        for (size_t nColumn = 0; nColumn < 80; ++nColumn) {
            // Each cell is a character byte followed by its attribute byte; row 1, column 0 is at
            // byte 160.
            size_t n = (nRow * 80 + nColumn) * 2;
            char ch = n < sVideoMemory.size() ? sVideoMemory[n] : ' ';
            sLine += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
        }
        // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the
        // whole line.
        sLine.erase(sLine.find_last_not_of(' ') + 1);
        s += sLine + "\n";
    }
    return s;
}

// The host folders of all mounts and swap disks, and c itself, have their contents replaced by
// what DOS left on the images. When the disks cannot be prepared or QEMU cannot be started, the
// test is failed and the folders stay untouched.
FreedosResult RunFreedosBatch(const dosbox::DosFolder& c, const std::vector<std::string>& asLines,
                              const FreedosOptions& options)
{
    FreedosResult result;
    // Every Image points at this string, so a failing tool's output lands directly in the result.
    std::string& sLog = result.sLog;
    dosbox::DosFolder work;  // images, sockets and logs
    const std::string sWork = work.Path();

    // The disks.
    std::string sConfig = "SWITCHES=/N\r\nFILES=20\r\nBUFFERS=20\r\n";
    for (const std::string& sLine : options.asConfigLines)
        sConfig += sLine + "\r\n";
    // Shell and batch file both live on C:, so A: can be swapped while the batch runs.
    sConfig += std::string("SHELL=C:\\") + kRunDir + "\\" + kShellName + " C:\\" + kRunDir + " /E:1024 /P=C:\\" + kRunDir
               + "\\" + kBatchName + "\r\n";
    std::string sBatch = "@ECHO OFF\r\nC:\r\nCD \\\r\n";
    for (const std::string& sLine : asLines)
        sBatch += sLine + "\r\n";
    // Runs right after the caller's last line, so it passes on the ERRORLEVEL that line left.
    sBatch += std::string("C:\\") + kRunDir + "\\" + kPowerOffName + " %ERRORLEVEL%\r\n";
    WriteHostFile(sWork + "/" + kBatchName, sBatch);

    // One image with the folder it is copied back to. An empty sHostDir means there is none, as
    // for a boot floppy without a mount for A:.
    struct Disk {
        std::string sHostDir;
        Image image;
        std::vector<std::string> asSkip;
    };
    std::vector<Disk> aDisks;
    std::map<std::string, std::string> imagePaths;  // swap disk name -> image file
    std::string sHardDisk = sWork + "/c.img", sFloppyA = sWork + "/a.img", sFloppyB;
    // Preparation goes on to the other disks after a failure, so that the log names the trouble
    // with each; the flag is tested once before the start.
    bool bOk = true;
    {
        Disk disk{c.Path(), {}, {kRunDir}};
        bOk = MakeHardDisk(sHardDisk, options.ulHardDiskKilobytes, &sLog, &disk.image) && bOk;
        std::string sShell = sWork + "/" + kShellName;
        // Taken from the original image, because the copy made for A: has its COMMAND.COM deleted.
        bOk = bOk && Image{KORM_FREEDOS_IMAGE, &sLog}.Tool("mcopy", {std::string("::") + kShellName, sShell});
        bOk = bOk && disk.image.Tool("mmd", {std::string("::") + kRunDir})
              && disk.image.Tool("mcopy", {sShell, sWork + "/" + kBatchName, KORM_FREEDOS_POWER_OFF,
                                           std::string("::") + kRunDir + "/"})
              && CopyTreeIn(disk.image, c.Path(), "");
        aDisks.push_back(disk);
    }
    {
        Disk disk{"", {}, {}};
        bOk = MakeBootFloppy(sFloppyA, sConfig, &sLog, &disk.image) && bOk;
        for (const char* sz : kSystemFiles)
            disk.asSkip.push_back(sz);
        for (const dosbox::DosMount& mount : options.aMounts) {
            if (std::toupper(static_cast<unsigned char>(mount.chDrive)) != 'A')
                continue;
            // mcopy overwrites, so such a file would replace the one the machine boots with.
            for (const char* sz : kSystemFiles)
                if (fs::exists(mount.sHostDir + "/" + sz) || fs::exists(mount.sHostDir + "/" + Upper(sz))) {
                    sLog += std::string("A: cannot carry ") + sz + ": the machine boots from it\n";
                    bOk = false;
                }
            disk.sHostDir = mount.sHostDir;
            bOk = bOk && CopyTreeIn(disk.image, mount.sHostDir, "");
        }
        aDisks.push_back(disk);
    }
    for (const dosbox::DosMount& mount : options.aMounts) {
        char chDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(mount.chDrive)));
        // A: was handled above, and C: is the folder c, so a mount for C: has no effect.
        if (chDrive == 'A' || chDrive == 'C')
            continue;
        if (chDrive != 'B') {
            sLog += std::string("drive ") + chDrive + ": is not available on FreeDOS here (A:, B: and C: are)\n";
            bOk = false;
            continue;
        }
        sFloppyB = sWork + "/b.img";
        Disk disk{mount.sHostDir, {}, {}};
        bOk = MakeFloppy(sFloppyB, &sLog, &disk.image) && CopyTreeIn(disk.image, mount.sHostDir, "") && bOk;
        aDisks.push_back(disk);
    }
    // These images exist from the start but sit in no drive until an Insert step names them. If
    // two share a name, the later one is inserted.
    for (size_t i = 0; i < options.aDisks.size(); ++i) {
        std::string sPath = sWork + "/disk" + std::to_string(i) + ".img";
        Disk disk{options.aDisks[i].sHostDir, {}, {}};
        bOk = MakeFloppy(sPath, &sLog, &disk.image) && CopyTreeIn(disk.image, disk.sHostDir, "") && bOk;
        imagePaths[options.aDisks[i].sName] = sPath;
        aDisks.push_back(disk);
    }
    if (!bOk) {
        ADD_FAILURE() << "cannot prepare the FreeDOS disks:\n" << sLog;
        return result;
    }

    // The machine.
    std::string sConsoleSocket = sWork + "/con.sock", sMonitorSocket = sWork + "/qmp.sock";
    std::string sSecondPort = sWork + "/com2.out";
    // The console socket has wait=on: the machine does not start until the runner is connected, so
    // no early output is lost. With -no-reboot a restart by the guest ends QEMU. The debug-exit
    // device lets the power-off program choose the exit status.
    std::vector<std::string> asArgs = {
        "qemu-system-i386", "-machine", "pc,graphics=off,accel=tcg", "-display", "none", "-m", "4", "-nic", "none",
        "-no-reboot", "-boot", "a", "-drive", "if=floppy,index=0,format=raw,file=" + sFloppyA,
        "-drive", "if=ide,index=0,format=raw,file=" + sHardDisk,
        "-chardev", "socket,id=con,path=" + sConsoleSocket + ",server=on,wait=on", "-serial", "chardev:con",
        "-qmp", "unix:" + sMonitorSocket + ",server=on,wait=off", "-monitor", "none",
        "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04", "-serial", "file:" + sSecondPort};
    // Slows down drive B: only; 0 means no limit.
    std::string sThrottle = options.ulDriveBBytesPerSecond == 0
                                ? ""
                                : ",throttling.bps-total=" + std::to_string(options.ulDriveBBytesPerSecond);
    if (!sFloppyB.empty()) {
        asArgs.push_back("-drive");
        asArgs.push_back("if=floppy,index=1,format=raw,file=" + sFloppyB + sThrottle);
    } else if (!options.aDisks.empty()) {
        asArgs.push_back("-drive");  // an empty B: drive that a swap step can fill
        asArgs.push_back("if=floppy,index=1" + sThrottle);
    }
    std::string sQemuLog = sWork + "/qemu.log";
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int fdLog = ::open(sQemuLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fdNull = ::open("/dev/null", O_RDONLY);
        ::dup2(fdNull, 0);
        ::dup2(fdLog, 1);
        ::dup2(fdLog, 2);
        std::vector<char*> apArgs;
        for (std::string& s : asArgs)
            apArgs.push_back(s.data());
        apArgs.push_back(nullptr);
        ::execvp(apArgs[0], apArgs.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start QEMU";
        return result;
    }
    // Set before the sockets are connected, so the time for that counts towards the timeout.
    auto deadline = Clock::now() + std::chrono::seconds(options.nTimeoutSeconds);
    int fdConsole = ConnectUnix(sConsoleSocket, pid);
    Monitor monitor(ConnectUnix(sMonitorSocket, pid));
    // Has to be taken off first, because ReadAnswer would otherwise return it as the answer to the
    // next command.
    monitor.ReadAnswer();  // the greeting
    // QMP accepts no other command until this one has been sent.
    monitor.Execute("qmp_capabilities");

    std::string sRaw;
    size_t nStep = 0, nSearchFrom = 0;
    int64_t llWritesAtStep = -1;  // C:'s writes when the waiting WaitForWrites step was reached
    // No step is looked at before this time. Pause sets it, and the polling waits use it to space
    // their looks.
    auto resumeAt = Clock::now();
    auto nextScreenLook = Clock::now();
    int nStatus = 0;
    bool bExited = false;
    auto DoStep = [&](const Step& step) {
        switch (step.action) {
        // The loop below calls DoStep for a wait only once its condition is met, so nothing is
        // left to do.
        case Action::WaitFor:
        case Action::WaitForScreen:
        case Action::WaitForWrites:
            break;
        case Action::Insert: {
            auto it = imagePaths.find(step.sText);
            if (it == imagePaths.end()) {
                sLog += "no disk named " + step.sText + "\n";
                break;
            }
            std::string sAnswer = monitor.Execute(
                "blockdev-change-medium", "{\"device\":" + JsonString(DriveDevice(step.chDrive))
                                              + ",\"filename\":" + JsonString(it->second) + ",\"format\":\"raw\"}");
            if (sAnswer.find("\"return\"") == std::string::npos)
                sLog += "swap to " + step.sText + " failed: " + sAnswer + "\n";
            break;
        }
        case Action::Eject: {
            // With force the drive opens even when the guest has locked it.
            std::string sAnswer = monitor.Execute("eject", "{\"device\":" + JsonString(DriveDevice(step.chDrive))
                                                               + ",\"force\":true}");
            if (sAnswer.find("\"return\"") == std::string::npos)
                sLog += "eject failed: " + sAnswer + "\n";
            break;
        }
        case Action::Type:
            if (fdConsole < 0 || ::write(fdConsole, step.sText.data(), step.sText.size()) < 0)
                sLog += "cannot type on the console\n";
            break;
        case Action::CtrlC:
            monitor.Execute("send-key", KeysArgument({"ctrl", "c"}));
            break;
        case Action::CtrlBreak:
            monitor.Execute("send-key", KeysArgument({"ctrl", "pause"}));
            break;
        case Action::Pause:
            resumeAt = Clock::now() + std::chrono::milliseconds(step.nMilliseconds);
            break;
        case Action::Screen:
            result.asScreens.push_back(ReadScreen(&monitor));
            break;
        }
    };
    while (!bExited) {
        if (fdConsole >= 0) {
            pollfd pfd{fdConsole, POLLIN, 0};
            // The 10 ms timeout also sets the pace of the loop, so steps and deadline are looked
            // at even while the console is silent.
            if (::poll(&pfd, 1, 10) > 0) {
                char ach[4096];
                ssize_t n = ::read(fdConsole, ach, sizeof ach);
                if (n > 0)
                    sRaw.append(ach, static_cast<size_t>(n));
                else {
                    ::close(fdConsole);
                    // The console closing does not end the run; the loop goes on until QEMU exits
                    // or the time is up.
                    fdConsole = -1;
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The whole input is converted anew, because an escape sequence or a CR LF may be split
        // between two reads. Text already converted keeps its positions, so nSearchFrom stays
        // valid.
        result.sConsole = PlainConsoleText(sRaw);
        if (::waitpid(pid, &nStatus, WNOHANG) == pid) {
            bExited = true;
            break;
        }
        // The screen is read through the monitor: every 500 ms.
        std::string sScreen;
        if (!options.asStopOn.empty() && Clock::now() >= nextScreenLook) {
            sScreen = ReadScreen(&monitor);
            nextScreenLook = Clock::now() + std::chrono::milliseconds(500);
        }
        // If several texts are there at once, the first in the caller's list is reported.
        for (const std::string& sStop : options.asStopOn)
            if (!result.bStopped
                && (result.sConsole.find(sStop) != std::string::npos || sScreen.find(sStop) != std::string::npos)) {
                result.bStopped = true;
                result.sStoppedOn = sStop;
            }
        if (result.bStopped || Clock::now() > deadline) {
            // A stop text found in the same round as the deadline counts as a stop and not as a
            // timeout.
            result.bTimedOut = !result.bStopped;
            result.asScreens.push_back(ReadScreen(&monitor));
            break;
        }
        // Carries out as many steps as are ready; a Pause ends the loop by moving resumeAt into
        // the future.
        while (nStep < options.aSteps.size() && Clock::now() >= resumeAt) {
            const Step& step = options.aSteps[nStep];
            if (step.action == Action::WaitFor) {
                size_t nAt = result.sConsole.find(step.sText, nSearchFrom);
                if (nAt == std::string::npos)
                    break;
                nSearchFrom = nAt + step.sText.size();
            }
            if (step.action == Action::WaitForScreen) {
                // Video memory is read through the monitor: look every 200 ms.
                if (ReadScreen(&monitor).find(step.sText) == std::string::npos) {
                    resumeAt = Clock::now() + std::chrono::milliseconds(200);
                    break;
                }
            }
            if (step.action == Action::WaitForWrites) {
                int64_t llWrites = HardDiskWrites(&monitor);
                // Without a count the wait could not end, so the step is logged and treated as
                // done.
                if (llWrites < 0) {
                    sLog += "the monitor gives no write count for C:\n";
                } else if (llWritesAtStep < 0) {
                    // The first look only records the starting count; the comparison begins 20 ms
                    // later at the earliest.
                    llWritesAtStep = llWrites;
                    resumeAt = Clock::now() + std::chrono::milliseconds(20);
                    break;
                } else if (static_cast<uint64_t>(llWrites - llWritesAtStep) < step.ullBytes) {
                    resumeAt = Clock::now() + std::chrono::milliseconds(20);
                    break;
                }
                // The next WaitForWrites must take its own starting count.
                llWritesAtStep = -1;
            }
            DoStep(step);
            ++nStep;
        }
    }
    if (!bExited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &nStatus, 0);
    }
    if (fdConsole >= 0) {
        // The last output may still sit in the socket. Reading until the end cannot hang here,
        // because QEMU is gone and its side is closed.
        char ach[4096];
        ssize_t n;
        while ((n = ::read(fdConsole, ach, sizeof ach)) > 0)
            sRaw.append(ach, static_cast<size_t>(n));
        ::close(fdConsole);
        result.sConsole = PlainConsoleText(sRaw);
    }
    sLog += ReadHostFile(sQemuLog);
    result.sCom2 = ReadHostFile(sSecondPort);
    if (result.bTimedOut)
        sLog += "[QEMU killed after " + std::to_string(options.nTimeoutSeconds) + " s]\n";
    if (nStep < options.aSteps.size())
        sLog += "[steps done: " + std::to_string(nStep) + " of " + std::to_string(options.aSteps.size()) + "]\n";
    // The power-off program writes ERRORLEVEL + 1; QEMU then exits with twice that plus one.
    int nExit = bExited && WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    // ERRORLEVEL 0 is written as 1 and arrives as status 3; 5 is written as 6 and arrives as 13,
    // and (13 - 1) / 2 - 1 = 5. Status 1 is left to QEMU's own failures. An exit status has eight
    // bits, so 126 (status 255) is the highest that comes through.
    result.bFinished = bExited && nExit >= 3 && nExit % 2 == 1;
    if (result.bFinished)
        result.nErrorlevel = (nExit - 1) / 2 - 1;
    else if (bExited)
        sLog += "[QEMU exited with status " + std::to_string(nExit) + "]\n";

    // Done after a timeout or stop as well, so a test can look at what DOS had written until then.
    for (const Disk& disk : aDisks)
        if (!disk.sHostDir.empty() && !CopyTreeOut(disk.image, disk.sHostDir, disk.asSkip))
            ADD_FAILURE() << "cannot copy the files back out of " << disk.image.sSpec << ":\n" << sLog;
    if (std::getenv("KORM_KEEP_DOS_FOLDERS") != nullptr)
        sLog += "[images kept in " + sWork + "]\n";
    return result;
}

}  // namespace freedos
