/*
 * Sets up and undoes the surroundings of a host test: a scratch directory made current, standard
 * descriptors and environment variables swapped for an object's lifetime, and bodies run in a
 * forked child. Each guard saves the previous state in its constructor and puts it back in its
 * destructor, so nested guards unwind in reverse order. Fixture problems are reported as test
 * failures, through assertions or ADD_FAILURE, and a helper using the latter still runs on. The
 * opendir counter is the one piece of state shared by the whole program.
 */
#include "host_test_support.h"

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
std::atomic<int> g_nOpendirCalls{0};
}  // namespace

extern "C" DIR* __real_opendir(const char* szPath);

// With the linker's wrap option, calls to opendir land here, and the __real_ name reaches the
// library's own function.
extern "C" DIR* __wrap_opendir(const char* szPath)
{
    ++g_nOpendirCalls;
    return __real_opendir(szPath);
}

namespace host_test {

void TempDirTest::SetUp()
{
    char szTemplate[] = "/tmp/host_platform_XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    // Stored only once mkdtemp has succeeded, so after a failed SetUp TearDown finds an empty name
    // and removes nothing.
    m_strDir = szTemplate;
    m_strSavedCwd = fs::current_path().string();
    ASSERT_EQ(chdir(m_strDir.c_str()), 0);
}

void TempDirTest::TearDown()
{
    // Leave the scratch directory before it is deleted, or the process would keep a current
    // directory that no longer exists.
    if (!m_strSavedCwd.empty()) {
        EXPECT_EQ(chdir(m_strSavedCwd.c_str()), 0);
    }
    if (!m_strDir.empty()) {
        std::error_code ec;
        fs::remove_all(m_strDir, ec);
    }
}

void TempDirTest::MakeTree(const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        fs::path path = fs::path(m_strDir) / entry.strPath;
        // Only directory entries create missing parents. A file such as "a/b/c" needs "a/b/"
        // listed before it.
        if (!entry.strPath.empty() && entry.strPath.back() == '/')
            fs::create_directories(path);
        else
            WriteFile(path.string(), entry.strContents);
    }
}

std::map<std::string, std::string> TempDirTest::Tree() const
{
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(m_strDir)) {
        std::string strRel = item.path().lexically_relative(m_strDir).string();
        // Links are tested first because is_directory follows them and would report a link to a
        // directory as a directory.
        if (item.is_symlink())
            tree[strRel] = "-> " + fs::read_symlink(item.path()).string();
        else if (item.is_directory())
            tree[strRel + "/"] = "/";
        else
            tree[strRel] = ReadFile(item.path().string()).value_or("<missing>");
    }
    return tree;
}

void WriteFile(const std::string& strPath, const std::string& strContents)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(strContents.data(), static_cast<std::streamsize>(strContents.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << strPath;
}

std::string ReadAll(int nHandle)
{
    std::string str;
    char achBuf[1000];
    int n;
    // A negative result ends the loop just as end of file does, so a read error shows up as
    // shortened text.
    while ((n = plat::read(nHandle, achBuf, sizeof achBuf)) > 0)
        str.append(achBuf, static_cast<size_t>(n));
    return str;
}

StdinFrom::StdinFrom(const std::string& strInput)
{
    int anPipe[2];
    if (pipe(anPipe) != 0)
        ADD_FAILURE() << "pipe failed";
    // Test inputs are far below the pipe's capacity, so this cannot block.
    if (::write(anPipe[1], strInput.data(), strInput.size()) != static_cast<ssize_t>(strInput.size()))
        ADD_FAILURE() << "pipe write failed";
    ::close(anPipe[1]);
    // Is -1 if standard input was already closed; the destructor then closes it again instead of
    // restoring it.
    m_nSaved = dup(STDIN_FILENO);
    dup2(anPipe[0], STDIN_FILENO);
    ::close(anPipe[0]);
}

StdinFrom::~StdinFrom()
{
    if (m_nSaved >= 0) {
        dup2(m_nSaved, STDIN_FILENO);
        ::close(m_nSaved);
    } else {
        ::close(STDIN_FILENO);
    }
}

CaptureFd::CaptureFd(int nFd) : m_nFd(nFd)
{
    char szTemplate[] = "/tmp/host_platform_capture_XXXXXX";
    int nFile = mkstemp(szTemplate);
    if (nFile < 0)
        ADD_FAILURE() << "mkstemp failed";
    m_strPath = szTemplate;
    m_nSaved = dup(nFd);
    dup2(nFile, nFd);
    ::close(nFile);
}

CaptureFd::~CaptureFd()
{
    dup2(m_nSaved, m_nFd);
    ::close(m_nSaved);
    ::unlink(m_strPath.c_str());
}

// Reads the file by name, so text still held in a stdio buffer is absent until it is flushed.
std::string CaptureFd::Text() const
{
    return ReadFile(m_strPath).value_or("");
}

EnvGuard::EnvGuard(const char* szName, const char* szValue) : m_strName(szName)
{
    const char* szOld = getenv(szName);
    m_bHadValue = szOld != nullptr;
    if (m_bHadValue)
        m_strOld = szOld;
    if (szValue != nullptr)
        setenv(szName, szValue, 1);
    else
        unsetenv(szName);
}

EnvGuard::~EnvGuard()
{
    if (m_bHadValue)
        setenv(m_strName.c_str(), m_strOld.c_str(), 1);
    else
        unsetenv(m_strName.c_str());
}

int RunInChild(const std::function<int()>& fnBody, unsigned nSeconds)
{
    pid_t pid = fork();
    if (pid == 0) {
        // An alarm left to its default action kills a hung child, which the caller sees as a
        // signal in the wait status. Leaving through _exit keeps the parent's copied exit handlers
        // and stdio buffers from running twice.
        alarm(nSeconds);
        ::_exit(fnBody());
    }
    int nStatus = -1;
    if (pid < 0 || waitpid(pid, &nStatus, 0) != pid)
        ADD_FAILURE() << "cannot run a child";
    return nStatus;
}

int OpendirCalls()
{
    return g_nOpendirCalls;
}

}  // namespace host_test
