// Helpers for the host backend tests: a scratch directory that is also the
// current directory, file fixtures and redirection of the standard streams.
#ifndef TESTS_HOST_PLATFORM_HOST_TEST_SUPPORT_H
#define TESTS_HOST_PLATFORM_HOST_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"

namespace host_test {

// One entry of a fixture tree: a directory when the path ends in '/',
// otherwise a file with the given contents.
struct Entry {
    std::string strPath;
    std::string strContents;
};

// Every test runs in a fresh directory under /tmp, made current for the
// length of the test and removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the entries in order, relative to the scratch directory.
    void MakeTree(const std::vector<Entry>& entries);
    // Every entry below the scratch directory: directories map to "/"
    // (with the path ending in '/'), files to their contents, symbolic
    // links to "-> " and their target.
    std::map<std::string, std::string> Tree() const;

    std::string m_strDir;

private:
    std::string m_strSavedCwd;
};

void WriteFile(const std::string& strPath, const std::string& strContents);
using support::ReadFile;  // nullopt when the file does not open
// Everything left to read from a platform handle.
std::string ReadAll(int nHandle);

// Replaces standard input with a pipe holding strInput for its lifetime.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& strInput);
    ~StdinFrom();

private:
    int m_nSaved;
};

// Sends descriptor nFd to a file for its lifetime; Text() gives what
// arrived so far.
class CaptureFd {
public:
    explicit CaptureFd(int nFd);
    ~CaptureFd();
    std::string Text() const;

private:
    int m_nFd;
    int m_nSaved;
    std::string m_strPath;
};

// Sets (or, with null, unsets) an environment variable for its lifetime.
class EnvGuard {
public:
    EnvGuard(const char* szName, const char* szValue);
    ~EnvGuard();

private:
    std::string m_strName;
    bool m_bHadValue;
    std::string m_strOld;
};

// Runs fnBody in a forked child, bounded to nSeconds by an alarm, and
// returns the wait status; the child ends with fnBody's result.
int RunInChild(const std::function<int()>& fnBody, unsigned nSeconds = 10);

// How often the backend called opendir since the program started (the test
// program wraps opendir at link time).
int OpendirCalls();

}  // namespace host_test

#endif
