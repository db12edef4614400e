// Helpers for the end-to-end tests: scratch directories, files, and running
// the pack program as a child process with a time limit.
#ifndef TESTS_E2E_E2E_SUPPORT_H
#define TESTS_E2E_E2E_SUPPORT_H

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Path of the pack program under test.
const char* PackExe();

// A fresh directory under /tmp, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Path of an entry inside the directory.
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

void WriteFile(const std::string& strPath, const std::string& strBytes);
// Contents of a file; nullopt when it does not open.
std::optional<std::string> ReadFile(const std::string& strPath);
bool Exists(const std::string& strPath);
void MakeDir(const std::string& strPath);
// Names in a directory (without "." and ".."), sorted; directories end in '/'.
std::vector<std::string> ListDir(const std::string& strPath);

// What one run of the program did.
struct Result {
    int nStatus = -1;     // exit status; -1 when it did not exit normally
    int nSignal = 0;      // the signal that ended it, if any
    bool bTimedOut = false;
    std::string strOut;
    std::string strErr;
};

struct RunOptions {
    std::string strCwd;
    std::vector<std::string> args;  // arguments after the program name
    // COMSPEC is removed from the inherited environment; set it here.
    std::map<std::string, std::string> env;
    // Standard input; /dev/null when absent.
    std::optional<std::string> stdinBytes;
    int nTimeoutMs = 20000;
};

// Runs the pack program to its end (killed after the timeout).
Result RunPack(const RunOptions& opts);

// A running pack program with pipes on its output streams. Interactive:
// standard input is a pipe fed by Send(); otherwise it is opts.stdinBytes
// or /dev/null.
class Child {
public:
    Child(const RunOptions& opts, bool bInteractive);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads standard output until it holds strWanted or the time is up;
    // true when it appeared. Everything read so far is in Out().
    bool WaitForOutput(const std::string& strWanted, int nTimeoutMs);
    void Send(const std::string& strBytes);
    void CloseInput();
    // Reads both streams to their end and waits for the exit, killing the
    // child when the time is up.
    Result Finish(int nTimeoutMs);
    const std::string& Out() const { return m_result.strOut; }

private:
    void Pump(int nWaitMs);

    pid_t m_pid = -1;
    int m_fdIn = -1;
    int m_fdOut = -1;
    int m_fdErr = -1;
    Result m_result;
};

// A small shell script usable as COMSPEC: it appends its arguments, joined by
// blanks, as one line to strLog, and acts on two commands given with -c:
// "copy SRC DST" copies a file, "make NAME" creates a file holding "made".
// Every other line ("cls", "C:", ...) only gets recorded.
std::string WriteRecordingShell(const std::string& strScript, const std::string& strLog);
// The lines of the log; empty when the interpreter never ran.
std::vector<std::string> ReadLog(const std::string& strLog);

// Joins lines with "\r\n" after each, as a DOS editor writes them.
std::string CrLf(const std::vector<std::string>& lines);
// Joins lines with "\n" after each.
std::string Lf(const std::vector<std::string>& lines);

// Number of LF-terminated lines in s, when s ends with LF; -1 otherwise.
int CountLines(const std::string& s);

// Expects a failure's one line on standard error, holding strMentions, and
// nothing on standard output.
void ExpectOneErrorLine(const Result& r, const std::string& strMentions);

}  // namespace e2e

#endif
