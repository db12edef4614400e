// The command interpreter: COMSPEC runs with "-c" and the line as one
// argument, the result says only whether it started, descriptors do not
// leak, and an empty line runs it on the inherited standard input.
#include "host_test_support.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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
    EXPECT_EQ(ReadFile("d"), "<missing>");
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
    std::string strFds = ReadFile("fds.txt");
    EXPECT_NE(strFds.find("control.dat"), std::string::npos) << strFds;
    EXPECT_EQ(strFds.find("probe.dat"), std::string::npos) << strFds;
}

TEST_F(HostSystem, WaitsForARealShell)
{
    if (access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "/bin/sh is not available";
    EnvGuard comspec("COMSPEC", "/bin/sh");
    StdinFrom in("");
    EXPECT_EQ(plat::system("sleep 0.2; printf done > out.txt; exit 3"), 0);
    EXPECT_EQ(ReadFile("out.txt"), "done");
}

struct StartCase {
    const char* szFault;
    const char* szComspec;  // null: unset; a leading '@' stands for the scratch directory
};

TEST_F(HostSystem, InterpreterThatCannotStartGivesMinusOne)
{
    WriteFile("plain.txt", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod("plain.txt", 0644), 0);
    MakeTree({{"dir/", ""}});
    const StartCase aCases[] = {
        {"missing COMSPEC accepted", nullptr},
        {"empty COMSPEC accepted", ""},
        {"missing program accepted", "@/no-such-shell"},
        {"file without execute permission accepted", "@/plain.txt"},
        {"directory accepted", "@/dir"},
    };
    for (const StartCase& c : aCases) {
        SCOPED_TRACE(c.szFault);
        std::string strValue;
        if (c.szComspec != nullptr)
            strValue = c.szComspec[0] == '@' ? m_strDir + (c.szComspec + 1) : c.szComspec;
        EnvGuard comspec("COMSPEC", c.szComspec == nullptr ? nullptr : strValue.c_str());
        StdinFrom in("");
        EXPECT_EQ(plat::system("cls"), -1);
        EXPECT_EQ(plat::system(""), -1);
    }
}

}  // namespace
}  // namespace host_test
