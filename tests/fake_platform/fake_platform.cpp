// The scripted backend behind fake_platform.h. All state lives in one
// function-local object, so the calls work from static initializers too
// (the transfer buffer is taken before main runs).
#include "fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/common/console_sink.h"
#include "platform/platform.h"

namespace fake {
namespace {

// Loops that wait on a platform call that never makes progress would hang
// the test run; past these counts the process stops with a message instead.
const int kMaxEmptyReads = 100000;
const int kMaxGetcharAfterEnd = 1000;
const int kMaxSystemLines = 100000;

struct FileEntry {
    std::string sName;  // spelling of the first creation
    std::string sData;
    bool bReadOnly = false;
};

struct Handle {
    std::string sKey;
    std::string sPath;
    int nMode;
    uint32_t ulPos;
};

struct Fault {
    int nNth;
    bool bForGood;
};

struct Event {
    std::string sKind;
    std::string sText;
};

struct State {
    std::map<std::string, FileEntry> files;
    std::set<std::string> dirs;
    std::map<int, Handle> handles;
    std::vector<Fault> faults[OP_COUNT];
    int anCalls[OP_COUNT] = {};
    std::set<std::string> failOpen;
    std::map<std::string, OpenHook> openHooks;
    std::map<std::string, int> openCounts;
    std::map<std::string, ReadRule> readRules;
    bool bDiskLimited = false;
    uint64_t ulDiskSpace = 0;
    std::vector<IoCall> log;
    int nDrive = 0;
    std::function<void(const std::string&)> fnSystemHook;
    std::vector<std::string> systemLines;
    std::string sStdin;
    size_t nStdinPos = 0;
    int nGetcharAfterEnd = 0;
    std::function<void(int)> fnGetcharHook;
    std::string sStdout;
    std::string sStderr;
    std::vector<Event> transcript;
    std::set<void*> blocks;
    int nEmptyReads = 0;
};

State& S()
{
    static State* s_pState = new State();  // never destroyed: the core may run during exit
    return *s_pState;
}

[[noreturn]] void Stop(const char* szWhy)
{
    std::fprintf(stderr, "fake platform: %s\n", szWhy);
    std::abort();
}

// Counts the call and tells whether a scripted fault hits it.
bool Hit(Op op)
{
    State& s = S();
    int n = ++s.anCalls[op];
    for (const Fault& f : s.faults[op])
        if (n == f.nNth || (f.bForGood && n > f.nNth))
            return true;
    return false;
}

std::string Key(const std::string& sPath)
{
    std::string s = sPath;
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    while (s.size() >= 2 && s[0] == '.' && s[1] == '\\')
        s.erase(0, 2);
    return s;
}

bool DirectoryExists(const std::string& sKey)
{
    size_t nSlash = sKey.rfind('\\');
    if (nSlash == std::string::npos)
        return true;
    return S().dirs.count(sKey.substr(0, nSlash + 1)) != 0;
}

void Log(Op op, const std::string& sPath, int nMode, long lRequested, long lResult, long lPos = -1)
{
    S().log.push_back(IoCall{op, sPath, nMode, lRequested, lResult, lPos});
}

void AddEvent(const std::string& sKind, const std::string& sText)
{
    std::vector<Event>& t = S().transcript;
    bool bStream = sKind == "stdout" || sKind == "stderr";
    if (bStream && !t.empty() && t.back().sKind == sKind)
        t.back().sText += sText;
    else
        t.push_back(Event{sKind, sText});
}

Handle* FindHandle(int nHandle)
{
    auto it = S().handles.find(nHandle);
    return it == S().handles.end() ? nullptr : &it->second;
}

}  // namespace

void Reset()
{
    State& s = S();
    s.files.clear();
    s.dirs.clear();
    s.handles.clear();
    for (auto& v : s.faults)
        v.clear();
    std::fill(std::begin(s.anCalls), std::end(s.anCalls), 0);
    s.failOpen.clear();
    s.openHooks.clear();
    s.openCounts.clear();
    s.readRules.clear();
    s.bDiskLimited = false;
    s.ulDiskSpace = 0;
    s.log.clear();
    s.nDrive = 0;
    s.fnSystemHook = nullptr;
    s.systemLines.clear();
    s.sStdin.clear();
    s.nStdinPos = 0;
    s.nGetcharAfterEnd = 0;
    s.fnGetcharHook = nullptr;
    s.sStdout.clear();
    s.sStderr.clear();
    s.transcript.clear();
    s.blocks.clear();  // blocks taken earlier (the transfer buffer) are not tracked
    s.nEmptyReads = 0;
}

void AddDirectory(const std::string& sPrefix)
{
    S().dirs.insert(Key(sPrefix));
}

void PutFile(const std::string& sPath, const std::string& sBytes)
{
    std::string sKey = Key(sPath);
    size_t nSlash = sKey.rfind('\\');
    if (nSlash != std::string::npos)
        S().dirs.insert(sKey.substr(0, nSlash + 1));
    FileEntry& f = S().files[sKey];
    if (f.sName.empty())
        f.sName = sPath;
    f.sData = sBytes;
}

bool DeleteFile(const std::string& sPath)
{
    return S().files.erase(Key(sPath)) != 0;
}

bool HasFile(const std::string& sPath)
{
    return S().files.count(Key(sPath)) != 0;
}

std::string FileBytes(const std::string& sPath)
{
    auto it = S().files.find(Key(sPath));
    if (it == S().files.end()) {
        std::fprintf(stderr, "fake platform: no file %s\n", sPath.c_str());
        return std::string();
    }
    return it->second.sData;
}

std::vector<std::string> FileNames()
{
    std::vector<std::string> v;
    for (const auto& kv : S().files)
        v.push_back(kv.second.sName);
    return v;
}

void SetReadOnly(const std::string& sPath, bool bReadOnly)
{
    auto it = S().files.find(Key(sPath));
    if (it != S().files.end())
        it->second.bReadOnly = bReadOnly;
}

void FailCall(Op op, int nNth, bool bForGood)
{
    S().faults[op].push_back(Fault{nNth, bForGood});
}

void FailOpen(const std::string& sPath)
{
    S().failOpen.insert(Key(sPath));
}

void OnOpen(const std::string& sPath, OpenHook fnHook)
{
    S().openHooks[Key(sPath)] = std::move(fnHook);
}

void SetReadRule(const std::string& sPath, ReadRule fnRule)
{
    S().readRules[Key(sPath)] = std::move(fnRule);
}

void CapReads(const std::string& sPath, uint16_t unMax)
{
    SetReadRule(sPath, [unMax](uint32_t, uint16_t) { return static_cast<int>(unMax); });
}

void SetDiskSpace(uint64_t ulBytes)
{
    S().bDiskLimited = true;
    S().ulDiskSpace = ulBytes;
}

int CallCount(Op op)
{
    return S().anCalls[op];
}

const std::vector<IoCall>& IoLog()
{
    return S().log;
}

namespace {
std::vector<long> Results(Op op, const std::string& sPath)
{
    std::vector<long> v;
    std::string sKey = Key(sPath);
    for (const IoCall& c : S().log)
        if (c.op == op && Key(c.sPath) == sKey)
            v.push_back(c.lResult);
    return v;
}
}  // namespace

std::vector<long> ReadResults(const std::string& sPath)
{
    return Results(OP_READ, sPath);
}

std::vector<long> WriteResults(const std::string& sPath)
{
    return Results(OP_WRITE, sPath);
}

std::vector<std::string> OpenedPaths(int nMode)
{
    std::vector<std::string> v;
    for (const IoCall& c : S().log)
        if (c.op == OP_OPEN && (nMode == -1 || c.nMode == nMode))
            v.push_back(c.sPath);
    return v;
}

int OpenHandles()
{
    return static_cast<int>(S().handles.size());
}

void SetDrive(int nDrive)
{
    S().nDrive = nDrive;
}

int Drive()
{
    return S().nDrive;
}

void OnSystem(std::function<void(const std::string&)> fnHook)
{
    S().fnSystemHook = std::move(fnHook);
}

const std::vector<std::string>& SystemLines()
{
    return S().systemLines;
}

void SetStdin(const std::string& sBytes)
{
    S().sStdin = sBytes;
    S().nStdinPos = 0;
}

void OnGetchar(std::function<void(int)> fnHook)
{
    S().fnGetcharHook = std::move(fnHook);
}

const std::string& Stdout()
{
    return S().sStdout;
}

const std::string& Stderr()
{
    return S().sStderr;
}

std::vector<std::string> Transcript()
{
    std::vector<std::string> v;
    for (const Event& e : S().transcript)
        v.push_back(e.sText.empty() && e.sKind == "getchar" ? e.sKind : e.sKind + ":" + e.sText);
    return v;
}

size_t LiveBlocks()
{
    return S().blocks.size();
}

}  // namespace fake

// ---- The backend itself ----
namespace plat {

using fake::S;

int open(const char* szPath, int nMode)
{
    fake::State& s = S();
    std::string sPath = szPath;
    std::string sKey = fake::Key(sPath);
    int nResult = -1;
    bool bFault = fake::Hit(fake::OP_OPEN);
    auto itHook = s.openHooks.find(sKey);
    if (itHook != s.openHooks.end()) {
        // A copy: the hook may change the files, and with them the maps.
        fake::OpenHook fnHook = itHook->second;
        if (!fnHook(++s.openCounts[sKey]))
            bFault = true;
    }
    auto it = s.files.find(sKey);
    bool bDirectoryName = sKey.empty() || sKey.back() == '\\' || sKey.back() == ':';
    if (bFault || s.failOpen.count(sKey) != 0 || bDirectoryName) {
        nResult = -1;
    } else if (nMode == OPEN_READ) {
        if (it != s.files.end())
            nResult = 0;
    } else if (nMode == OPEN_APPEND) {
        if (it != s.files.end() && !it->second.bReadOnly)
            nResult = 0;
    } else if (nMode == OPEN_CREATE) {
        if (it != s.files.end()) {
            if (!it->second.bReadOnly) {
                it->second.sData.clear();
                nResult = 0;
            }
        } else if (fake::DirectoryExists(sKey)) {
            fake::FileEntry& f = s.files[sKey];
            f.sName = sPath;
            nResult = 0;
        }
    }
    if (nResult == 0) {
        nResult = 5;  // handles 0 to 4 belong to the standard devices
        while (s.handles.count(nResult) != 0)
            ++nResult;
        s.handles[nResult] = fake::Handle{sKey, sPath, nMode, 0};
    }
    fake::Log(fake::OP_OPEN, sPath, nMode, -1, nResult);
    return nResult;
}

int read(int nHandle, void* pBuf, uint16_t unCount)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_READ);
    fake::Handle* h = fake::FindHandle(nHandle);
    std::string sPath = h != nullptr ? h->sPath : std::string();
    int nResult = -1;
    long lPos = h != nullptr ? static_cast<long>(h->ulPos) : -1;
    if (!bFault && h != nullptr && h->nMode == OPEN_READ) {
        auto it = s.files.find(h->sKey);
        if (it != s.files.end()) {
            const std::string& sData = it->second.sData;
            uint32_t ulAvail = h->ulPos < sData.size() ? static_cast<uint32_t>(sData.size() - h->ulPos) : 0;
            long lDeliver = std::min<long>(unCount, ulAvail);
            auto itRule = s.readRules.find(h->sKey);
            if (itRule != s.readRules.end()) {
                int nCap = itRule->second(h->ulPos, unCount);
                lDeliver = nCap < 0 ? -1 : std::min<long>(lDeliver, nCap);
            }
            if (lDeliver > 0) {
                std::memcpy(pBuf, sData.data() + h->ulPos, static_cast<size_t>(lDeliver));
                h->ulPos += static_cast<uint32_t>(lDeliver);
            }
            nResult = static_cast<int>(lDeliver);
        }
    }
    if (nResult == 0 && unCount != 0) {
        if (++s.nEmptyReads > fake::kMaxEmptyReads)
            fake::Stop("the code under test keeps reading although reads deliver nothing");
    } else {
        s.nEmptyReads = 0;
    }
    fake::Log(fake::OP_READ, sPath, -1, unCount, nResult, lPos);
    return nResult;
}

int write(int nHandle, const void* pBuf, uint16_t unCount)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_WRITE);
    fake::Handle* h = fake::FindHandle(nHandle);
    std::string sPath = h != nullptr ? h->sPath : std::string();
    int nResult = -1;
    long lPos = -1;
    if (!bFault && h != nullptr && h->nMode != OPEN_READ) {
        auto it = s.files.find(h->sKey);
        if (it != s.files.end()) {
            std::string& sData = it->second.sData;
            if (h->nMode == OPEN_APPEND)
                h->ulPos = static_cast<uint32_t>(sData.size());
            lPos = static_cast<long>(h->ulPos);
            uint64_t ulDo = unCount;
            if (s.bDiskLimited)
                ulDo = std::min<uint64_t>(ulDo, s.ulDiskSpace);
            if (sData.size() < h->ulPos + ulDo)
                sData.resize(h->ulPos + ulDo);
            if (ulDo != 0)  // an empty table is written from a null pointer
                std::memcpy(&sData[h->ulPos], pBuf, static_cast<size_t>(ulDo));
            h->ulPos += static_cast<uint32_t>(ulDo);
            if (s.bDiskLimited)
                s.ulDiskSpace -= ulDo;
            nResult = static_cast<int>(ulDo);
        }
    }
    fake::Log(fake::OP_WRITE, sPath, -1, unCount, nResult, lPos);
    return nResult;
}

int close(int nHandle)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_CLOSE);
    fake::Handle* h = fake::FindHandle(nHandle);
    std::string sPath = h != nullptr ? h->sPath : std::string();
    int nResult = -1;
    if (h != nullptr) {
        s.handles.erase(nHandle);  // even a failing close gives the handle up
        nResult = bFault ? -1 : 0;
    }
    fake::Log(fake::OP_CLOSE, sPath, -1, -1, nResult);
    return nResult;
}

int32_t filelength(int nHandle)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_FILELENGTH);
    fake::Handle* h = fake::FindHandle(nHandle);
    std::string sPath = h != nullptr ? h->sPath : std::string();
    int32_t lResult = -1;
    if (!bFault && h != nullptr) {
        auto it = s.files.find(h->sKey);
        if (it != s.files.end())
            lResult = static_cast<int32_t>(it->second.sData.size());
    }
    fake::Log(fake::OP_FILELENGTH, sPath, -1, -1, lResult);
    return lResult;
}

int remove(const char* szPath)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_REMOVE);
    std::string sKey = fake::Key(szPath);
    int nResult = -1;
    auto it = s.files.find(sKey);
    if (!bFault && it != s.files.end() && !it->second.bReadOnly) {
        s.files.erase(it);
        nResult = 0;
    }
    fake::Log(fake::OP_REMOVE, szPath, -1, -1, nResult);
    return nResult;
}

int getdisk()
{
    fake::Hit(fake::OP_GETDISK);
    return S().nDrive;
}

int system(const char* szLine)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_SYSTEM);
    std::string sLine = szLine;
    s.systemLines.push_back(sLine);
    fake::AddEvent("system", sLine);
    if (s.systemLines.size() > static_cast<size_t>(fake::kMaxSystemLines))
        fake::Stop("the code under test runs command lines without end");
    if (bFault)
        return -1;
    if (sLine.size() == 2 && sLine[1] == ':') {
        char c = sLine[0];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z')
            s.nDrive = c - 'A';
    }
    if (s.fnSystemHook)
        s.fnSystemHook(sLine);
    return 0;
}

int getchar()
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_GETCHAR);
    fake::AddEvent("getchar", std::string());
    if (s.fnGetcharHook)
        s.fnGetcharHook(s.anCalls[fake::OP_GETCHAR]);
    if (bFault || s.nStdinPos >= s.sStdin.size()) {
        if (++s.nGetcharAfterEnd > fake::kMaxGetcharAfterEnd)
            fake::Stop("the code under test keeps reading standard input after its end");
        return END_OF_INPUT;
    }
    return static_cast<unsigned char>(s.sStdin[s.nStdinPos++]);
}

void* malloc(size_t nSize)
{
    fake::State& s = S();
    if (fake::Hit(fake::OP_MALLOC))
        return nullptr;
    void* p = ::malloc(nSize == 0 ? 1 : nSize);
    s.blocks.insert(p);
    return p;
}

void free(void* pBlock)
{
    if (pBlock == nullptr)
        return;
    S().blocks.erase(pBlock);
    ::free(pBlock);
}

int ConsoleWrite(int nStream, const char* p, size_t n)
{
    fake::State& s = S();
    std::string sText(p, n);
    if (nStream == STREAM_ERR) {
        s.sStderr += sText;
        fake::AddEvent("stderr", sText);
    } else {
        s.sStdout += sText;
        fake::AddEvent("stdout", sText);
    }
    return static_cast<int>(n);
}

}  // namespace plat
