// Helpers for the end-to-end tests: scratch directories, files, and running
// the pack program as a child process with a time limit.
#ifndef TESTS_E2E_E2E_SUPPORT_H
#define TESTS_E2E_E2E_SUPPORT_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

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
using support::ReadFile;  // nullopt when the file does not open
bool Exists(const std::string& strPath);
void MakeDir(const std::string& strPath);
// Names in a directory (without "." and ".."), sorted; directories end in '/'.
std::vector<std::string> ListDir(const std::string& strPath);

using support::Result;
using support::RunOptions;

// Runs the pack program to its end (killed after the timeout).
Result RunPack(const RunOptions& opts);

// The pack program running as a child process (see support::Child).
class Child : public support::Child {
public:
    Child(const RunOptions& opts, bool bInteractive);
};

// A small shell script usable as COMSPEC: it appends its arguments, joined by
// blanks, as one line to strLog, and acts on two commands given with -c:
// "copy SRC DST" copies a file, "make NAME" creates a file holding "made",
// "fail" exits with status 1, "pause SECONDS" becomes a sleep of that long
// (so a signal to the interpreter reaches the sleep itself), "vanish"
// deletes the script, so that the next line cannot start it.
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
