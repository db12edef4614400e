// A pack script that changes between the counting and the filling pass. The
// script is an ordinary file watched with fanotify: every open waits until
// the feeder has written the text of its pass, so each pass reads the text
// the test chose for it. (A FIFO cannot serve: the program opens only
// ordinary files.)
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace e2e {
namespace {

// Gives texts[i] to the i-th opener of the file at strPath; an opener past
// the last text reads the last one again. Served() counts the opens.
class ScriptFeeder {
public:
    ScriptFeeder(const std::string& strPath, std::vector<std::string> texts)
        : m_texts(std::move(texts))
    {
        // The feeder's own handle is opened before the watch, so it never waits.
        m_fdFile = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_fdNotify = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (m_fdNotify < 0)
            m_strUnavailable = std::string("fanotify: ") + std::strerror(errno);
        else if (m_fdFile < 0
                 || fanotify_mark(m_fdNotify, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, strPath.c_str()) != 0)
            m_strUnavailable = "cannot watch " + strPath + ": " + std::strerror(errno);
        else
            m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptFeeder()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        // Closing the group lets any open still waiting go on.
        if (m_fdNotify >= 0)
            ::close(m_fdNotify);
        if (m_fdFile >= 0)
            ::close(m_fdFile);
    }
    // Empty, or why the file cannot be watched (fanotify needs CAP_SYS_ADMIN).
    const std::string& Unavailable() const { return m_strUnavailable; }
    size_t Served() const { return m_nServed; }

private:
    void Serve()
    {
        alignas(struct fanotify_event_metadata) char achEvents[4096];
        while (!m_bStop) {
            struct pollfd pfd = {m_fdNotify, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            ssize_t nRead = ::read(m_fdNotify, achEvents, sizeof achEvents);
            auto* pEvent = reinterpret_cast<struct fanotify_event_metadata*>(achEvents);
            for (; FAN_EVENT_OK(pEvent, nRead); pEvent = FAN_EVENT_NEXT(pEvent, nRead)) {
                if (pEvent->mask & FAN_OPEN_PERM) {
                    if (m_nServed < m_texts.size())
                        Write(m_texts[m_nServed]);
                    ++m_nServed;
                    struct fanotify_response response = {pEvent->fd, FAN_ALLOW};
                    ssize_t nWritten = ::write(m_fdNotify, &response, sizeof response);
                    (void)nWritten;
                }
                if (pEvent->fd >= 0)
                    ::close(pEvent->fd);
            }
        }
    }
    void Write(const std::string& strText)
    {
        if (ftruncate(m_fdFile, 0) != 0
            || pwrite(m_fdFile, strText.data(), strText.size(), 0) != static_cast<ssize_t>(strText.size()))
            ADD_FAILURE() << "cannot write the script text";
    }

    std::vector<std::string> m_texts;
    int m_fdFile = -1;
    int m_fdNotify = -1;
    std::string m_strUnavailable;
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
        if (!feeder.Unavailable().empty()) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "watching the script is required in CI: " << feeder.Unavailable();
            GTEST_SKIP() << feeder.Unavailable();
        }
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
