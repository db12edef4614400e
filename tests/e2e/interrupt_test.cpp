// Signals to the running installer, as a terminal's Ctrl-C, a kill or a
// closed session sends them: to the program alone or to its whole process
// group, while a command runs and while the program waits at the disk
// prompt.
#include "e2e_support.h"
#include "package_bytes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

const char kInterrupted[] = "interrupted; the files extracted so far were removed";

// Waits until the log holds strLine; false after nTimeoutMs.
bool WaitForLogLine(const std::string& strLog, const std::string& strLine, int nTimeoutMs)
{
    for (int nWaited = 0; nWaited < nTimeoutMs; nWaited += 10) {
        for (const std::string& s : ReadLog(strLog))
            if (s == strLine)
                return true;
        struct timespec ts = {0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

struct Scene {
    TempDir dir;
    std::string strInst = dir / "inst";
    std::string strLog = dir / "log";
    RunOptions opts;

    explicit Scene(const std::vector<Command>& commands)
    {
        MakeDir(strInst);
        WriteFile(strInst + "/KORMIDEX.EXE",
                  Package(PlaceholderStub(), {{"A.TXT", "a"}, {"B.TXT", Pattern(100000, 3)}}, commands));
        opts.strCwd = strInst;
        opts.env["COMSPEC"] = WriteRecordingShell(dir / "sh", strLog);
        opts.bOwnGroup = true;
    }
};

TEST(Interrupt, SignalWhileACommandRuns)
{
    struct Row {
        const char* szName;
        int nSignal;
        bool bGroup;     // to the whole process group (the command too), else the program alone
        int nStatus;
        Lines log;       // every line the interpreter got
        Lines left;      // the install directory afterwards
    };
    const Lines kAll = {"-c cls", "-c pause 2", "-c make X.TXT", "-c cls"};
    const Lines kStopped = {"-c cls", "-c pause 2"};
    const Row rows[] = {
        // The program ignores the keyboard's signals while a command runs;
        // the command, which did not get it, ends normally.
        {"sigint_to_the_program_alone_is_ignored", SIGINT, false, 0, kAll, {"KORMIDEX.EXE", "X.TXT"}},
        {"sigquit_to_the_program_alone_is_ignored", SIGQUIT, false, 0, kAll, {"KORMIDEX.EXE", "X.TXT"}},
        // Ctrl-C ends the command, and the install stops with it.
        {"sigint_to_the_group_stops_the_install", SIGINT, true, 11, kStopped, {"KORMIDEX.EXE"}},
        {"sigterm_to_the_program_stops_at_once", SIGTERM, false, 11, kStopped, {"KORMIDEX.EXE"}},
        {"sigterm_to_the_group", SIGTERM, true, 11, kStopped, {"KORMIDEX.EXE"}},
        {"sighup_to_the_program", SIGHUP, false, 11, kStopped, {"KORMIDEX.EXE"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szName);
        Scene s({{"", "", "pause 2"}, {"", "", "make X.TXT"}});
        Child child(s.opts, false);
        ASSERT_TRUE(WaitForLogLine(s.strLog, "-c pause 2", 10000)) << "the command did not start";
        EXPECT_TRUE(Exists(s.strInst + "/B.TXT")) << "not yet extracted when the command ran";
        ASSERT_EQ(0, row.bGroup ? kill(-child.Pid(), row.nSignal) : kill(child.Pid(), row.nSignal));
        Result r = child.Finish(20000);

        ASSERT_FALSE(r.bTimedOut);
        EXPECT_EQ(0, r.nSignal) << "the program died of a signal";
        EXPECT_EQ(row.nStatus, r.nStatus);
        if (row.nStatus == 0) {
            EXPECT_EQ("", r.strErr);
        } else {
            ExpectOneErrorLine(r, kInterrupted);
        }
        EXPECT_EQ(row.log, ReadLog(s.strLog));
        EXPECT_EQ(row.left, ListDir(s.strInst));
    }
}

TEST(Interrupt, SignalAtTheDiskPromptRemovesTheExtractedFiles)
{
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(nSignal));
        Scene s({{"Disk 2", "DISK2.DAT", "make X.TXT"}});
        Child child(s.opts, true);
        ASSERT_TRUE(child.WaitForOutput("Insert disk: Disk 2 and press Enter.\n", 10000)) << child.Out();
        EXPECT_TRUE(Exists(s.strInst + "/A.TXT"));
        ASSERT_EQ(0, kill(child.Pid(), nSignal));
        Result r = child.Finish(20000);

        ASSERT_FALSE(r.bTimedOut);
        EXPECT_EQ(0, r.nSignal) << "the program died of a signal";
        EXPECT_EQ(11, r.nStatus);
        EXPECT_EQ(kInterrupted + std::string("\n"), r.strErr);
        EXPECT_EQ((Lines{"-c cls"}), ReadLog(s.strLog));
        EXPECT_EQ((Lines{"KORMIDEX.EXE"}), ListDir(s.strInst));
    }
}

}  // namespace
}  // namespace e2e
