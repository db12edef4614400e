// Running a program as a child process with a time limit, its output
// streams read through pipes.
#ifndef TESTS_SUPPORT_PROCESS_H
#define TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace support {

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
    // The child leads a process group of its own, so that a signal can be
    // sent to it and everything it starts, as a terminal sends Ctrl-C.
    bool bOwnGroup = false;
};

// Runs the program at strProgram to its end (killed after the timeout).
Result Run(const std::string& strProgram, const RunOptions& opts);

// A running program with pipes on its output streams. Interactive:
// standard input is a pipe fed by Send(); otherwise it is opts.stdinBytes
// or /dev/null.
class Child {
public:
    Child(const std::string& strProgram, const RunOptions& opts, bool bInteractive);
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
    // The child's process id (its process group with bOwnGroup); -1 once it ended.
    pid_t Pid() const { return m_pid; }

private:
    void Pump(int nWaitMs);

    pid_t m_pid = -1;
    int m_fdIn = -1;
    int m_fdOut = -1;
    int m_fdErr = -1;
    Result m_result;
};

}  // namespace support

#endif
