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
#include "support/raw_deflate.h"

namespace fake {
namespace {

// Loops that wait on a platform call that never makes progress would hang
// the test run; past these counts the process stops with a message instead.
const int kMaxEmptyReads = 100000;
// Counted from Reset, not per run, and well above what a loop that handles the end of input would
// need.
const int kMaxGetcharAfterEnd = 1000;
const int kMaxSystemLines = 100000;

// A file or a link; the two share one map, so a name can hold only one of them. Directories are
// kept apart, in State::dirs.
struct FileEntry {
    std::string sName;  // spelling of the first creation
    std::string sData;
    bool bReadOnly = false;
    bool bLink = false;
    std::string sLinkTarget;  // for a link: the path it leads to, as given
};

// sKey is the entry that open reached after following links, and reads and writes go there. sPath
// is the caller's spelling and serves the log. The position may lie past the end of the data,
// since seek sets no limit.
struct Handle {
    std::string sKey;
    std::string sPath;
    int nMode;
    uint32_t ulPos;
};

// nNth counts from 1 since the last Reset. With bForGood the calls after it fail too: nNth 3 fails
// the third call alone, or the third and everything later.
struct Fault {
    int nNth;
    bool bForGood;
};

struct Event {
    std::string sKind;
    std::string sText;
};

// plat::exit, as the fake ends a program: caught by RunProgram.
struct ProgramExit {
    int nStatus;
};

const char kDefaultComspec[] = "C:\\COMMAND.COM";

struct State {
    // Entries by their key ("X:\\DIR\\NAME"); directories by "X:\\DIR\\".
    std::map<std::string, FileEntry> files;
    // Roots are never entered here; DirectoryExists treats them as present on every drive.
    std::set<std::string> dirs;
    std::map<int, Handle> handles;
    std::vector<Fault> faults[OP_COUNT];
    std::vector<int> breaks[OP_COUNT];
    std::vector<int> breaksAfter[OP_COUNT];
    std::map<int, std::string> held;  // held directories by handle, as "X:\\DIR\\"
    int nNextHeld = 0;
    int nBreaksHeld = 0;
    bool bBreakPending = false;
    int anCalls[OP_COUNT] = {};
    std::set<std::string> failOpen;
    std::map<std::string, OpenHook> openHooks;
    std::map<std::string, int> openCounts;
    std::map<std::string, ReadRule> readRules;
    std::map<std::string, uint64_t> apparentLengths;
    std::map<std::string, int> dirReads;
    bool bDiskLimited = false;
    uint64_t ulDiskSpace = 0;
    std::vector<IoCall> log;
    int nDrive = 0;
    // Stored with separators at both ends, so that Resolve can append a relative path directly.
    std::string asCwd[26];  // "\\" or "\\DIR\\" on each drive
    std::function<int(const std::string&)> fnSystemResult;
    std::function<void(const std::string&)> fnSystemHook;
    std::vector<std::string> systemLines;
    bool bComspec = true;
    std::string sComspec = kDefaultComspec;
    void (*pfnOnBreak)() = nullptr;
    bool bInBreak = false;
    std::vector<std::string> openAtExit;
    std::string sStdin;
    size_t nStdinPos = 0;
    int nGetcharAfterEnd = 0;
    std::function<void(int)> fnGetcharHook;
    std::string sStdout;
    std::string sStderr;
    std::vector<Event> transcript;
    // What plat::malloc handed out and plat::free has not yet taken back. A test reads its size
    // for leaks, and RunProgram releases the rest when the program exits.
    std::set<void*> blocks;
    int nEmptyReads = 0;
    std::vector<size_t> releases;  // the length of log at each releasetransient
    bool bCanCompress = true;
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

void AddEvent(const std::string& sKind, const std::string& sText);

// A break arrives: the program's handler runs (and must end the program),
// or the program ends at once.
void ArriveBreak()
{
    // There are four outcomes: ignored while a handler is already running, remembered while breaks
    // are held, the end of the program if no handler is set, or the handler's run. The last two
    // leave by a ProgramExit exception, so nothing after the call of ArriveBreak is carried out.
    State& s = S();
    if (s.bInBreak)
        return;
    if (s.nBreaksHeld > 0) {
        // A flag and not a count: several breaks during one hold arrive as a single one when it
        // ends.
        s.bBreakPending = true;
        return;
    }
    AddEvent("break", std::string());
    if (s.pfnOnBreak == nullptr)
        throw ProgramExit{KILLED_BY_BREAK};
    // Stays set while the exception travels, and RunProgram clears it. Until then plat::malloc and
    // plat::free stop the test if the handler uses them.
    s.bInBreak = true;
    s.pfnOnBreak();
    Stop("the break handler returned instead of ending the program");
}

// Counts the call, lets a break scheduled for it arrive, and tells whether
// a scripted fault hits it.
bool Hit(Op op)
{
    // The count rises before anything else, so a call that faults or is broken off is counted as
    // well. A break is looked at before the faults; when it ends the program here, the platform
    // call has changed nothing and leaves no log entry.
    State& s = S();
    int n = ++s.anCalls[op];
    for (int nBreak : s.breaks[op])
        if (n == nBreak)
            ArriveBreak();
    for (const Fault& f : s.faults[op])
        if (n == f.nNth || (f.bForGood && n > f.nNth))
            return true;
    return false;
}

// Lets a break scheduled for just after this call of op arrive.
void HitAfter(Op op)
{
    // Runs after the call has taken effect and been logged, so the program is broken off with the
    // change made but the result not yet returned to it. The count is the one Hit has just raised.
    State& s = S();
    for (int nBreak : s.breaksAfter[op])
        if (s.anCalls[op] == nBreak)
            ArriveBreak();
}

// ASCII letters only, whatever the locale, so that keys are the same on every host.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The absolute form of sPath: "X:\\" for a root, else "X:\\A\\B" without a
// final separator. *pbDirForm tells whether the path was written as a
// directory (empty, or ending in "\\" or ":").
std::string Resolve(const std::string& sPath, bool* pbDirForm = nullptr)
{
    // With drive C current in \DIR\, "sub/../a.txt" becomes "\DIR\SUB\..\A.TXT" and ends as
    // "C:\DIR\A.TXT". "D:X" starts from drive D's own current directory, not from the root of D.
    // The result is the key for all the maps, so two spellings of one path must give the same
    // string.
    State& s = S();
    std::string sUp;
    for (char c : sPath)
        sUp += c == '/' ? '\\' : Upper(c);
    int nDrive = s.nDrive;
    std::string sRest = sUp;
    if (sUp.size() >= 2 && sUp[1] == ':' && sUp[0] >= 'A' && sUp[0] <= 'Z') {
        nDrive = sUp[0] - 'A';
        sRest = sUp.substr(2);
    }
    if (pbDirForm != nullptr)
        *pbDirForm = sRest.empty() || sRest.back() == '\\';
    std::string sWalk = (!sRest.empty() && sRest[0] == '\\') ? sRest : s.asCwd[nDrive] + sRest;
    std::vector<std::string> parts;
    size_t nStart = 0;
    // The comparison admits nStart equal to the size, which yields one empty last part that is
    // skipped. After the last part nStart is the size plus one, and the loop ends.
    while (nStart <= sWalk.size()) {
        size_t nSep = sWalk.find('\\', nStart);
        if (nSep == std::string::npos)
            nSep = sWalk.size();
        std::string sPart = sWalk.substr(nStart, nSep - nStart);
        if (sPart == "..") {
            // ".." at the root is dropped without an error, so a path cannot climb above its
            // drive.
            if (!parts.empty())
                parts.pop_back();
        } else if (!sPart.empty() && sPart != ".") {
            parts.push_back(sPart);
        }
        nStart = nSep + 1;
    }
    std::string sKey = std::string(1, static_cast<char>('A' + nDrive)) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i)
        sKey += (i == 0 ? "" : "\\") + parts[i];
    return sKey;
}

// The key of an entry (file, link or directory) named sPath.
std::string Key(const std::string& sPath)
{
    return Resolve(sPath);
}

// The key of the directory named sPath: its absolute form ending in "\\".
std::string DirKeyOf(const std::string& sKey)
{
    // Only a root already ends in a separator, so this leaves roots alone and adds one to
    // everything else.
    return sKey.back() == '\\' ? sKey : sKey + "\\";
}

bool IsRoot(const std::string& sKey)
{
    // Holds only for resolved keys, where "X:\" is the sole form of three characters.
    return sKey.size() == 3;
}

bool DirectoryExists(const std::string& sDirKey)
{
    // Expects the form with the final separator; a key without it is not found, as the set stores
    // directories with it.
    return IsRoot(sDirKey) || S().dirs.count(sDirKey) != 0;
}

// The directory that holds the entry sKey, as "X:\\DIR\\".
std::string ParentOf(const std::string& sKey)
{
    // Keeps the separator, so the result is itself a directory key: "C:\A\B.TXT" gives "C:\A\",
    // and "C:\B.TXT" gives the root "C:\".
    return sKey.substr(0, sKey.rfind('\\') + 1);
}

bool EntryExists(const std::string& sKey)
{
    return !IsRoot(sKey) && (S().files.count(sKey) != 0 || S().dirs.count(sKey + "\\") != 0);
}

// Whether the directory sDirKey holds no file and no other directory.
bool DirectoryIsEmpty(const std::string& sDirKey)
{
    // A plain prefix test is enough because sDirKey ends in a separator: "C:\AB\X" does not start
    // with "C:\A\".
    for (const auto& kv : S().files)
        if (kv.first.compare(0, sDirKey.size(), sDirKey) == 0)
            return false;
    for (const std::string& sOther : S().dirs)
        if (sOther != sDirKey && sOther.compare(0, sDirKey.size(), sDirKey) == 0)
            return false;
    return true;
}

// Whether sDirKey is the current directory of some drive.
bool DirectoryIsCurrent(const std::string& sDirKey)
{
    // Looks at all 26 drives and not only the current one, since each keeps a directory of its
    // own.
    for (int n = 0; n < 26; ++n)
        if (CurrentDirectory(n) == sDirKey)
            return true;
    return false;
}

void DeclareDirectory(const std::string& sDirKey)
{
    // Enters every level, not only the last: "C:\A\B\" adds "C:\A\" and "C:\A\B\". The search
    // starts at 3, behind the root, so a root adds nothing.
    for (size_t n = sDirKey.find('\\', 3); n != std::string::npos; n = sDirKey.find('\\', n + 1))
        S().dirs.insert(sDirKey.substr(0, n + 1));
}

// Follows links from sKey (at most a few, as a system would); the key of
// what open reaches.
std::string Follow(const std::string& sKey)
{
    // Eight steps end a ring of links. The key returned is then still that of a link, which open
    // does not take for a file, so opening it fails. Only the entry itself is followed, not the
    // levels above it.
    std::string sAt = sKey;
    for (int i = 0; i < 8; ++i) {
        auto it = S().files.find(sAt);
        if (it == S().files.end() || !it->second.bLink)
            return sAt;
        sAt = Key(it->second.sLinkTarget);
    }
    return sAt;
}

bool IsOpen(const std::string& sKey)
{
    // Compares the entry reached, so a file opened through a link counts as open under its real
    // name and not under the link's.
    for (const auto& kv : S().handles)
        if (kv.second.sKey == sKey)
            return true;
    return false;
}

void Log(Op op, const std::string& sPath, int nMode, long lRequested, long lResult, long lPos = -1)
{
    // Calls without a count or a position pass -1 there, which keeps them apart from a real zero.
    S().log.push_back(IoCall{op, sPath, nMode, lRequested, lResult, lPos});
}

void AddEvent(const std::string& sKind, const std::string& sText)
{
    // Successive writes to the same stream become one event. A transcript therefore does not
    // depend on how the text was cut into calls, while the order against prompts, commands and
    // breaks is kept.
    std::vector<Event>& t = S().transcript;
    bool bStream = sKind == "stdout" || sKind == "stderr";
    if (bStream && !t.empty() && t.back().sKind == sKind)
        t.back().sText += sText;
    else
        t.push_back(Event{sKind, sText});
}

Handle* FindHandle(int nHandle)
{
    // The pointer leads into the map and is good until the handle is erased, so close copies the
    // path out first.
    auto it = S().handles.find(nHandle);
    return it == S().handles.end() ? nullptr : &it->second;
}

}  // namespace

void Reset()
{
    // Every field of State has to be set back here, otherwise a script or a count from one test
    // reaches the next. Memory still held is forgotten, not released.
    State& s = S();
    s.files.clear();
    s.dirs.clear();
    s.handles.clear();
    for (auto& v : s.faults)
        v.clear();
    for (auto& v : s.breaks)
        v.clear();
    for (auto& v : s.breaksAfter)
        v.clear();
    s.held.clear();
    s.nNextHeld = 0;
    s.nBreaksHeld = 0;
    s.bBreakPending = false;
    std::fill(std::begin(s.anCalls), std::end(s.anCalls), 0);
    s.failOpen.clear();
    s.openHooks.clear();
    s.openCounts.clear();
    s.readRules.clear();
    s.apparentLengths.clear();
    s.dirReads.clear();
    s.bDiskLimited = false;
    s.ulDiskSpace = 0;
    s.releases.clear();
    s.log.clear();
    s.nDrive = 0;
    for (std::string& sCwd : s.asCwd)
        sCwd = "\\";
    s.fnSystemResult = nullptr;
    s.fnSystemHook = nullptr;
    s.systemLines.clear();
    s.bComspec = true;
    s.sComspec = kDefaultComspec;
    s.pfnOnBreak = nullptr;
    s.bInBreak = false;
    s.openAtExit.clear();
    s.sStdin.clear();
    s.nStdinPos = 0;
    s.nGetcharAfterEnd = 0;
    s.fnGetcharHook = nullptr;
    s.sStdout.clear();
    s.sStderr.clear();
    s.transcript.clear();
    s.blocks.clear();  // blocks taken earlier (the transfer buffer) are not tracked
    s.nEmptyReads = 0;
    s.bCanCompress = true;
    ResetDiskFree();
}

void SetCanCompress(bool bCan)
{
    S().bCanCompress = bCan;
}

void AddDirectory(const std::string& sPrefix)
{
    DeclareDirectory(DirKeyOf(Key(sPrefix)));
}

void PutFile(const std::string& sPath, const std::string& sBytes)
{
    // Works on the maps directly: no fault, log entry, call count or disk limit applies. Missing
    // parent directories are added. Replacing a file keeps its first spelling and its read-only
    // flag.
    std::string sKey = Key(sPath);
    DeclareDirectory(ParentOf(sKey));
    FileEntry& f = S().files[sKey];
    if (f.sName.empty())
        f.sName = sPath;
    f.sData = sBytes;
    f.bLink = false;
}

void PutLink(const std::string& sPath, const std::string& sTarget)
{
    // Puts a link in place of whatever entry had the name. The target is stored as given and not
    // checked, so it may be missing; it is resolved each time the link is followed.
    std::string sKey = Key(sPath);
    DeclareDirectory(ParentOf(sKey));
    FileEntry& f = S().files[sKey];
    f.sName = sPath;
    f.sData.clear();
    f.bLink = true;
    f.sLinkTarget = sTarget;
}

bool DeleteFile(const std::string& sPath)
{
    // Takes away files and links alike, even open or read-only ones. A handle on the entry stays
    // in the table, but reads and writes through it then return -1.
    return S().files.erase(Key(sPath)) != 0;
}

bool HasFile(const std::string& sPath)
{
    auto it = S().files.find(Key(sPath));
    return it != S().files.end() && !it->second.bLink;
}

bool HasLink(const std::string& sPath)
{
    auto it = S().files.find(Key(sPath));
    return it != S().files.end() && it->second.bLink;
}

bool HasDirectory(const std::string& sPath)
{
    return DirectoryExists(DirKeyOf(Key(sPath)));
}

std::vector<std::string> Directories()
{
    return std::vector<std::string>(S().dirs.begin(), S().dirs.end());
}

std::string FileBytes(const std::string& sPath)
{
    // A missing file and a link both give an empty string, like an empty file does; the message on
    // standard error tells them apart, or HasFile beforehand.
    auto it = S().files.find(Key(sPath));
    if (it == S().files.end() || it->second.bLink) {
        std::fprintf(stderr, "fake platform: no file %s\n", sPath.c_str());
        return std::string();
    }
    return it->second.sData;
}

std::vector<std::string> FileNames()
{
    std::vector<std::string> v;
    // The spelling of the names is that of their creation, but the order is that of the keys, in
    // capitals and with full paths.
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
    // Matches the name as the program gives it, before links are followed, and applies in every
    // mode until Reset.
    S().failOpen.insert(Key(sPath));
}

void OnOpen(const std::string& sPath, OpenHook fnHook)
{
    S().openHooks[Key(sPath)] = std::move(fnHook);
}

void SetReadRule(const std::string& sPath, ReadRule fnRule)
{
    // The rule is asked with the position and the requested count. It gives an upper limit for
    // that read, or a negative number to make the read fail. It is looked up by the entry reached,
    // so for a link it must be set on the target.
    S().readRules[Key(sPath)] = std::move(fnRule);
}

void SetApparentLength(const std::string& sPath, uint64_t ullLength)
{
    // Changes only what filelength reports; reads still deliver the real data. It stands in for
    // files too long to keep in memory.
    S().apparentLengths[Key(sPath)] = ullLength;
}

void CapReads(const std::string& sPath, uint16_t unMax)
{
    SetReadRule(sPath, [unMax](uint32_t, uint16_t) { return static_cast<int>(unMax); });
}

void SetDiskSpace(uint64_t ulBytes)
{
    // From here on each byte written uses up the space, when it overwrites old data too, and
    // removing a file gives none back.
    S().bDiskLimited = true;
    S().ulDiskSpace = ulBytes;
}

int CallCount(Op op)
{
    return S().anCalls[op];
}

int DirectoryReads(const std::string& sDir)
{
    auto it = S().dirReads.find(DirKeyOf(Key(sDir)));
    return it == S().dirReads.end() ? 0 : it->second;
}

const std::vector<IoCall>& IoLog()
{
    return S().log;
}

const std::vector<size_t>& Releases()
{
    return S().releases;
}

namespace {
std::vector<long> Results(Op op, const std::string& sPath)
{
    std::vector<long> v;
    // The logged paths are resolved now, not when they were logged. After a change of drive or
    // directory a relative path may thus match a different entry.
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
    // Failed attempts are included, as the result is not looked at; -1 stands for any mode.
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

std::string CurrentDirectory(int nDrive)
{
    return std::string(1, static_cast<char>('A' + nDrive)) + ":" + S().asCwd[nDrive];
}

bool ChangeDirectory(const std::string& sPath)
{
    // Changes the directory of the drive named in the path, and leaves the current drive as it is.
    // substr(2) cuts off "X:" and keeps the form "\DIR\" that Resolve relies on.
    std::string sDir = DirKeyOf(Key(sPath));
    if (!DirectoryExists(sDir))
        return false;
    S().asCwd[sDir[0] - 'A'] = sDir.substr(2);
    return true;
}

void SetSystemResult(std::function<int(const std::string&)> fnRule)
{
    S().fnSystemResult = std::move(fnRule);
}

void OnSystem(std::function<void(const std::string&)> fnHook)
{
    S().fnSystemHook = std::move(fnHook);
}

const std::vector<std::string>& SystemLines()
{
    return S().systemLines;
}

void SetComspec(const char* szComspec)
{
    S().bComspec = szComspec != nullptr;
    S().sComspec = szComspec != nullptr ? szComspec : "";
}

void BreakAt(Op op, int nNth)
{
    S().breaks[op].push_back(nNth);
}

void BreakAfter(Op op, int nNth)
{
    // Takes effect for open, removein, rmdirin and mkdir, the calls that end in HitAfter.
    S().breaksAfter[op].push_back(nNth);
}

void Break()
{
    ArriveBreak();
}

bool BreaksHeld()
{
    return S().nBreaksHeld > 0;
}

bool MoveDirectory(const std::string& sFrom, const std::string& sTo)
{
    State& s = S();
    std::string sFromDir = DirKeyOf(Key(sFrom));
    std::string sToKey = Key(sTo);
    std::string sToDir = DirKeyOf(sToKey);
    // The last condition refuses to move a directory into itself: from "C:\A\" to "C:\A\B\" the
    // target starts with the source. The source must be a real directory, the new name free and
    // its parent present.
    if (IsRoot(sFromDir) || s.dirs.count(sFromDir) == 0 || EntryExists(sToKey)
        || !DirectoryExists(ParentOf(sToKey)) || sToDir.compare(0, sFromDir.size(), sFromDir) == 0)
        return false;
    // Replaces the leading source directory and leaves all other keys alone: moving A to B turns
    // "C:\A\X.TXT" into "C:\B\X.TXT".
    auto fnMoved = [&](const std::string& sKey) {
        return sKey.compare(0, sFromDir.size(), sFromDir) == 0 ? sToDir + sKey.substr(sFromDir.size()) : sKey;
    };
    std::map<std::string, FileEntry> files;
    for (auto& kv : s.files)
        files[fnMoved(kv.first)] = kv.second;
    s.files.swap(files);
    std::set<std::string> dirs;
    for (const std::string& sDir : s.dirs)
        dirs.insert(fnMoved(sDir));
    s.dirs.swap(dirs);
    // Held directories and open handles refer to the thing and not to its name, so they go along
    // with the move. This lets a test swap a directory between holddir and a removal and see which
    // one is reached.
    for (auto& kv : s.held)
        kv.second = fnMoved(kv.second);
    for (auto& kv : s.handles)
        kv.second.sKey = fnMoved(kv.second.sKey);
    return true;
}

std::vector<std::string> HeldDirectories()
{
    std::vector<std::string> v;
    for (const auto& kv : S().held)
        v.push_back(kv.second);
    std::sort(v.begin(), v.end());
    return v;
}

int RunProgram(const std::function<int()>& fnBody, bool* pbExited)
{
    // A body that returns normally keeps its handles, blocks and held directories for the test to
    // inspect; the cleaning up below belongs to an exit alone. Files, logs and call counts survive
    // both ways, so a second run counts on from the first.
    State& s = S();
    if (pbExited != nullptr)
        *pbExited = false;
    try {
        return fnBody();
    } catch (const ProgramExit& e) {
        if (pbExited != nullptr)
            *pbExited = true;
        // The paths are noted before the table is emptied, as this is the last chance to see what
        // the program left open.
        s.openAtExit.clear();
        for (const auto& kv : s.handles)
            s.openAtExit.push_back(kv.second.sPath);
        s.handles.clear();
        for (void* p : s.blocks)
            ::free(p);
        s.blocks.clear();
        s.pfnOnBreak = nullptr;
        s.bInBreak = false;
        s.nBreaksHeld = 0;
        s.bBreakPending = false;
        s.held.clear();
        return e.nStatus;
    }
}

std::vector<std::string> OpenAtExit()
{
    return S().openAtExit;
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
    // "getchar" and "break" carry no text and appear as bare words. Everything else has a colon,
    // so that an empty command line still shows as "system:".
    for (const Event& e : S().transcript)
        v.push_back(e.sText.empty() && (e.sKind == "getchar" || e.sKind == "break")
                        ? e.sKind
                        : e.sKind + ":" + e.sText);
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
    bool bDirForm = false;
    std::string sKey = fake::Resolve(sPath, &bDirForm);
    int nResult = -1;
    bool bFault = fake::Hit(fake::OP_OPEN);
    auto itHook = s.openHooks.find(sKey);
    if (itHook != s.openHooks.end()) {
        // A copy: the hook may change the files, and with them the maps.
        fake::OpenHook fnHook = itHook->second;
        // The count given to the hook starts at 1 and rises only for paths that have one. A hook
        // that returns false makes this open fail, whatever the state of the file.
        if (!fnHook(++s.openCounts[sKey]))
            bFault = true;
    }
    // Exclusive creation looks at the name itself; every other mode follows links.
    std::string sReach = nMode == OPEN_CREATE_NEW ? sKey : fake::Follow(sKey);
    auto it = s.files.find(sReach);
    bool bFile = it != s.files.end() && !it->second.bLink;
    // Evaluated after the hook has run, as is the search above, so that a file or directory the
    // hook put there is seen.
    bool bDirectory = fake::IsRoot(sReach) || s.dirs.count(sReach + "\\") != 0;
    if (bFault || s.failOpen.count(sKey) != 0 || bDirForm || bDirectory) {
        nResult = -1;
    } else if (nMode == OPEN_READ) {
        if (bFile)
            nResult = 0;
    } else if (nMode == OPEN_APPEND || nMode == OPEN_UPDATE) {
        if (bFile && !it->second.bReadOnly)
            nResult = 0;
    } else if (nMode == OPEN_CREATE) {
        if (bFile) {
            // Truncation happens at once, while a read-only file is refused with its bytes intact.
            if (!it->second.bReadOnly) {
                it->second.sData.clear();
                nResult = 0;
            }
        } else if (it == s.files.end() && fake::DirectoryExists(fake::ParentOf(sReach))) {
            fake::FileEntry& f = s.files[sReach];
            // Reached directly, the new file gets the caller's spelling. Created through a
            // dangling link it lies under the target, and the only name known for it is the key.
            f.sName = sReach == sKey ? sPath : sReach;
            nResult = 0;
        }
    } else if (nMode == OPEN_CREATE_NEW) {
        // Any entry under the name makes this fail, a dangling link included, because sReach was
        // not followed for this mode. Nothing outside can be written that way.
        if (it == s.files.end() && fake::DirectoryExists(fake::ParentOf(sReach))) {
            fake::FileEntry& f = s.files[sReach];
            f.sName = sPath;
            nResult = 0;
        }
    }
    if (nResult == 0) {
        // The lowest free number is taken, so a handle closed a moment ago is given out again by
        // the next open.
        nResult = 5;  // handles 0 to 4 belong to the standard devices
        while (s.handles.count(nResult) != 0)
            ++nResult;
        s.handles[nResult] = fake::Handle{sReach, sPath, nMode, 0};
    }
    fake::Log(fake::OP_OPEN, sPath, nMode, -1, nResult);
    fake::HitAfter(fake::OP_OPEN);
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
    if (!bFault && h != nullptr && (h->nMode == OPEN_READ || h->nMode == OPEN_UPDATE)) {
        auto it = s.files.find(h->sKey);
        if (it != s.files.end()) {
            const std::string& sData = it->second.sData;
            // A position at or past the end leaves nothing to deliver, and the read returns 0
            // instead of failing.
            uint32_t ulAvail = h->ulPos < sData.size() ? static_cast<uint32_t>(sData.size() - h->ulPos) : 0;
            long lDeliver = std::min<long>(unCount, ulAvail);
            auto itRule = s.readRules.find(h->sKey);
            if (itRule != s.readRules.end()) {
                // The limit can only shorten a read: with 300 bytes left, 512 asked for and a cap
                // of 100, the read delivers 100 and moves the position by 100.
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
    // Counts empty reads in a row; a read that delivers data, fails or asks for nothing starts the
    // count again.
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
            // Done at every write and not just at open, so appended data goes to the present end
            // whatever seek did before.
            if (h->nMode == OPEN_APPEND)
                h->ulPos = static_cast<uint32_t>(sData.size());
            lPos = static_cast<long>(h->ulPos);
            // A full disk shortens the write and does not fail it: 100 bytes with 40 left store 40
            // and return 40, and the next write returns 0. The caller has to compare the result
            // with its count.
            uint64_t ulDo = unCount;
            if (s.bDiskLimited)
                ulDo = std::min<uint64_t>(ulDo, s.ulDiskSpace);
            // A write past the end extends the file first, and the gap is filled with zero bytes.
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
        auto itLength = s.apparentLengths.find(h->sKey);
        if (it != s.files.end()) {
            uint64_t ullLength = itLength != s.apparentLengths.end() ? itLength->second
                                                                     : it->second.sData.size();
            // A length beyond INT32_MAX does not fit the result. It gets a value of its own, so
            // the caller can tell it from a failure.
            lResult = ullLength > INT32_MAX ? plat::FILE_TOO_LONG : static_cast<int32_t>(ullLength);
        }
    }
    fake::Log(fake::OP_FILELENGTH, sPath, -1, -1, lResult);
    return lResult;
}

int seek(int nHandle, uint32_t ulOffset)
{
    bool bFault = fake::Hit(fake::OP_SEEK);
    fake::Handle* h = fake::FindHandle(nHandle);
    std::string sPath = h != nullptr ? h->sPath : std::string();
    int nResult = -1;
    if (!bFault && h != nullptr) {
        // No check against the length: reads from beyond the end return 0, and a write there
        // extends the file.
        h->ulPos = ulOffset;
        nResult = 0;
    }
    fake::Log(fake::OP_SEEK, sPath, -1, static_cast<long>(ulOffset), nResult);
    return nResult;
}

bool cancompress()
{
    return S().bCanCompress;
}

// zlib at level 9, over this backend's read and write, so that its faults
// reach the compressor too.
int deflate(int nSource, int nTarget, uint32_t ulSize, uint32_t* pulCrc, uint32_t* pulStored)
{
    if (!S().bCanCompress)
        return DEFLATE_UNAVAILABLE;
    std::string sIn;
    // The whole source is taken into memory in pieces of at most 32768 bytes. An end before ulSize
    // bytes counts as a failed read, so a file that shrank is not stored short.
    while (sIn.size() < ulSize) {
        char ab[0x8000];
        size_t nLeft = ulSize - sIn.size();
        int nRead = plat::read(nSource, ab, static_cast<uint16_t>(std::min<size_t>(nLeft, sizeof ab)));
        if (nRead <= 0)
            return DEFLATE_READ_FAILED;
        sIn.append(ab, static_cast<size_t>(nRead));
    }
    std::string sOut = support::RawDeflate(sIn);
    // Decided before the first write, so nTarget is still untouched and the caller can store the
    // data plainly; nSource, however, has been read through. A size of 0 always ends here.
    if (sOut.size() >= ulSize)
        return DEFLATE_NOT_SMALLER;
    // Pieces stay within the 16-bit count of write: 70000 bytes go out as 32768, 32768 and 4464. A
    // short write is treated as a failure and leaves what was written so far.
    for (size_t nDone = 0; nDone < sOut.size();) {
        uint16_t unPiece = static_cast<uint16_t>(std::min<size_t>(sOut.size() - nDone, 0x8000));
        if (plat::write(nTarget, sOut.data() + nDone, unPiece) != unPiece)
            return DEFLATE_WRITE_FAILED;
        nDone += unPiece;
    }
    *pulCrc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(sIn.data()), static_cast<uInt>(sIn.size())));
    *pulStored = static_cast<uint32_t>(sOut.size());
    return DEFLATE_DONE;
}

// Bit by bit, independent of the host's table-driven one.
uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    // Inverted on entry and again on return, so the result of one call can be passed to the next
    // to continue over further data; the first call starts from 0.
    uint32_t ul = ~ulCrc;
    for (uint16_t i = 0; i < unCount; ++i) {
        ul ^= pb[i];
        for (int k = 0; k < 8; ++k)
            ul = (ul >> 1) ^ (0xEDB88320u & (0u - (ul & 1u)));
    }
    return ~ul;
}

int remove(const char* szPath)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_REMOVE);
    std::string sKey = fake::Key(szPath);
    int nResult = -1;
    auto it = s.files.find(sKey);
    // An open file is not removed: DOS would free its clusters under the
    // handle, which then writes into space that is no longer the file's.
    if (!bFault && it != s.files.end() && !it->second.bReadOnly && !fake::IsOpen(sKey)) {
        s.files.erase(it);
        nResult = 0;
    }
    fake::Log(fake::OP_REMOVE, szPath, -1, -1, nResult);
    return nResult;
}

int holddir(const char* szDir)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_HOLDDIR);
    std::string sDir = fake::DirKeyOf(fake::Key(szDir));
    int nResult = -1;
    if (!bFault && fake::DirectoryExists(sDir)) {
        // Numbers are not reused before the next Reset, so a handle that was released cannot come
        // to mean another directory. They start at 0, which leaves -1 free for "nothing held".
        nResult = s.nNextHeld++;
        s.held[nResult] = sDir;
    }
    fake::Log(fake::OP_HOLDDIR, szDir, -1, -1, nResult);
    return nResult;
}

void releasedir(int nDir)
{
    S().held.erase(nDir);
}

// szBelow must point into szPath, as the contract has it.
void CheckBelow(const char* szPath, const char* szBelow)
{
    // Equality with the end is allowed and means an empty name.
    if (szBelow < szPath || szBelow > szPath + std::strlen(szPath))
        fake::Stop("a removal's name below the held directory does not point into its path");
}

int removein(int nDir, const char* szPath, const char* szName)
{
    CheckBelow(szPath, szName);
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_REMOVEIN);
    // Nothing held (-1): the path as it stands.
    auto itDir = s.held.find(nDir);
    bool bReachable = nDir == -1 || itDir != s.held.end();
    // The name is joined to where the held directory is now, not to szPath. After MoveDirectory
    // the removal thus follows the directory and spares whatever has taken its old place. The form
    // with "?" only marks an unknown handle in the log.
    std::string sPath = nDir == -1 ? std::string(szPath)
                        : itDir == s.held.end() ? std::string("?\\") + szName : itDir->second + szName;
    int nResult = -1;
    if (!bFault && bReachable) {
        std::string sKey = fake::Key(sPath);
        auto it = s.files.find(sKey);
        // An absent entry has its own result, apart from a refusal, which stays -1. A directory of
        // that name counts as absent, and a link is removed itself, not its target.
        if (it == s.files.end())
            nResult = REMOVE_NOTHING_THERE;
        else if (!it->second.bReadOnly && !fake::IsOpen(sKey)) {
            s.files.erase(it);
            nResult = 0;
        }
    }
    fake::Log(fake::OP_REMOVEIN, sPath, -1, -1, nResult);
    fake::HitAfter(fake::OP_REMOVEIN);
    return nResult;
}

int rmdirin(int nDir, const char* szPath, const char* szSub)
{
    CheckBelow(szPath, szSub);
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_RMDIRIN);
    // Nothing held (-1): the path as it stands, from its drive's root.
    auto itDir = s.held.find(nDir);
    bool bReachable = nDir == -1 || itDir != s.held.end();
    // The walk starts at the held directory, or at the drive's root, for example "C:\", when
    // nothing is held.
    std::string sWalk = nDir == -1 ? fake::Key(szPath).substr(0, 3)
                        : itDir == s.held.end() ? std::string("?\\") : itDir->second;
    int nResult = -1;
    if (!bFault && bReachable) {
        // Each level is reached without following a link.
        std::string sSub = nDir == -1 ? fake::Key(szPath).substr(3) : std::string(szSub);
        size_t nStart = 0;
        nResult = REMOVE_NOTHING_THERE;
        bool bReached = true;
        std::string sLast;
        // Each part is checked only once another one follows, since the last is the directory to
        // remove and not a level to pass. For "SUB\DEEP", SUB waits in sLast, is checked and added
        // when DEEP comes up, and DEEP is left over for the removal below.
        while (nStart <= sSub.size()) {
            size_t nSep = sSub.find_first_of("\\/", nStart);
            if (nSep == std::string::npos)
                nSep = sSub.size();
            std::string sPart = sSub.substr(nStart, nSep - nStart);
            nStart = nSep + 1;
            if (sPart.empty() || sPart == ".")
                continue;
            if (!sLast.empty()) {
                std::string sKey = fake::Key(sWalk + sLast);
                // A link under the name of a level is an entry in files, so the walk stops there
                // and reports that nothing is there.
                if (s.files.count(sKey) != 0 || s.dirs.count(sKey + "\\") == 0)
                    bReached = false;
                sWalk += sLast + "\\";
            }
            sLast = sPart;
        }
        std::string sKey = fake::Key(sWalk + sLast);
        std::string sDir = sKey + "\\";
        if (bReached && !sLast.empty() && s.files.count(sKey) == 0 && s.dirs.count(sDir) != 0) {
            if (!fake::DirectoryIsEmpty(sDir)) {
                nResult = REMOVE_NOT_EMPTY;
            } else if (fake::DirectoryIsCurrent(sDir)) {
                nResult = -1;  // DOS cannot remove a drive's current directory
            } else {
                s.dirs.erase(sDir);
                nResult = 0;
            }
        }
        // Completes the path for the log, which then shows the place that was really looked at.
        sWalk += sLast;
    }
    fake::Log(fake::OP_RMDIRIN, sWalk, -1, -1, nResult);
    fake::HitAfter(fake::OP_RMDIRIN);
    return nResult;
}

// As DOS does it: the entry under szTo (a link too, never followed) is
// deleted, then szFrom takes its name; an open or read-only file under
// either name, or a directory under szTo, makes it fail with nothing changed.
int rename(const char* szFrom, const char* szTo)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_RENAME);
    std::string sFrom = fake::Key(szFrom);
    std::string sTo = fake::Key(szTo);
    int nResult = -1;
    auto itFrom = s.files.find(sFrom);
    auto itTo = s.files.find(sTo);
    bool bToStays = itTo != s.files.end() && (itTo->second.bReadOnly || fake::IsOpen(sTo));
    if (!bFault && itFrom != s.files.end() && !fake::IsOpen(sFrom)
        && !bToStays && s.dirs.count(sTo + "\\") == 0 && fake::DirectoryExists(fake::ParentOf(sTo))) {
        // Copied before the erase, so renaming an entry to its own name in another spelling keeps
        // it. A link stays a link with its target.
        fake::FileEntry entry = itFrom->second;
        entry.sName = szTo;
        s.files.erase(sFrom);
        s.files[sTo] = entry;
        nResult = 0;
    }
    fake::Log(fake::OP_RENAME, szFrom, -1, -1, nResult);
    return nResult;
}

int exists(const char* szPath)
{
    bool bFault = fake::Hit(fake::OP_EXISTS);
    std::string sKey = fake::Key(szPath);
    // Three results: -1 could not be told, 1 something is there, 0 nothing is. Files, links and
    // directories all count, and a link does so even if its target is missing.
    int nResult = bFault ? -1 : (fake::IsRoot(sKey) || fake::EntryExists(sKey)) ? 1 : 0;
    fake::Log(fake::OP_EXISTS, szPath, -1, -1, nResult);
    return nResult;
}

int findexisting(const char* szDir, const char* pNames, uint16_t nCount, size_t nStride, char* szFound,
                 size_t nFoundSize)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_FINDEXISTING);
    std::string sDir = fake::DirKeyOf(fake::Key(szDir));
    int nResult = -1;
    std::string sSpelling;
    if (!bFault && fake::DirectoryExists(sDir)) {
        ++s.dirReads[sDir];
        // Starts from "none found", which is nCount itself. With the names A.TXT and B.TXT and a
        // file b.txt present the result is 1 and the spelling is "b.txt"; if neither is there it
        // is 2.
        nResult = nCount;
        for (uint16_t i = 0; i < nCount; ++i) {
            // The names are NUL-terminated fields that lie nStride bytes apart, so they can be
            // read straight out of a table of larger records. Empty names are passed over but keep
            // their index.
            std::string sName = pNames + i * nStride;
            std::string sKey = fake::Key(sDir + sName);
            if (!sName.empty() && fake::EntryExists(sKey)) {
                nResult = i;
                // A file is spelt as it was created; a directory by its key.
                auto it = s.files.find(sKey);
                std::string sFull = it != s.files.end() ? it->second.sName : sKey;
                size_t nSlash = sFull.find_last_of("\\/");
                sSpelling = nSlash == std::string::npos ? sFull : sFull.substr(nSlash + 1);
                break;
            }
        }
    }
    if (szFound != nullptr && nFoundSize != 0) {
        // A spelling that does not fit with its NUL is given back as an empty string, not cut off;
        // the index still tells which name was found.
        if (sSpelling.size() >= nFoundSize)
            sSpelling.clear();
        std::memcpy(szFound, sSpelling.c_str(), sSpelling.size() + 1);
    }
    fake::Log(fake::OP_FINDEXISTING, szDir, -1, nCount, nResult);
    return nResult;
}

int mkdir(const char* szPath)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_MKDIR);
    std::string sKey = fake::Key(szPath);
    int nResult = -1;
    // Makes one level at a time: the parent has to exist, and the name must be free of files and
    // links as well as directories.
    if (!bFault && !fake::IsRoot(sKey) && !fake::EntryExists(sKey)
        && fake::DirectoryExists(fake::ParentOf(sKey))) {
        s.dirs.insert(sKey + "\\");
        nResult = 0;
    }
    fake::Log(fake::OP_MKDIR, szPath, -1, -1, nResult);
    fake::HitAfter(fake::OP_MKDIR);
    return nResult;
}

int rmdir(const char* szPath)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_RMDIR);
    std::string sKey = fake::Key(szPath);
    std::string sDir = fake::DirKeyOf(sKey);
    int nResult = -1;
    if (!bFault && !fake::IsRoot(sKey) && s.dirs.count(sDir) != 0 && fake::DirectoryIsEmpty(sDir)
        && !fake::DirectoryIsCurrent(sDir)) {
        s.dirs.erase(sDir);
        nResult = 0;
    }
    fake::Log(fake::OP_RMDIR, szPath, -1, -1, nResult);
    return nResult;
}

int fullpath(const char* szDir, char* szOut, size_t nSize)
{
    bool bFault = fake::Hit(fake::OP_FULLPATH);
    std::string sDir = fake::DirKeyOf(fake::Key(szDir));
    int nResult = -1;
    // The result ends in a separator and needs room for its NUL, so "C:\" takes 4 bytes. A
    // directory that does not exist fails, and szOut is left alone.
    if (!bFault && fake::DirectoryExists(sDir) && sDir.size() < nSize) {
        std::memcpy(szOut, sDir.c_str(), sDir.size() + 1);
        nResult = 0;
    }
    fake::Log(fake::OP_FULLPATH, szDir, -1, static_cast<long>(nSize), nResult);
    return nResult;
}

int getdisk()
{
    // The result has no way to report an error, so a scripted fault changes nothing here; the call
    // is still counted, and a break can arrive in it.
    fake::Hit(fake::OP_GETDISK);
    return S().nDrive;
}

void setdisk(int nDrive)
{
    // A fault or a number out of range leaves the drive as it was without telling the caller, who
    // has to ask getdisk.
    if (!fake::Hit(fake::OP_SETDISK) && nDrive >= 0 && nDrive < 26)
        S().nDrive = nDrive;
}

int getcurdir(int nDrive, char* szOut)
{
    szOut[0] = '\0';
    if (fake::Hit(fake::OP_GETCURDIR) || nDrive < 0 || nDrive >= 26)
        return -1;
    std::string sDir = fake::CurrentDirectory(nDrive);
    // Only a root keeps its final separator: "C:\DIR\" becomes "C:\DIR", while "C:\" stays whole.
    if (sDir.size() > 3)
        sDir.pop_back();
    if (sDir.size() >= CURDIR_SIZE)
        return -1;
    std::memcpy(szOut, sDir.c_str(), sDir.size() + 1);
    return 0;
}

int chdir(const char* szDir)
{
    if (fake::Hit(fake::OP_CHDIR))
        return -1;
    return fake::ChangeDirectory(szDir) ? 0 : -1;
}

int system(const char* szLine)
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_SYSTEM);
    std::string sLine = szLine;
    // Recorded before the fault is looked at, so a command that could not be started is in the
    // list too.
    s.systemLines.push_back(sLine);
    fake::AddEvent("system", sLine);
    if (s.systemLines.size() > static_cast<size_t>(fake::kMaxSystemLines))
        fake::Stop("the code under test runs command lines without end");
    if (bFault)
        return SYSTEM_FAILED;
    int nResult = s.fnSystemResult ? s.fnSystemResult(sLine) : SYSTEM_RAN;
    // A negative result means that the interpreter did not run, so neither the drive or directory
    // change nor the hook takes place.
    if (nResult < 0)
        return nResult;
    // The interpreter's own drive and directory changes stay in force.
    if (sLine.size() == 2 && sLine[1] == ':') {
        char c = fake::Upper(sLine[0]);
        if (c >= 'A' && c <= 'Z')
            s.nDrive = c - 'A';
    } else if (sLine.size() > 3 && fake::Upper(sLine[0]) == 'C' && fake::Upper(sLine[1]) == 'D'
               && sLine[2] == ' ') {
        fake::ChangeDirectory(sLine.substr(3));
    }
    // Last, so the hook sees the drive and directory that the line has set, and may change files
    // as the command would have.
    if (s.fnSystemHook)
        s.fnSystemHook(sLine);
    return nResult;
}

const char* getcomspec()
{
    return S().bComspec ? S().sComspec.c_str() : nullptr;
}

void onbreak(void (*pfnOnBreak)())
{
    S().pfnOnBreak = pfnOnBreak;
}

void holdbreaks()
{
    ++S().nBreaksHeld;
}

void letbreaks()
{
    fake::State& s = S();
    // Holds are counted, so only the outermost release delivers a waiting break. A release without
    // a hold does nothing.
    if (s.nBreaksHeld > 0 && --s.nBreaksHeld == 0 && s.bBreakPending) {
        s.bBreakPending = false;
        fake::ArriveBreak();
    }
}

void pollbreak()
{
    // A point where BreakAt can place a break between other calls; a fault scripted for it has no
    // effect.
    fake::Hit(fake::OP_POLLBREAK);
}

void exit(int nStatus)
{
    // Unwinds the stack up to RunProgram, which returns nStatus. The code under test therefore has
    // to be run inside it.
    throw fake::ProgramExit{nStatus};
}

int getchar()
{
    fake::State& s = S();
    bool bFault = fake::Hit(fake::OP_GETCHAR);
    fake::AddEvent("getchar", std::string());
    // Called before the input is examined, so a hook can supply more through SetStdin or raise a
    // break while the program waits at a prompt.
    if (s.fnGetcharHook)
        s.fnGetcharHook(s.anCalls[fake::OP_GETCHAR]);
    if (bFault || s.nStdinPos >= s.sStdin.size()) {
        if (++s.nGetcharAfterEnd > fake::kMaxGetcharAfterEnd)
            fake::Stop("the code under test keeps reading standard input after its end");
        return END_OF_INPUT;
    }
    // Through unsigned char, so a byte such as 0xFF is returned as 255 and not as a negative
    // number.
    return static_cast<unsigned char>(s.sStdin[s.nStdinPos++]);
}

// The transfer buffer: taken before any test runs and never released, so
// it is neither tracked nor made to fail.
void* bufalloc(size_t nSize)
{
    return ::malloc(nSize);
}

void releasetransient()
{
    // Stores how many calls had been logged by then, which lets a test place each release between
    // two entries of IoLog.
    S().releases.push_back(S().log.size());
}

void* malloc(size_t nSize)
{
    fake::State& s = S();
    if (s.bInBreak)
        fake::Stop("the break handler took memory from the free store");
    if (fake::Hit(fake::OP_MALLOC))
        return nullptr;
    // A request for 0 bytes takes one, so that a null pointer only ever means failure.
    void* p = ::malloc(nSize == 0 ? 1 : nSize);
    s.blocks.insert(p);
    return p;
}

void free(void* pBlock)
{
    if (pBlock == nullptr)
        return;
    if (S().bInBreak)
        fake::Stop("the break handler gave memory back to the free store");
    // A block from before the last Reset is not in the set; erase then does nothing, and the block
    // is still released.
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
