// RTPROBE.EXE: a DOS program built on the runtime alone (no core) that
// exercises one group of platform services per command-line word and prints
// what each call returned, for runtime_probe_test.cpp to compare.
//   RTPROBE ARGS ...    argc and each argv entry in brackets
//   RTPROBE FILES       handle, append, length, text-stream and delete calls
//   RTPROBE INPUT       getchar until the end of input
//   RTPROBE SYSTEM      the command interpreter: line lengths, drive changes
//   RTPROBE EMPTY       system("") and then getchar: the interpreter reads standard input
//   RTPROBE NOCOMSPEC   system() with COMSPEC removed from the environment
//   RTPROBE NOMEMORY    system() while all free DOS memory is taken
//   RTPROBE SQUEEZE n   runs LOW.BAT through system() with only n paragraphs free
//   RTPROBE HEAP        the free store up to its top
//   RTPROBE EXIT n      ends with exit status n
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
    WriteHostFile("T.TXT", "one\r\ntwo\r\n\r\nlonger line\rx\x1A" "after");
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

int ProbeNoMemory()
{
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
    if (plat::strcmp(szWhat, "EXIT") == 0 && argc > 2)
        return ParseNumber(argv[2]);
    plat::eprintf("unknown probe\n");
    return 99;
}
