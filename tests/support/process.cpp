/*
 * Starts a program with fork and execve and collects its output through non-blocking pipes. The
 * Child constructor sets up the streams and spawns; waiting for text and finishing both read
 * through Pump, which appends to one shared result, so output seen by an earlier wait is still in
 * the final one. Run is a non-interactive Child finished at once. Finish reaps the process and
 * clears the pid; a Child destroyed before that kills and reaps it in the destructor.
 */
#include "support/process.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace support {

namespace {

long long NowMs()
{
    struct timespec ts;
    // The monotonic clock keeps deadlines right when the system time is changed.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The inherited environment without COMSPEC, plus the given variables.
std::vector<std::string> BuildEnvironment(const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> env;
    for (char** pp = environ; *pp != nullptr; ++pp) {
        std::string strEntry = *pp;
        std::string strName = strEntry.substr(0, strEntry.find('='));
        // Inherited entries that extra replaces are dropped, so the child does not see two values
        // for one name.
        if (strName == "COMSPEC" || extra.count(strName) != 0)
            continue;
        env.push_back(strEntry);
    }
    for (const auto& kv : extra)
        env.push_back(kv.first + "=" + kv.second);
    return env;
}

// The pointers refer into strings, which must outlive the result and stay unchanged. execve needs
// the null at the end.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

// Starts strProgram; the child's standard streams come from fdIn, fdOut
// and fdErr. Returns the pid, or -1.
pid_t Spawn(const std::string& strProgram, const RunOptions& opts, int fdIn, int fdOut, int fdErr)
{
    // Everything that allocates memory is done before the fork, so the child only has to use
    // finished arrays.
    std::vector<std::string> args;
    args.push_back(strProgram);
    args.insert(args.end(), opts.args.begin(), opts.args.end());
    std::vector<std::string> env = BuildEnvironment(opts.env);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    std::string strCwd = opts.strCwd;
    bool bOwnGroup = opts.bOwnGroup;

    pid_t pid = fork();
    if (pid != 0) {
        // Both sides set the group, so that it exists whichever runs first.
        if (pid > 0 && bOwnGroup)
            setpgid(pid, pid);
        return pid;
    }
    // Child: only calls that are safe after fork.
    if (bOwnGroup && setpgid(0, 0) != 0)
        _exit(126);
    if (dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0)
        _exit(126);
    // Runs before execve, so a relative strProgram is looked up from strCwd. An empty strCwd makes
    // chdir fail, and the run ends with status 126.
    if (chdir(strCwd.c_str()) != 0)
        _exit(126);
    // execve does not search PATH. It returns only on failure, which the test sees as status 127.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is available on fd into str; closes fd and sets it to -1 at its end.
void Drain(int& fd, std::string& str)
{
    char ach[4096];
    for (;;) {
        ssize_t n = ::read(fd, ach, sizeof ach);
        if (n > 0) {
            str.append(ach, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        ::close(fd);
        // fd is a reference to the Child's member, so -1 tells Pump to stop polling this stream.
        fd = -1;
        return;
    }
}

void StoreStatus(int nWait, Result& result)
{
    // Only one field is set: after a signal nStatus keeps its -1.
    if (WIFEXITED(nWait))
        result.nStatus = WEXITSTATUS(nWait);
    else if (WIFSIGNALED(nWait))
        result.nSignal = WTERMSIG(nWait);
}

}  // namespace

Result Run(const std::string& strProgram, const RunOptions& opts)
{
    Child child(strProgram, opts, false);
    return child.Finish(opts.nTimeoutMs);
}

Child::Child(const std::string& strProgram, const RunOptions& opts, bool bInteractive)
{
    int anOut[2], anErr[2];
    int anIn[2] = {-1, -1};
    int fdIn = -1;
    if (bInteractive) {
        if (pipe2(anIn, O_CLOEXEC) == 0)
            fdIn = anIn[0];
    } else if (opts.stdinBytes.has_value()) {
        // Fixed input comes from an unlinked file, so that the child meets a
        // real end of file behind it.
        char szTemplate[] = "/tmp/korm-stdin-XXXXXX";
        fdIn = mkstemp(szTemplate);
        if (fdIn >= 0) {
            unlink(szTemplate);
            ssize_t n = ::write(fdIn, opts.stdinBytes->data(), opts.stdinBytes->size());
            if (n != static_cast<ssize_t>(opts.stdinBytes->size()))
                ADD_FAILURE() << "cannot write the child's input";
            // The child shares this file offset, which the write left at the end; without the
            // rewind it would read nothing.
            lseek(fdIn, 0, SEEK_SET);
        }
    } else {
        fdIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    // After this return the pid is still -1, so Finish gives a default result without waiting.
    if (fdIn < 0 || pipe2(anOut, O_CLOEXEC) != 0 || pipe2(anErr, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot set up the child's streams: " << strerror(errno);
        return;
    }
    // A child that dies early must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // The parent closes its copies of the child's ends straight afterwards. While it held a write
    // end, reading would never reach the end of the output.
    m_pid = Spawn(strProgram, opts, fdIn, anOut[1], anErr[1]);
    ::close(fdIn);
    ::close(anOut[1]);
    ::close(anErr[1]);
    m_fdIn = bInteractive ? anIn[1] : -1;
    m_fdOut = anOut[0];
    m_fdErr = anErr[0];
    SetNonBlocking(m_fdOut);
    SetNonBlocking(m_fdErr);
    if (m_pid < 0)
        ADD_FAILURE() << "fork failed: " << strerror(errno);
}

Child::~Child()
{
    // The test also keeps -1 away from kill, which would take it as every process it may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int nWait;
        waitpid(m_pid, &nWait, 0);
    }
    for (int fd : {m_fdIn, m_fdOut, m_fdErr})
        if (fd >= 0)
            ::close(fd);
}

void Child::Pump(int nWaitMs)
{
    struct pollfd afd[2];
    int n = 0;
    if (m_fdOut >= 0)
        afd[n++] = {m_fdOut, POLLIN, 0};
    if (m_fdErr >= 0)
        afd[n++] = {m_fdErr, POLLIN, 0};
    // Returns without waiting once both streams have ended, so a caller that loops must pause by
    // itself.
    if (n == 0)
        return;
    if (poll(afd, static_cast<nfds_t>(n), nWaitMs) <= 0)
        return;
    // Both streams are drained even if only one is ready; the other read just reports EAGAIN.
    if (m_fdOut >= 0)
        Drain(m_fdOut, m_result.strOut);
    if (m_fdErr >= 0)
        Drain(m_fdErr, m_result.strErr);
}

bool Child::WaitForOutput(const std::string& strWanted, int nTimeoutMs)
{
    long long llEnd = NowMs() + nTimeoutMs;
    // Searches all output since the start, so a second wait for the same prompt succeeds at once
    // on the first one's text.
    while (m_result.strOut.find(strWanted) == std::string::npos) {
        long long llLeft = llEnd - NowMs();
        if (llLeft <= 0 || (m_fdOut < 0 && m_fdErr < 0))
            return false;
        if (m_fdOut < 0)
            return false;  // standard output ended without it
        Pump(static_cast<int>(std::min<long long>(llLeft, 100)));
    }
    return true;
}

void Child::Send(const std::string& strBytes)
{
    if (m_fdIn < 0) {
        ADD_FAILURE() << "the child's input is closed";
        return;
    }
    // The pipe is blocking, so this waits when it is full. With SIGPIPE ignored, a child that has
    // gone gives an error here.
    ssize_t n = ::write(m_fdIn, strBytes.data(), strBytes.size());
    if (n != static_cast<ssize_t>(strBytes.size()))
        ADD_FAILURE() << "cannot write to the child's input";
}

void Child::CloseInput()
{
    if (m_fdIn >= 0)
        ::close(m_fdIn);
    m_fdIn = -1;
}

// Input stays open until the child has ended, so call CloseInput first for a child that reads to
// the end of its input; otherwise it runs into the time limit.
Result Child::Finish(int nTimeoutMs)
{
    long long llEnd = NowMs() + nTimeoutMs;
    while (m_pid > 0) {
        int nWait;
        // Polls instead of blocking, because a child stuck on a full output pipe would never exit
        // unless Pump kept emptying it.
        pid_t r = waitpid(m_pid, &nWait, WNOHANG);
        if (r == m_pid) {
            StoreStatus(nWait, m_result);
            m_pid = -1;
            break;
        }
        if (NowMs() >= llEnd) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &nWait, 0);
            m_pid = -1;
            // Output read so far is kept, while nStatus and nSignal keep their defaults.
            m_result.bTimedOut = true;
            break;
        }
        Pump(20);
        if (m_fdOut < 0 && m_fdErr < 0)
            usleep(2000);
    }
    // The child is gone; take what is still in the pipes (a grandchild that
    // kept them open is not waited for).
    Pump(0);
    CloseInput();
    for (int* pfd : {&m_fdOut, &m_fdErr})
        if (*pfd >= 0) {
            ::close(*pfd);
            *pfd = -1;
        }
    return m_result;
}

}  // namespace support
