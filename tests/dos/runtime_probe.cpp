// RTPROBE.EXE: a DOS program built on the runtime alone (no core) that
// exercises one group of platform services per command-line word and prints
// what each call returned, for runtime_probe_test.cpp to compare.
//   RTPROBE ARGS ...    argc and each argv entry in brackets
//   RTPROBE FILES       handle, append, length, text-stream and delete calls
//   RTPROBE INPUT       getchar until the end of input
//   RTPROBE SYSTEM      the command interpreter: line lengths, drive changes
//   RTPROBE EMPTY       system("") and then getchar: the interpreter reads standard input
//   RTPROBE NOCOMSPEC   system() with COMSPEC removed from the environment
//   RTPROBE NOMEMORY    system() while all free DOS memory and the whole
//                       free store are taken
//   RTPROBE SQUEEZE n   runs LOW.BAT through system() with only n paragraphs free
//   RTPROBE HEAP        the free store up to its top
//   RTPROBE PATHS       exclusive creation, exists, findexisting, mkdir,
//                       rmdir, fullpath and diskfree on C:
//   RTPROBE DRIVES      getcurdir, chdir and setdisk on C: and D:, also
//                       after a command's CD
//   RTPROBE FREE        the largest free block of DOS memory, in bytes (a
//                       command of a package prints what it is left with)
//   RTPROBE LEND        the transfer buffer across commands: one that fills
//                       the memory it gets (SCRIBBLE.COM), one (TSR.COM)
//                       that leaves memory resident behind the program
//   RTPROBE VECTORS     the handlers of int 23h and 24h, called directly
//   RTPROBE BREAK       int 23h with a break function set: it ends the program
//   RTPROBE CPU         the processor check of the entry, given the flags
//                       of each processor
//   RTPROBE CRC         crc32 over a pattern (s_aCrcRows), the free memory a
//                       command sees before and after, and the rows again
//                       after a command that fills its memory (SCRIBBLE.COM)
//                       and with the free store full
//   RTPROBE ERRTO f cmd runs cmd through system() with standard error in f
//   RTPROBE EXIT n      ends with exit status n
#include "platform/dos/crc_table.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

using plat::printf;

namespace {

int ComputeAtStart()
{
    return 6 * 7;
}

// Set by a static initializer, so it shows that .init_array ran.
int g_nInitialised = ComputeAtStart();

int ParseNumber(const char* sz)
{
    int n = 0;
    while (*sz >= '0' && *sz <= '9')
        n = n * 10 + (*sz++ - '0');
    return n;
}

void ShowText(const char* sz)
{
    printf("[");
    for (; *sz != '\0'; ++sz) {
        if (*sz == '\n')
            printf("\\n");
        else if (*sz == '\r')
            printf("\\r");
        else
            printf("%c", *sz);
    }
    printf("]");
}

void WriteHostFile(const char* szName, const char* szText)
{
    int nHandle = plat::open(szName, plat::OPEN_CREATE);
    plat::write(nHandle, szText, static_cast<uint16_t>(plat::strlen(szText)));
    plat::close(nHandle);
}

void ShowFile(const char* szName)
{
    char ach[64];
    int nHandle = plat::open(szName, plat::OPEN_READ);
    int nRead = plat::read(nHandle, ach, sizeof ach - 1);
    plat::close(nHandle);
    ach[nRead < 0 ? 0 : nRead] = '\0';
    printf("%s=", szName);
    ShowText(ach);
    printf("\n");
}

int ProbeArgs(int argc, char** argv)
{
    printf("init %d\nargc %d\n", g_nInitialised, argc);
    for (int i = 0; i < argc; ++i)
        printf("argv[%d] [%s]\n", i, argv[i]);
    return 0;
}

int ProbeFiles()
{
    printf("open missing read %d\n", plat::open("MISSING.TXT", plat::OPEN_READ));
    printf("open missing append %d\n", plat::open("MISSING.TXT", plat::OPEN_APPEND));
    int nHandle = plat::open("A.TXT", plat::OPEN_CREATE);
    printf("create %d\n", nHandle >= 0);
    printf("write %d\n", plat::write(nHandle, "hello", 5));
    printf("write nothing %d\n", plat::write(nHandle, "", 0));
    printf("length %ld\n", static_cast<long>(plat::filelength(nHandle)));
    printf("write after length %d\n", plat::write(nHandle, "!", 1));
    printf("close %d\n", plat::close(nHandle));
    printf("close again %d\n", plat::close(nHandle));
    printf("close -1 %d\n", plat::close(-1));
    ShowFile("A.TXT");

    // Position 0 of a fresh append handle: a DOS write of 0 bytes would cut the file here.
    nHandle = plat::open("A.TXT", plat::OPEN_APPEND);
    printf("append write nothing %d\n", plat::write(nHandle, "", 0));
    plat::close(nHandle);
    ShowFile("A.TXT");
    // Two handles on one file are left out: DOSBox keeps a host stream per
    // handle, so one handle does not see the end that the other has moved.
    nHandle = plat::open("A.TXT", plat::OPEN_APPEND);
    int nA = plat::write(nHandle, "a", 1);
    int nB = plat::write(nHandle, "bc", 2);
    plat::close(nHandle);
    printf("append writes %d %d\n", nA, nB);
    ShowFile("A.TXT");

    char ach[16];
    nHandle = plat::open("A.TXT", plat::OPEN_READ);
    printf("read %d\n", plat::read(nHandle, ach, 4));
    printf("length while reading %ld\n", static_cast<long>(plat::filelength(nHandle)));
    printf("read rest %d\n", plat::read(nHandle, ach, sizeof ach));
    printf("read at end %d\n", plat::read(nHandle, ach, sizeof ach));
    printf("write to read-only %d\n", plat::write(nHandle, "x", 1));
    plat::close(nHandle);
    printf("read closed %d\n", plat::read(nHandle, ach, 1));
    printf("length closed %ld\n", static_cast<long>(plat::filelength(nHandle)));

    printf("remove %d\n", plat::remove("A.TXT"));
    printf("remove again %d\n", plat::remove("A.TXT"));
    printf("open removed %d\n", plat::open("A.TXT", plat::OPEN_READ));

    plat::TEXTFILE* pFile = nullptr;
    printf("textopen missing %d\n", plat::textopen("MISSING.TXT", &pFile));
    WriteHostFile("T.TXT", "one\r\ntwo\r\n\r\nlonger line\r\r\nx\x1A" "after");
    printf("textopen %d\n", plat::textopen("T.TXT", &pFile));
    char szLine[8];
    while (plat::fgets(szLine, sizeof szLine, pFile) != nullptr) {
        ShowText(szLine);
        printf(" ");
    }
    printf("end %d\n", plat::fgets(szLine, sizeof szLine, pFile) != nullptr);
    printf("fclose %d\n", plat::fclose(pFile));
    plat::remove("T.TXT");
    return 0;
}

int ProbeInput()
{
    for (;;) {
        int c = plat::getchar();
        printf("%d ", c);
        if (c == plat::END_OF_INPUT)
            break;
    }
    printf("then %d\n", plat::getchar());
    return 0;
}

int ProbeSystem()
{
    // "ECHO " + 111 digits + ">>S.TXT": 123 characters, the longest line allowed.
    char szLine[160];
    plat::strcpy(szLine, "ECHO ");
    char* p = szLine + 5;
    for (int i = 0; i < 111; ++i)
        *p++ = static_cast<char>('0' + i % 10);
    plat::strcpy(p, ">>S.TXT");
    printf("drive %d\n", plat::getdisk());
    printf("line %u: %d\n", static_cast<unsigned>(plat::strlen(szLine)), plat::system(szLine));
    plat::strcpy(p, "9>>S.TXT");
    printf("line %u: %d\n", static_cast<unsigned>(plat::strlen(szLine)), plat::system(szLine));
    printf("D: %d\n", plat::system("D:"));
    printf("drive %d\n", plat::getdisk());
    printf("C: %d\n", plat::system("C:"));
    printf("drive %d\n", plat::getdisk());
    printf("dir %d\n", plat::system("ECHO in child>>S.TXT"));
    return 0;
}

int ProbeEmptyLine()
{
    printf("system %d\n", plat::system(""));
    printf("next %d\n", plat::getchar());
    return 0;
}

int ProbeNoComspec()
{
    printf("system %d\n", plat::system("ECHO never>>S.TXT"));
    return 0;
}

// int 21h 48h allocate: BX = paragraphs -> AX = segment, or BX = largest free.
int32_t AllocateParas(uint16_t* punParas)
{
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry), "+b"(*punParas)
                     : "a"(static_cast<uint16_t>(0x4800))
                     : "memory", "cc");
    return bCarry ? -static_cast<int32_t>(unAx) : unAx;
}

// int 21h 49h free: ES = segment.
void FreeParas(uint16_t unSegment)
{
    __asm__ volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                     : : "a"(static_cast<uint16_t>(0x4900)), "r"(unSegment)
                     : "memory", "cc");
}

// Fills the free store with small blocks up to its top, so that system()
// has nothing of it to lend to the interpreter.
void FillHeapWithSmallBlocks()
{
    for (size_t n = 1024; n >= 2; n /= 2)
        while (plat::malloc(n) != nullptr) {
        }
}

int ProbeNoMemory()
{
    FillHeapWithSmallBlocks();
    uint16_t unParas = 0xFFFF;
    AllocateParas(&unParas);
    int32_t lSegment = AllocateParas(&unParas);
    printf("taken %d\n", lSegment > 0);
    printf("system %d\n", plat::system("ECHO starved>>S.TXT"));
    FreeParas(static_cast<uint16_t>(lSegment));
    printf("system after free %d\n", plat::system("ECHO fed>>S.TXT"));
    return 0;
}

// Leaves about unFree paragraphs free (the interpreter's own needs come out
// of them too) and runs LOW.BAT, which starts the program under test.
int ProbeSqueeze(uint16_t unFree)
{
    uint16_t unParas = 0xFFFF;
    AllocateParas(&unParas);
    if (unParas <= unFree) {
        printf("only %u paragraphs free\n", unParas);
        return 1;
    }
    uint16_t unTake = static_cast<uint16_t>(unParas - unFree);
    int32_t lSegment = AllocateParas(&unTake);
    printf("taken %d\n", lSegment > 0);
    printf("system %d\n", plat::system("CALL LOW.BAT"));
    FreeParas(static_cast<uint16_t>(lSegment));
    return 0;
}

int ProbeHeap()
{
    unsigned char* pBig = static_cast<unsigned char*>(plat::malloc(32768));
    printf("32768 %d\n", pBig != nullptr);
    void* pSmall = plat::malloc(100);
    printf("then 30000 %d\n", plat::malloc(30000) != nullptr);
    plat::free(pBig);
    plat::free(pSmall);
    // After both are freed the arena is whole again: take the largest block.
    size_t nSize = 60000;
    unsigned char* pAll = nullptr;
    while (pAll == nullptr && nSize > 0) {
        nSize -= 16;
        pAll = static_cast<unsigned char*>(plat::malloc(nSize));
    }
    printf("largest above 54000 %d\n", nSize > 54000);
    plat::memset(pAll, 0x5A, nSize);
    unsigned nGood = 0;
    for (size_t i = 0; i < nSize; ++i)
        nGood += pAll[i] == 0x5A;
    printf("filled %d\n", nGood == nSize);
    printf("nothing left %d\n", plat::malloc(16) == nullptr);
    plat::free(pAll);
    printf("zero bytes %d\n", plat::malloc(0) != nullptr);
    return 0;
}


// One line per call: what it is, then what it returned.
void Show(const char* szWhat, int n)
{
    printf("%s %d\n", szWhat, n);
}

void ShowFullPath(const char* szDir, size_t nSize = 80)
{
    char ach[80];
    int n = plat::fullpath(szDir, ach, nSize);
    printf("fullpath [%s] %d [%s]\n", szDir, n, n == 0 ? ach : "");
}

// Four names of 13 bytes, as the file table holds them.
const char s_achNames[] = "TWO.TXT\0\0\0\0\0\0"
                          "inner\0\0\0\0\0\0\0\0"
                          "ONE.TXT\0\0\0\0\0\0"
                          "one.txt\0\0\0\0\0";

int ProbePaths()
{
    int nHandle = plat::open("N.TXT", plat::OPEN_CREATE_NEW);
    Show("create new", nHandle >= 0);
    plat::write(nHandle, "n", 1);
    plat::close(nHandle);
    Show("create new again", plat::open("N.TXT", plat::OPEN_CREATE_NEW));
    Show("create new lower case", plat::open("n.txt", plat::OPEN_CREATE_NEW));
    Show("create new on a directory", plat::open("SUB", plat::OPEN_CREATE_NEW));
    ShowFile("N.TXT");

    const char* const aszExists[] = {"N.TXT", "n.txt", "SUB", "SUB\\", "SUB\\INNER", "C:\\", "C:",
                                     "MISSING", "NOSUCH\\X", "SUB\\MISSING"};
    for (const char* sz : aszExists) {
        printf("exists [%s] %d\n", sz, plat::exists(sz));
    }

    Show("findexisting SUB", plat::findexisting("C:\\SUB\\", s_achNames, 4, 13, nullptr, 0));
    Show("findexisting SUB without separator", plat::findexisting("C:\\SUB", s_achNames, 4, 13, nullptr, 0));
    Show("findexisting after the first two", plat::findexisting("C:\\SUB\\", s_achNames + 26, 2, 13, nullptr, 0));
    Show("findexisting only the first", plat::findexisting("C:\\SUB\\", s_achNames, 1, 13, nullptr, 0));
    Show("findexisting empty directory", plat::findexisting("C:\\EMPTY\\", s_achNames, 4, 13, nullptr, 0));
    Show("findexisting no names", plat::findexisting("C:\\SUB\\", s_achNames, 0, 13, nullptr, 0));
    Show("findexisting current", plat::findexisting("", "N.TXT", 1, 13, nullptr, 0));
    Show("findexisting missing directory", plat::findexisting("C:\\NOSUCH\\", s_achNames, 4, 13, nullptr, 0));

    Show("mkdir", plat::mkdir("NEW"));
    Show("mkdir again", plat::mkdir("NEW"));
    Show("mkdir with separator", plat::mkdir("C:\\NEW\\DEEP\\"));
    Show("mkdir without parent", plat::mkdir("NOPE\\X"));
    Show("mkdir over a file", plat::mkdir("N.TXT"));
    Show("exists NEW\\DEEP", plat::exists("NEW\\DEEP"));
    Show("rmdir not empty", plat::rmdir("NEW"));
    Show("rmdir with separator", plat::rmdir("NEW\\DEEP\\"));
    Show("rmdir", plat::rmdir("NEW"));
    Show("rmdir again", plat::rmdir("NEW"));
    Show("rmdir a file", plat::rmdir("N.TXT"));

    ShowFullPath("");
    ShowFullPath("C:");
    ShowFullPath("sub");
    ShowFullPath("SUB\\");
    ShowFullPath("C:\\SUB\\INNER\\..\\");
    ShowFullPath(".\\");
    ShowFullPath("N.TXT");
    ShowFullPath("MISSING\\");
    ShowFullPath("C:\\SUB\\", 7);
    ShowFullPath("C:\\SUB\\", 8);
    Show("cd", plat::system("CD SUB"));
    ShowFullPath("");
    ShowFullPath("C:");
    ShowFullPath("..");
    Show("cd back", plat::system("CD \\"));

    uint32_t ulFree = 0, ulCluster = 0;
    Show("diskfree", plat::diskfree("C:\\", &ulFree, &ulCluster));
    printf("free above 0 %d, whole clusters %d\n", ulFree > 0, ulCluster >= 512 && ulFree % ulCluster == 0);
    Show("diskfree relative", plat::diskfree("SUB\\", &ulFree, &ulCluster));
    Show("diskfree missing drive", plat::diskfree("Q:\\", &ulFree, &ulCluster));
    Show("drivestate C", plat::drivestate('C'));
    Show("drivestate q", plat::drivestate('q'));
    Show("freeentries root", plat::freeentries("C:\\"));
    Show("freeentries SUB", plat::freeentries("C:\\SUB\\"));
    char szFound[13] = "stale";
    Show("findexisting spelling", plat::findexisting("C:\\", "n.txt", 1, 13, szFound, sizeof szFound));
    printf("spelt [%s]\n", szFound);
    plat::remove("N.TXT");
    return 0;
}

void ShowCurrentDirectory(int nDrive)
{
    char ach[plat::CURDIR_SIZE];
    int n = plat::getcurdir(nDrive, ach);
    printf("getcurdir %d %d [%s]\n", nDrive, n, n == 0 ? ach : "");
}

int ProbeDrives()
{
    ShowCurrentDirectory(2);
    Show("cd by a command", plat::system("CD SUB\\INNER"));
    ShowCurrentDirectory(2);
    Show("chdir root", plat::chdir("C:\\"));
    ShowCurrentDirectory(2);
    Show("chdir missing", plat::chdir("C:\\MISSING"));
    ShowCurrentDirectory(2);
    Show("chdir other drive", plat::chdir("D:\\WORK"));
    Show("drive", plat::getdisk());
    ShowCurrentDirectory(3);
    ShowCurrentDirectory(24);
    plat::setdisk(3);
    Show("setdisk D, drive", plat::getdisk());
    plat::setdisk(24);
    Show("setdisk missing, drive", plat::getdisk());
    plat::setdisk(2);
    Show("setdisk C, drive", plat::getdisk());
    Show("chdir D root", plat::chdir("D:\\"));
    return 0;
}

uint32_t LargestFreeBytes()
{
    uint16_t unParas = 0xFFFF;
    AllocateParas(&unParas);
    return static_cast<uint32_t>(unParas) * 16;
}

int ProbeFree()
{
    printf("free %lu\n", static_cast<unsigned long>(LargestFreeBytes()));
    return 0;
}

// Whether the n bytes at p can all be written and read back.
int Holds(unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(i * 7);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != static_cast<unsigned char>(i * 7))
            return 0;
    return 1;
}

int ProbeLend()
{
    enum { TRANSFER = 32768 };
    unsigned char* pBuf = static_cast<unsigned char*>(plat::malloc(TRANSFER));
    Show("buffer", pBuf != nullptr && Holds(pBuf, TRANSFER));
    uint32_t ulBefore = LargestFreeBytes();
    Show("command", plat::system("RTPROBE FREE>>F.TXT"));
    Show("same free memory after it", LargestFreeBytes() == ulBefore);
    Show("buffer after it", Holds(pBuf, TRANSFER));
    // A command that fills the memory it was given overwrites the heap's
    // headers in the lent memory; they are rebuilt afterwards.
    Show("scribbling command", plat::system("SCRIBBLE.COM"));
    plat::free(pBuf);
    void* pSmallAfter = plat::malloc(2000);
    Show("small block after it", pSmallAfter != nullptr && Holds(static_cast<unsigned char*>(pSmallAfter), 2000));
    plat::free(pSmallAfter);
    Show("same buffer again", plat::malloc(TRANSFER) == pBuf);
    Show("resident command", plat::system("TSR.COM"));
    Show("another buffer", plat::malloc(TRANSFER) != nullptr);
    void* pSmall = plat::malloc(1000);
    Show("small block", pSmall != nullptr && Holds(static_cast<unsigned char*>(pSmall), 1000));
    Show("command after it", plat::system("ECHO after>>S.TXT"));
    return 0;
}

int IsOurs(uint32_t ulVector)
{
    uint16_t unCs;
    __asm__("movw %%cs, %0" : "=r"(unCs));
    return (ulVector >> 16) == unCs;
}

void BreakToStatus11()
{
    printf("break function\n");
    plat::exit(11);
}

void Unused()
{
}

int ProbeVectors()
{
    Show("int 24h ours", IsOurs(dos::GetVector(0x24)));
    // A critical error on drive A (AL = 0) where DOS allows every answer (AH = 38h).
    uint16_t unAx = 0x3800;
    __asm__ volatile("int $0x24" : "+a"(unAx) : "D"(static_cast<uint16_t>(0x0002)) : "memory", "cc");
    Show("int 24h answer", unAx & 0xFF);
    Show("int 23h ours without a function", IsOurs(dos::GetVector(0x23)));
    plat::onbreak(Unused);
    Show("int 23h ours with a function", IsOurs(dos::GetVector(0x23)));
    // A child started meanwhile gets DOS's handler (it would end the child).
    Show("command", plat::system("ECHO child>>S.TXT"));
    Show("int 23h ours after a command", IsOurs(dos::GetVector(0x23)));
    plat::onbreak(nullptr);
    Show("int 23h ours after removing it", IsOurs(dos::GetVector(0x23)));
    return 0;
}

int ProbeBreak()
{
    plat::onbreak(BreakToStatus11);
    printf("before\n");
    plat::pollbreak();
    __asm__ volatile("int $0x23" : : : "memory", "cc");
    printf("not reached\n");
    return 0;
}

extern "C" void FlagsMeanOld();
extern "C" void CheckFor386();

// FlagsMeanOld with the two FLAGS values a processor gives back: after
// clearing bits 12-15, and after setting bits 12-14. 1 when it refuses.
int MeansOld(uint16_t unCleared, uint16_t unSet)
{
    uint8_t bOld;
    __asm__ volatile("callw FlagsMeanOld\n\tsetc %0"
                     : "=qm"(bOld), "+a"(unCleared), "+d"(unSet)
                     :
                     : "memory", "cc");
    return bOld;
}

int ProbeCpu()
{
    Show("8086", MeansOld(0xF202, 0xF202));
    Show("80186", MeansOld(0xF002, 0xF002));
    Show("80286", MeansOld(0x0202, 0x0202));
    Show("80386", MeansOld(0x0202, 0x7202));
    Show("80386 with IOPL 3 kept", MeansOld(0x3202, 0x7202));
    uint8_t bOld;
    __asm__ volatile("callw CheckFor386\n\tsetc %0" : "=qm"(bOld) : : "ax", "dx", "memory", "cc");
    Show("this processor", bOld);
    return 0;
}

// Rows of RTPROBE CRC, as runtime_probe_test.cpp lists them: a run of
// the pattern from unStart, of unLength bytes, in calls of unPiece bytes
// (0: one call).
struct CRCROW {
    uint16_t unStart;
    uint16_t unLength;
    uint16_t unPiece;
};

const CRCROW s_aCrcRows[] = {
    {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 7, 0}, {0, 8, 0}, {0, 9, 0},
    {1, 4, 0}, {1, 13, 0}, {3, 6, 0}, {0, 40003, 0}, {1, 40002, 0}, {0, 40003, 4}, {0, 1000, 5},
    {1, 40002, 32768}, {7, 3, 1},
};

enum { CRC_PATTERN = 40003 };

// Byte n of the pattern, as runtime_probe_test.cpp makes it.
uint8_t PatternByte(uint16_t n)
{
    return static_cast<uint8_t>(n * 29u + n / 251u);
}

// CrcBytes called directly with the upper halves of its registers set, as
// a compiled caller may leave them.
uint32_t CrcWithDirtyRegisters(const uint8_t* pb, uint16_t unCount)
{
    uint32_t ul = 0;
    uint32_t ulPointer = 0xA5A50000u | reinterpret_cast<uintptr_t>(pb);
    uint32_t ulCount = 0x5A5A0000u | unCount;
    __asm__ volatile("calll CrcBytes"
                     : "+a"(ul), "+d"(ulPointer), "+c"(ulCount)
                     : "b"(0xFFFF0000u), "S"(0x12340000u), "D"(0x43210000u)
                     : "memory", "cc");
    return ul;
}

void ShowCrcRows(const char* szPhase, const uint8_t* pb)
{
    for (const CRCROW& row : s_aCrcRows) {
        uint32_t ul = 0;
        uint16_t unDone = 0;
        do {
            uint16_t unLeft = static_cast<uint16_t>(row.unLength - unDone);
            uint16_t un = row.unPiece != 0 && row.unPiece < unLeft ? row.unPiece : unLeft;
            ul = plat::crc32(ul, pb + row.unStart + unDone, un);
            unDone = static_cast<uint16_t>(unDone + un);
        } while (unDone < row.unLength);
        printf("%s %u %u %u %lu\n", szPhase, row.unStart, row.unLength, row.unPiece, static_cast<unsigned long>(ul));
    }
    printf("%s dirty registers %lu\n", szPhase, static_cast<unsigned long>(CrcWithDirtyRegisters(pb + 1, CRC_PATTERN - 1)));
}

int ProbeCrc()
{
    uint8_t* pb = static_cast<uint8_t*>(plat::malloc(CRC_PATTERN));
    if (pb == nullptr)
        return 1;
    for (uint16_t n = 0; n < CRC_PATTERN; ++n)
        pb[n] = PatternByte(n);
    Show("command before", plat::system("RTPROBE FREE>>F.TXT"));
    ShowCrcRows("first", pb);
    Show("command after", plat::system("RTPROBE FREE>>F.TXT"));
    Show("scribbling command", plat::system("SCRIBBLE.COM"));
    ShowCrcRows("again", pb);
    Show("command after again", plat::system("RTPROBE FREE>>F.TXT"));
    FillHeapWithSmallBlocks();
    Show("free store full", plat::malloc(2) == nullptr);
    ShowCrcRows("full", pb);
    return 0;
}

// The runtime's create (3Ch), then int 21h 46h force duplicate: BX =
// handle, CX = 2, so that handle 2 becomes the file.
int ErrorsTo(const char* szPath)
{
    int32_t lHandle = dos::CreateFile(szPath);
    if (lHandle < 0)
        return -1;
    uint16_t unAx;
    uint8_t bCarry;
    __asm__ volatile("int $0x21\n\tsetc %1"
                     : "=a"(unAx), "=qm"(bCarry)
                     : "a"(static_cast<uint16_t>(0x4600)), "b"(static_cast<uint16_t>(lHandle)), "c"(2)
                     : "memory", "cc");
    return bCarry ? -1 : 0;
}

// Runs the words from argv[3] on as one command line with standard error
// going to szPath; prints nothing, so that standard output stays the command's.
int ProbeErrorsTo(int argc, char** argv)
{
    char szLine[128] = "";
    for (int i = 3; i < argc; ++i) {
        if (plat::strlen(szLine) + plat::strlen(argv[i]) + 2 > sizeof szLine)
            return 98;
        if (i > 3)
            plat::strcat(szLine, " ");
        plat::strcat(szLine, argv[i]);
    }
    if (ErrorsTo(argv[2]) < 0)
        return 97;
    return plat::system(szLine) == plat::SYSTEM_RAN ? 0 : 96;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* szWhat = argc > 1 ? argv[1] : "";
    if (plat::strcmp(szWhat, "ARGS") == 0)
        return ProbeArgs(argc, argv);
    if (plat::strcmp(szWhat, "FILES") == 0)
        return ProbeFiles();
    if (plat::strcmp(szWhat, "INPUT") == 0)
        return ProbeInput();
    if (plat::strcmp(szWhat, "SYSTEM") == 0)
        return ProbeSystem();
    if (plat::strcmp(szWhat, "EMPTY") == 0)
        return ProbeEmptyLine();
    if (plat::strcmp(szWhat, "NOCOMSPEC") == 0)
        return ProbeNoComspec();
    if (plat::strcmp(szWhat, "NOMEMORY") == 0)
        return ProbeNoMemory();
    if (plat::strcmp(szWhat, "SQUEEZE") == 0 && argc > 2)
        return ProbeSqueeze(static_cast<uint16_t>(ParseNumber(argv[2])));
    if (plat::strcmp(szWhat, "HEAP") == 0)
        return ProbeHeap();
    if (plat::strcmp(szWhat, "PATHS") == 0)
        return ProbePaths();
    if (plat::strcmp(szWhat, "DRIVES") == 0)
        return ProbeDrives();
    if (plat::strcmp(szWhat, "FREE") == 0)
        return ProbeFree();
    if (plat::strcmp(szWhat, "LEND") == 0)
        return ProbeLend();
    if (plat::strcmp(szWhat, "VECTORS") == 0)
        return ProbeVectors();
    if (plat::strcmp(szWhat, "BREAK") == 0)
        return ProbeBreak();
    if (plat::strcmp(szWhat, "CPU") == 0)
        return ProbeCpu();
    if (plat::strcmp(szWhat, "CRC") == 0)
        return ProbeCrc();
    if (plat::strcmp(szWhat, "ERRTO") == 0 && argc > 3)
        return ProbeErrorsTo(argc, argv);
    if (plat::strcmp(szWhat, "EXIT") == 0 && argc > 2)
        return ParseNumber(argv[2]);
    plat::eprintf("unknown probe\n");
    return 99;
}
