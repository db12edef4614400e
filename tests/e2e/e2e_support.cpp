/*
 * Gives the end-to-end tests a scratch directory, file helpers and ways to run the program and
 * judge its result. A test typically lays out files under a TempDir, points COMSPEC at the
 * recording shell, runs the program through RunPack or Child, then reads the log and the directory
 * back. TempDir, WriteFile and MakeDir report their own failures through ADD_FAILURE, which marks
 * the test as failed but lets it run on.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace e2e {

const char* PackExe()
{
    return KORM_PACK_EXE;
}

namespace {

int RemoveEntry(const char* szPath, const struct stat*, int, struct FTW*)
{
    ::remove(szPath);
    // Zero keeps nftw walking, so one entry that cannot be removed does not stop the rest.
    return 0;
}

}  // namespace

TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so this has to be a writable array. When it fails,
    // m_strPath stays empty and the destructor removes nothing.
    char szTemplate[] = "/tmp/korm-e2e-XXXXXX";
    char* sz = mkdtemp(szTemplate);
    if (sz == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << strerror(errno);
        return;
    }
    m_strPath = sz;
}

TempDir::~TempDir()
{
    // FTW_DEPTH visits a directory's entries before the directory itself, which must be empty to
    // be removed. FTW_PHYS removes a symbolic link and does not walk into its target.
    if (!m_strPath.empty())
        nftw(m_strPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << strPath;
}

bool Exists(const std::string& strPath)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(strPath.c_str(), &st) == 0;
}

void MakeDir(const std::string& strPath)
{
    if (mkdir(strPath.c_str(), 0755) != 0)
        ADD_FAILURE() << "cannot create directory " << strPath << ": " << strerror(errno);
}

std::vector<std::string> ListDir(const std::string& strPath)
{
    std::vector<std::string> names;
    DIR* pDir = opendir(strPath.c_str());
    if (pDir == nullptr)
        return names;
    while (struct dirent* pEntry = readdir(pDir)) {
        std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        struct stat st;
        if (lstat((strPath + "/" + strName).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            strName += "/";
        names.push_back(strName);
    }
    closedir(pDir);
    std::sort(names.begin(), names.end());
    return names;
}

Result RunPack(const RunOptions& opts)
{
    return support::Run(PackExe(), opts);
}

Child::Child(const RunOptions& opts, bool bInteractive) : support::Child(PackExe(), opts, bInteractive)
{
}

std::string WriteRecordingShell(const std::string& strScript, const std::string& strLog)
{
    // The call is logged before it is acted on, so a test can wait for a line while its command
    // still runs. "set -f" keeps wildcards from expanding when the unquoted $2 is split into
    // words.
    std::string strText =
        "#!/bin/sh\n"
        "# Records every call, then acts on a few commands.\n"
        "printf '%s\\n' \"$*\" >> '" + strLog + "'\n"
        "if [ \"$1\" = \"-c\" ]; then\n"
        "  set -f\n"
        "  set -- $2\n"
        "  case \"$1\" in\n"
        "    copy) cp -- \"$2\" \"$3\" ;;\n"
        "    make) printf 'made' > \"$2\" ;;\n"
        "    fail) exit 1 ;;\n"
        "    pause) exec sleep \"$2\" ;;\n"
        "    vanish) rm -f -- \"$0\" ;;\n"
        "  esac\n"
        "fi\n"
        "exit 0\n";
    WriteFile(strScript, strText);
    chmod(strScript.c_str(), 0755);
    return strScript;
}

std::vector<std::string> ReadLog(const std::string& strLog)
{
    std::vector<std::string> lines;
    std::optional<std::string> text = ReadFile(strLog);
    if (!text)
        return lines;
    std::istringstream in(*text);
    std::string strLine;
    while (std::getline(in, strLine))
        lines.push_back(strLine);
    return lines;
}

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += line + "\r\n";
    return s;
}

std::string Lf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += line + "\n";
    return s;
}

int CountLines(const std::string& s)
{
    // Text without a final LF gives -1 and not a count: "a\nb" is -1, "a\nb\n" is 2, and empty
    // text is -1 as well.
    if (s.empty() || s.back() != '\n')
        return -1;
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

void ExpectOneErrorLine(const Result& r, const std::string& strMentions)
{
    EXPECT_FALSE(r.bTimedOut);
    EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
    EXPECT_NE(std::string::npos, r.strErr.find(strMentions)) << r.strErr;
    EXPECT_EQ("", r.strOut);
}

}  // namespace e2e
