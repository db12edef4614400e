// A build tool of the tests: writes the memory image of EXPTEST.EXE, which
// the expanding entry expands as it does PACK.EXE's, and the one line of a
// map that deflate_image reads (__code_paras).
//   expand_fixture IMAGE IMAGE.map
// The image starts with a small program that writes the image, as the entry
// left it in memory, to IMG.BIN and ends with status 0; its data then calls
// for what PACK.EXE's image does not: literal codes longer than the
// entry's table, rare distances with long codes, copies of every length up
// to 258 and from up to 32768 bytes back. The same bytes every time.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace {

// 16-bit code at offset 0, entered with CS = the image's segment.
const unsigned char s_abDumper[] = {
    0x0E,              // push cs
    0x1F,              // pop ds
    0xB4, 0x3C,        // mov ah, 3Ch (create)
    0x31, 0xC9,        // xor cx, cx
    0xBA, 0x1E, 0x00,  // mov dx, offset of the name below
    0xCD, 0x21,        // int 21h
    0x93,              // xchg bx, ax (the handle)
    0xB4, 0x40,        // mov ah, 40h (write)
    0xB9, 0x00, 0x00,  // mov cx, the image's length (set below)
    0x31, 0xD2,        // xor dx, dx
    0xCD, 0x21,        // int 21h
    0xB4, 0x3E,        // mov ah, 3Eh (close)
    0xCD, 0x21,        // int 21h
    0xB8, 0x00, 0x4C,  // mov ax, 4C00h
    0xCD, 0x21,        // int 21h
    'I', 'M', 'G', '.', 'B', 'I', 'N', 0,
};
enum { LENGTH_AT = 15 };

uint32_t g_ulSeed = 0x2545F491;

uint32_t Next()
{
    g_ulSeed ^= g_ulSeed << 13;
    g_ulSeed ^= g_ulSeed >> 17;
    g_ulSeed ^= g_ulSeed << 5;
    return g_ulSeed;
}

// A number from 0 up, each half as likely as the one before.
unsigned Halving(unsigned nMax)
{
    unsigned n = 0;
    while (n < nMax && (Next() & 1))
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: expand_fixture IMAGE IMAGE.map\n");
        return 1;
    }
    std::string s(reinterpret_cast<const char*>(s_abDumper), sizeof s_abDumper);
    // Literals of very uneven frequencies: the rare ones get long codes.
    while (s.size() < 8000)
        s += static_cast<char>(Halving(40) * 5);
    // Bytes of 16 values at random: a run of 5 seldom recurs, so the
    // copies below are found where they were taken from; at least 32768 of
    // them before the far ones.
    while (s.size() < 33600)
        s += static_cast<char>('A' + (Next() >> 28));
    // Copies from every distance code; codes 16 to 29 as often as the
    // Fibonacci numbers 1 to 610, which makes the rarest codes longer than
    // 10 bits. Mostly of 5 bytes, then one of each length in the list.
    static const unsigned s_anLengths[] = {3, 4, 10, 11, 18, 19, 34, 35, 66, 67, 130, 131, 257, 258};
    std::string sCodes;
    unsigned nLow = 1, nHigh = 0;
    for (unsigned nCode = 0; nCode < 30; ++nCode) {
        unsigned nCount = 1;
        if (nCode >= 16) {
            nCount = nLow + nHigh;
            nLow = nHigh;
            nHigh = nCount;
        }
        sCodes.append(nCount, static_cast<char>(nCode));
    }
    for (size_t i = sCodes.size(); i > 1; --i)
        std::swap(sCodes[i - 1], sCodes[Next() % i]);
    for (size_t i = 0; i < sCodes.size(); ++i) {
        unsigned nCode = static_cast<unsigned char>(sCodes[i]);
        unsigned nBits = nCode < 4 ? 0 : nCode / 2 - 1;
        unsigned nBase = nCode < 4 ? nCode + 1 : ((2u + (nCode & 1)) << nBits) + 1;
        unsigned nDistance = nBase + (nBits ? Next() % (1u << nBits) : 0);
        unsigned nLength = i < sizeof s_anLengths / sizeof s_anLengths[0] ? s_anLengths[i] : 5;
        for (unsigned k = 0; k < nLength; ++k)
            s += s[s.size() - nDistance];
        s += static_cast<char>(Next() >> 24);  // a literal between copies
    }
    s[LENGTH_AT] = static_cast<char>(s.size() & 0xFF);
    s[LENGTH_AT + 1] = static_cast<char>(s.size() >> 8);
    std::ofstream image(argv[1], std::ios::binary);
    image << s;
    std::ofstream map(argv[2]);
    map << "0x" << std::hex << (s.size() + 15) / 16 << " __code_paras = .\n";
    image.close();
    map.close();
    if (!image || !map) {
        std::fprintf(stderr, "expand_fixture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
