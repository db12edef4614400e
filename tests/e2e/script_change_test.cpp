// A pack script that changes between the counting and the filling pass. The
// script is a FIFO fed by a thread, one text per open, so each pass reads
// the text the test chose for it.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace e2e {
namespace {

// Serves texts[i] to the i-th opener of the FIFO at strPath; waits after each
// text until that reader has closed the FIFO, so no two passes share a text.
class ScriptFeeder {
public:
    ScriptFeeder(const std::string& strPath, std::vector<std::string> texts)
        : m_strPath(strPath), m_texts(std::move(texts))
    {
        m_fdNotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (mkfifo(strPath.c_str(), 0644) != 0 || m_fdNotify < 0
            || inotify_add_watch(m_fdNotify, strPath.c_str(), IN_CLOSE_NOWRITE) < 0) {
            ADD_FAILURE() << "cannot set up the FIFO " << strPath;
            return;
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptFeeder()
    {
        m_bStop = true;
        // Unblocks a writer still waiting for a reader.
        int fd = ::open(m_strPath.c_str(), O_RDONLY | O_NONBLOCK);
        if (m_thread.joinable())
            m_thread.join();
        if (fd >= 0)
            ::close(fd);
        if (m_fdNotify >= 0)
            ::close(m_fdNotify);
    }
    size_t Served() const { return m_nServed; }

private:
    void Serve()
    {
        for (const std::string& strText : m_texts) {
            int fd = ::open(m_strPath.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || m_bStop) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            ssize_t n = ::write(fd, strText.data(), strText.size());
            (void)n;
            ::close(fd);
            ++m_nServed;
            if (!WaitForReaderClose())
                return;
        }
    }
    bool WaitForReaderClose()
    {
        char ach[4096];
        for (int nTries = 0; nTries < 200 && !m_bStop; ++nTries) {
            struct pollfd pfd = {m_fdNotify, POLLIN, 0};
            if (poll(&pfd, 1, 100) > 0 && ::read(m_fdNotify, ach, sizeof ach) > 0)
                return true;
        }
        return false;
    }

    std::string m_strPath;
    std::vector<std::string> m_texts;
    int m_fdNotify = -1;
    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_nServed{0};
    std::thread m_thread;
};

TEST(PackFailures, ScriptChangingBetweenPassesIsRefusedWithOneLine)
{
    // Pack mode reads the script in this order: files counting, files
    // filling, commands counting, commands filling; a refusal ends the reading.
    struct Row {
        const char* szName;
        std::vector<std::string> passes;  // the text each pass reads
    };
    const std::string strOne = Lf({"[files]", "f=A.TXT", "[Command]", "CmdLine=x"});
    const std::string strMoreFiles = Lf({"[files]", "f=A.TXT", "f=B.TXT", "[Command]", "CmdLine=x"});
    const std::string strMoreCommands = Lf({"[files]", "f=A.TXT", "[Command]", "[Command]"});
    const std::string strFewer = Lf({"[files]", "[Command]", "CmdLine=x"});
    const std::string strNoCommands = Lf({"[files]", "f=A.TXT"});
    const std::vector<Row> rows = {
        {"more files at the filling pass", {strOne, strMoreFiles}},
        {"fewer files at the filling pass", {strOne, strFewer}},
        {"more commands at the filling pass", {strOne, strOne, strOne, strMoreCommands}},
        {"fewer commands at the filling pass", {strOne, strOne, strOne, strNoCommands}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        TempDir dir;
        WriteFile(dir / "pack.exe", PlaceholderStub());
        WriteFile(dir / "A.TXT", "a");
        WriteFile(dir / "B.TXT", "b");
        WriteFile(dir / "KORMIDEX.EXE", "old");
        ScriptFeeder feeder(dir / "SETUP.INI", row.passes);
        RunOptions opts;
        opts.strCwd = dir.Path();
        opts.args = {"-PSETUP.INI"};

        Result r = RunPack(opts);

        EXPECT_EQ(row.passes.size(), feeder.Served());
        EXPECT_EQ(9, r.nStatus);
        EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
        EXPECT_NE(std::string::npos, r.strErr.find("changed while it was read")) << r.strErr;
        EXPECT_EQ("old", ReadFile(dir / "KORMIDEX.EXE").value_or("<missing>"));
    }
}

}  // namespace
}  // namespace e2e
