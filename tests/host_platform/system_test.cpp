// The command interpreter: COMSPEC runs with "-c" and the line as one
// argument, the result says whether and why not it started and whether a
// break ended it, descriptors do not leak, an empty line runs it on the
// inherited standard input, and breaks while it runs reach it, not the
// program.
#include "host_test_support.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/require.h"

namespace host_test {
namespace {

class HostSystem : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Records its arguments, one per line in <>, the targets of its open
        // descriptors, and with no arguments the first line of its input.
        // It fails on purpose: the exit status must not matter.
        m_strShell = m_strDir + "/recorder.sh";
        WriteFile(m_strShell,
                  "#!/bin/sh\n"
                  "out='" + m_strDir + "'\n"
                  "{ echo \"$#\"; for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; } > \"$out/argv.txt\"\n"
                  "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$out/fds.txt\"\n"
                  "if [ \"$#\" -eq 0 ]; then IFS= read -r line; printf '%s' \"$line\" > \"$out/stdin.txt\"; fi\n"
                  "exit 7\n");
        ASSERT_EQ(chmod(m_strShell.c_str(), 0755), 0);
    }

    std::string m_strShell;
};

struct ArgvCase {
    const char* szFault;
    const char* szLine;
    const char* szArgv;  // what the recorder wrote to argv.txt
};

TEST_F(HostSystem, LineReachesTheInterpreterAsOneArgument)
{
    EnvGuard comspec("COMSPEC", m_strShell.c_str());
    const ArgvCase aCases[] = {
        {"simple command mangled", "cls", "2\n<-c>\n<cls>\n"},
        {"drive change mangled", "C:", "2\n<-c>\n<C:>\n"},
        {"line split at blanks", "copy a.dat  b.dat", "2\n<-c>\n<copy a.dat  b.dat>\n"},
        {"quotes interpreted", "echo \"a b\" 'c'", "2\n<-c>\n<echo \"a b\" 'c'>\n"},
        {"metacharacters interpreted", "a;b|c > d $HOME *", "2\n<-c>\n<a;b|c > d $HOME *>\n"},
        {"backslashes changed", "SETUP\\INSTALL.EXE /Q", "2\n<-c>\n<SETUP\\INSTALL.EXE /Q>\n"},
    };
    for (const ArgvCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        ::unlink("argv.txt");
        StdinFrom in("");
        EXPECT_EQ(plat::system(c.szLine), 0);
        EXPECT_EQ(ReadFile("argv.txt"), c.szArgv);
    }
    EXPECT_EQ(ReadFile("d"), std::nullopt);
}

TEST_F(HostSystem, EmptyLineRunsTheInterpreterOnTheInheritedInput)
{
    EnvGuard comspec("COMSPEC", m_strShell.c_str());
    int ch1, ch2, nResult;
    {
        StdinFrom in("k\nsecond line\nthird\n");
        ch1 = plat::getchar();
        ch2 = plat::getchar();
        nResult = plat::system("");
    }
    EXPECT_EQ(ch1, 'k');
    EXPECT_EQ(ch2, '\n');
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(ReadFile("argv.txt"), "0\n");
    EXPECT_EQ(ReadFile("stdin.txt"), "second line");
}

TEST_F(HostSystem, HandlesDoNotLeakIntoTheInterpreter)
{
    EnvGuard comspec("COMSPEC", m_strShell.c_str());
    WriteFile("probe.dat", "p");
    WriteFile("control.dat", "c");
    int nHandle = plat::open("PROBE.DAT", plat::OPEN_READ);
    ASSERT_GE(nHandle, 0);
    // A descriptor opened without close-on-exec shows that the recorder sees leaks.
    int nControl = ::open("control.dat", O_RDONLY);
    ASSERT_GE(nControl, 0);
    int nResult;
    {
        StdinFrom in("");
        nResult = plat::system("check");
    }
    ::close(nControl);
    EXPECT_EQ(plat::close(nHandle), 0);
    EXPECT_EQ(nResult, 0);
    std::string strFds = ReadFile("fds.txt").value_or("");
    EXPECT_NE(strFds.find("control.dat"), std::string::npos) << strFds;
    EXPECT_EQ(strFds.find("probe.dat"), std::string::npos) << strFds;
}

TEST_F(HostSystem, WaitsForARealShell)
{
    KORM_REQUIRE("/bin/sh", access("/bin/sh", X_OK) == 0 ? "" : "/bin/sh is not available");
    EnvGuard comspec("COMSPEC", "/bin/sh");
    StdinFrom in("");
    EXPECT_EQ(plat::system("sleep 0.2; printf done > out.txt; exit 3"), 0);
    EXPECT_EQ(ReadFile("out.txt"), "done");
}

struct StartCase {
    const char* szFault;
    const char* szComspec;  // null: unset; a leading '@' stands for the scratch directory
    const char* szLine;
    int nResult;
};

TEST_F(HostSystem, InterpreterThatCannotStartSaysWhy)
{
    WriteFile("plain.txt", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod("plain.txt", 0644), 0);
    WriteFile("noformat", "echo no interpreter line\n");
    ASSERT_EQ(chmod("noformat", 0755), 0);
    MakeTree({{"dir/", ""}});
    const std::string strHuge(300 * 1024, 'x');  // beyond one argument's limit
    const StartCase aCases[] = {
        {"unset COMSPEC not told", nullptr, "cls", plat::SYSTEM_NO_COMSPEC},
        {"unset COMSPEC not told for an empty line", nullptr, "", plat::SYSTEM_NO_COMSPEC},
        {"empty COMSPEC not told", "", "cls", plat::SYSTEM_NO_COMSPEC},
        {"missing program not told", "@/no-such-shell", "cls", plat::SYSTEM_NOT_FOUND},
        {"missing program not told for an empty line", "@/no-such-shell", "", plat::SYSTEM_NOT_FOUND},
        {"path through a file not told missing", "@/plain.txt/sh", "cls", plat::SYSTEM_NOT_FOUND},
        {"file without execute permission not told", "@/plain.txt", "cls", plat::SYSTEM_NOT_RUNNABLE},
        {"directory not told", "@/dir", "cls", plat::SYSTEM_NOT_RUNNABLE},
        {"file in no program format not told", "@/noformat", "cls", plat::SYSTEM_NOT_RUNNABLE},
        {"line too long for exec not told as memory", "@/recorder.sh", strHuge.c_str(),
         plat::SYSTEM_NO_MEMORY},
    };
    for (const StartCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        std::string strValue;
        if (c.szComspec != nullptr)
            strValue = c.szComspec[0] == '@' ? m_strDir + (c.szComspec + 1) : c.szComspec;
        EnvGuard comspec("COMSPEC", c.szComspec == nullptr ? nullptr : strValue.c_str());
        StdinFrom in("");
        EXPECT_EQ(plat::system(c.szLine), c.nResult);
    }
    EXPECT_EQ(ReadFile("argv.txt"), std::nullopt);
}

TEST_F(HostSystem, GetcomspecGivesTheVariable)
{
    {
        EnvGuard comspec("COMSPEC", nullptr);
        EXPECT_EQ(plat::getcomspec(), nullptr);
    }
    EnvGuard comspec("COMSPEC", "/bin/sh");
    ASSERT_NE(plat::getcomspec(), nullptr);
    EXPECT_STREQ(plat::getcomspec(), "/bin/sh");
}

struct EndCase {
    const char* szFault;
    const char* szScript;  // the interpreter's body
    bool bIgnoreIntFirst;  // the program itself ignores SIGINT before the call
    int nResult;
};

TEST_F(HostSystem, InterpreterEndedByABreakIsTold)
{
    const EndCase aCases[] = {
        {"break not told", "kill -INT $$\nsleep 5\n", false, plat::SYSTEM_BROKEN},
        {"inherited ignore reached the interpreter", "kill -INT $$\nsleep 5\n", true,
         plat::SYSTEM_BROKEN},
        {"other signal told as a break", "kill -TERM $$\nsleep 5\n", false, plat::SYSTEM_RAN},
        {"exit status 130 told as a break", "exit 130\n", false, plat::SYSTEM_RAN},
    };
    for (const EndCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        WriteFile("ends.sh", std::string("#!/bin/sh\n") + c.szScript);
        ASSERT_EQ(chmod("ends.sh", 0755), 0);
        std::string strShell = m_strDir + "/ends.sh";
        int nStatus = RunInChild([&] {
            setenv("COMSPEC", strShell.c_str(), 1);
            if (c.bIgnoreIntFirst)
                signal(SIGINT, SIG_IGN);
            return plat::system("x") + 10;
        });
        ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
        EXPECT_EQ(WEXITSTATUS(nStatus) - 10, c.nResult);
    }
}

// The callback of the break tests below: ends the child with this status.
void EndWithFifty()
{
    plat::exit(50);
}

// Waits up to five seconds for strPath to appear.
bool WaitForFile(const std::string& strPath)
{
    for (int i = 0; i < 500; ++i) {
        if (access(strPath.c_str(), F_OK) == 0)
            return true;
        usleep(10000);
    }
    return false;
}

struct WaitBreakCase {
    const char* szFault;
    bool bToGroup;  // the break goes to the whole process group, else to the program only
    int nResult;    // what system() gives
};

TEST_F(HostSystem, BreaksWhileTheInterpreterRunsGoToIt)
{
    KORM_REQUIRE("/bin/sh", access("/bin/sh", X_OK) == 0 ? "" : "/bin/sh is not available");
    const WaitBreakCase aCases[] = {
        {"program broken by a break meant for the command", false, plat::SYSTEM_RAN},
        {"program broken with the command by a keyboard break", true, plat::SYSTEM_BROKEN},
    };
    for (const WaitBreakCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        ::unlink("started");
        ::unlink("rc.txt");
        ::unlink("done.txt");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(10);
            setpgid(0, 0);
            setenv("COMSPEC", "/bin/sh", 1);
            plat::onbreak(EndWithFifty);
            int rc = plat::system(": > started; sleep 1; : > done.txt");
            WriteFile("rc.txt", std::to_string(rc));
            // The callback is back once the command has ended.
            raise(SIGINT);
            ::_exit(99);
        }
        bool bStarted = WaitForFile("started");
        kill(c.bToGroup ? -pid : pid, SIGINT);
        int nStatus = -1;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        EXPECT_TRUE(bStarted);
        ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
        EXPECT_EQ(WEXITSTATUS(nStatus), 50);
        EXPECT_EQ(ReadFile("rc.txt"), std::to_string(c.nResult));
        EXPECT_EQ(ReadFile("done.txt").has_value(), !c.bToGroup);
    }
}

}  // namespace
}  // namespace host_test
