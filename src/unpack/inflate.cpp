#include "unpack/inflate.h"

#include "platform/platform.h"

namespace {

enum {
    INPUT_SIZE = 2048,
    FAST_BITS = 9,           // the first-level lookup of each code
    MAX_CODE_BITS = 15,
    END_OF_BLOCK = 256,
    LENGTH_CODES = 29,
    DISTANCE_CODES = 30,
    WINDOW_MASK = TRANSFER_SIZE - 1,
    MAX_PAST_BYTES = 4,      // zero bytes fed behind the input: more than the bit buffer holds
    NO_CODE = 0xFFF0         // a lookup entry of no symbol (4095 is a symbol of no code)
};

// A canonical prefix code: the count of codes of each length, the symbols
// in code order, and a lookup of FAST_BITS bits: each entry is the code
// that those bits start with, as (symbol << 4) | length, or NO_CODE when
// that code is longer (or there is none).
struct TREE {
    uint16_t anCount[MAX_CODE_BITS + 1];
    uint16_t anSymbols[288];
    uint16_t anFast[1 << FAST_BITS];
};

// What the free store holds during a call.
struct TABLES {
    TREE tLiteral;
    TREE tDistance;  // also the code-length code of a dynamic block
    unsigned char abLengths[288 + DISTANCE_CODES];
    unsigned char abIn[INPUT_SIZE];
};

// The state of the call, at fixed addresses: the DOS program reaches them
// in fewer bytes of code than through a pointer.
struct INFLATER {
    uint32_t ulBits;          // input bits not used yet, the next one lowest
    uint16_t unBits;          // how many
    uint16_t unPast;          // zero bytes among them fed behind the end of the input
    const unsigned char* pIn;
    const unsigned char* pInEnd;
    uint32_t ulInLeft;        // stored bytes not read yet
    uint32_t ulOutLeft;       // original bytes not written out yet, those in g_buf included
    uint16_t unPos;           // the next byte of g_buf
    uint16_t unLimit;         // g_buf is written out before unPos gets past this
    bool bWrapped;            // g_buf was written out once: every distance reaches output
    int nRc;                  // the first fault; once set, every input byte is 0
    int nSource;
    int nTarget;
    uint32_t* pulCrc;
    TABLES* pt;
};

INFLATER s_z;

// The order in which a dynamic block gives the lengths of the code-length code.
const unsigned char s_abLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void Fail(int nRc)
{
    if (s_z.nRc == CHUNKS_DONE)
        s_z.nRc = nRc;
}

uint16_t AtMost(uint32_t ul, uint16_t unMax)
{
    return ul < unMax ? static_cast<uint16_t>(ul) : unMax;
}

// Refills the input buffer. Behind the stored bytes, and after a fault, it
// holds one zero byte.
void Fill()
{
    unsigned char* pb = s_z.pt->abIn;
    int nRead = 0;
    if (s_z.ulInLeft != 0 && s_z.nRc == CHUNKS_DONE) {
        plat::pollbreak();
        nRead = plat::read(s_z.nSource, pb, AtMost(s_z.ulInLeft, INPUT_SIZE));
        if (nRead > 0)
            s_z.ulInLeft -= static_cast<uint32_t>(nRead);
        else
            Fail(CHUNKS_READ_FAILED);
    }
    if (nRead <= 0) {
        if (++s_z.unPast > MAX_PAST_BYTES)
            Fail(CHUNKS_BAD_STREAM);
        pb[0] = 0;
        nRead = 1;
    }
    s_z.pIn = pb;
    s_z.pInEnd = pb + nRead;
}

// At least unNeed (at most 25) bits in ulBits.
__attribute__((noinline)) void Need(uint16_t unNeed)
{
    while (s_z.unBits < unNeed) {
        if (s_z.pIn == s_z.pInEnd)
            Fill();
        s_z.ulBits |= static_cast<uint32_t>(*s_z.pIn++) << s_z.unBits;
        s_z.unBits = static_cast<uint16_t>(s_z.unBits + 8);
    }
}

inline __attribute__((always_inline)) void Drop(uint16_t unCount)
{
    s_z.ulBits >>= unCount;
    s_z.unBits = static_cast<uint16_t>(s_z.unBits - unCount);
}

// The next unCount (at most 16) bits as a number, the first one lowest.
__attribute__((noinline)) uint16_t Bits(uint16_t unCount)
{
    Need(unCount);
    uint16_t un = static_cast<uint16_t>(s_z.ulBits & ((1ul << unCount) - 1));
    Drop(unCount);
    return un;
}

// The code of t that ulBits (the first bit lowest) start with, among its
// codes of at most unMax bits, as a lookup entry: the bits one by one
// against the first code of each length.
uint16_t Walk(const TREE* t, uint32_t ulBits, uint16_t unMax)
{
    uint16_t unCode = 0;
    uint16_t unFirst = 0;
    uint16_t unIndex = 0;
    for (uint16_t unLen = 1; unLen <= unMax; ++unLen) {
        unCode = static_cast<uint16_t>(unCode | (ulBits & 1));
        ulBits >>= 1;
        uint16_t unCount = t->anCount[unLen];
        if (unCode < unFirst + unCount)
            return static_cast<uint16_t>((t->anSymbols[unIndex + unCode - unFirst] << 4) | unLen);
        unIndex = static_cast<uint16_t>(unIndex + unCount);
        unFirst = static_cast<uint16_t>((unFirst + unCount) << 1);
        unCode = static_cast<uint16_t>(unCode << 1);
    }
    return NO_CODE;
}

// The next symbol of the code t; 4095 when the bits are no code.
__attribute__((noinline)) uint16_t Decode(const TREE* t)
{
    if (s_z.unBits < MAX_CODE_BITS)
        Need(MAX_CODE_BITS);
    uint16_t unEntry = t->anFast[s_z.ulBits & ((1u << FAST_BITS) - 1)];
    if ((unEntry & 15) == 0)
        unEntry = Walk(t, s_z.ulBits, MAX_CODE_BITS);
    Drop(unEntry & 15);
    return static_cast<uint16_t>(unEntry >> 4);
}

// Makes the code t from the code lengths of unCount symbols; false when the
// lengths give more codes than their bits hold. An incomplete code is taken:
// the codes it lacks decode as no symbol.
__attribute__((noinline)) bool Build(TREE* t, const unsigned char* pbLengths, uint16_t unCount)
{
    uint16_t anOffset[MAX_CODE_BITS + 1];
    plat::memset(t->anCount, 0, sizeof t->anCount);
    for (uint16_t un = 0; un < unCount; ++un)
        ++t->anCount[pbLengths[un]];
    t->anCount[0] = 0;
    int nLeft = 1;
    uint16_t unOffset = 0;
    for (uint16_t unLen = 1; unLen <= MAX_CODE_BITS; ++unLen) {
        nLeft = 2 * nLeft - t->anCount[unLen];
        if (nLeft < 0)
            return false;
        anOffset[unLen] = unOffset;
        unOffset = static_cast<uint16_t>(unOffset + t->anCount[unLen]);
    }
    for (uint16_t un = 0; un < unCount; ++un)
        if (pbLengths[un] != 0)
            t->anSymbols[anOffset[pbLengths[un]]++] = un;
    for (uint16_t un = 0; un < (1u << FAST_BITS); ++un)
        t->anFast[un] = Walk(t, un, FAST_BITS);
    return true;
}

// Writes out the bytes in g_buf, carrying the CRC over them.
void Flush()
{
    if (s_z.nRc != CHUNKS_DONE || s_z.unPos == 0)
        return;
    if (s_z.pulCrc != nullptr)
        *s_z.pulCrc = plat::crc32(*s_z.pulCrc, g_buf, s_z.unPos);
    if (s_z.nTarget >= 0 && plat::write(s_z.nTarget, g_buf, s_z.unPos) != s_z.unPos)
        Fail(CHUNKS_WRITE_FAILED);
    s_z.ulOutLeft -= s_z.unPos;
    s_z.unPos = 0;
    s_z.unLimit = AtMost(s_z.ulOutLeft, TRANSFER_SIZE);
}

// Room for the next byte when unPos has reached unLimit: a full g_buf is
// written out; short of its end the output has reached ulOriginal. False
// after a fault.
__attribute__((noinline)) bool Room()
{
    if (s_z.unPos != TRANSFER_SIZE)
        Fail(CHUNKS_BAD_STREAM);
    Flush();
    if (s_z.unLimit == 0)
        Fail(CHUNKS_BAD_STREAM);
    s_z.bWrapped = true;
    return s_z.nRc == CHUNKS_DONE;
}

// Puts a byte into g_buf; false after a fault.
__attribute__((noinline)) bool Put(uint16_t unByte)
{
    if (s_z.unPos == s_z.unLimit && !Room())
        return false;
    g_buf[s_z.unPos++] = static_cast<unsigned char>(unByte);
    return true;
}

// A match length (unShift 2, unBase 3) or distance (1, 1) from its code
// unCode and its extra bits: codes go in groups of 1 << unShift, the first
// two groups without extra bits, each further one with one more.
uint16_t Span(uint16_t unCode, uint16_t unShift, uint16_t unBase)
{
    uint16_t unGroup = static_cast<uint16_t>(1u << unShift);
    if (unCode < unGroup)
        return static_cast<uint16_t>(unBase + unCode);
    uint16_t unExtra = static_cast<uint16_t>((unCode >> unShift) - 1);
    uint16_t unFirst = static_cast<uint16_t>((unGroup | (unCode & (unGroup - 1))) << unExtra);
    return static_cast<uint16_t>(unBase + unFirst + Bits(unExtra));
}

// The codes of a compressed block up to its end.
void Codes()
{
    for (;;) {
        uint16_t unSymbol = Decode(&s_z.pt->tLiteral);
        if (unSymbol < END_OF_BLOCK) {
            if (s_z.unPos == s_z.unLimit && !Room())
                return;
            g_buf[s_z.unPos++] = static_cast<unsigned char>(unSymbol);
            continue;
        }
        if (unSymbol == END_OF_BLOCK)
            return;
        unSymbol = static_cast<uint16_t>(unSymbol - END_OF_BLOCK - 1);
        if (unSymbol >= LENGTH_CODES)
            break;
        uint16_t unLen = unSymbol == LENGTH_CODES - 1 ? 258 : Span(unSymbol, 2, 3);
        unSymbol = Decode(&s_z.pt->tDistance);
        if (unSymbol >= DISTANCE_CODES)
            break;
        uint16_t unDistance = Span(unSymbol, 1, 1);
        if (!s_z.bWrapped && unDistance > s_z.unPos)
            break;
        // In runs that end where g_buf is written out or where the source
        // reaches the end of g_buf, byte by byte: a match may overlap itself.
        uint16_t unFrom = static_cast<uint16_t>((s_z.unPos - unDistance) & WINDOW_MASK);
        while (unLen != 0) {
            if (s_z.unPos == s_z.unLimit && !Room())
                return;
            uint16_t unRun = unLen;
            if (unRun > s_z.unLimit - s_z.unPos)
                unRun = static_cast<uint16_t>(s_z.unLimit - s_z.unPos);
            if (unRun > TRANSFER_SIZE - unFrom)
                unRun = static_cast<uint16_t>(TRANSFER_SIZE - unFrom);
            unsigned char* pbTo = g_buf + s_z.unPos;
            const unsigned char* pbFrom = g_buf + unFrom;
            s_z.unPos = static_cast<uint16_t>(s_z.unPos + unRun);
            unFrom = static_cast<uint16_t>((unFrom + unRun) & WINDOW_MASK);
            unLen = static_cast<uint16_t>(unLen - unRun);
            do
                *pbTo++ = *pbFrom++;
            while (--unRun != 0);
        }
    }
    Fail(CHUNKS_BAD_STREAM);
}

// A stored block: its length and the check of it, then its bytes as they are.
void Stored()
{
    Drop(s_z.unBits & 7);
    uint16_t unLen = Bits(16);
    if ((Bits(16) ^ unLen) != 0xFFFF)
        Fail(CHUNKS_BAD_STREAM);
    else
        while (unLen-- != 0 && Put(Bits(8))) {
        }
}

// The code lengths of a dynamic block, read with their own code, and both
// codes made from them.
void Dynamic()
{
    uint16_t unLiterals = static_cast<uint16_t>(Bits(5) + 257);
    uint16_t unDistances = static_cast<uint16_t>(Bits(5) + 1);
    uint16_t unLengthCodes = static_cast<uint16_t>(Bits(4) + 4);
    TABLES* pt = s_z.pt;
    unsigned char* pbLengths = pt->abLengths;
    plat::memset(pbLengths, 0, 19);
    for (uint16_t un = 0; un < unLengthCodes; ++un)
        pbLengths[s_abLengthOrder[un]] = static_cast<unsigned char>(Bits(3));
    uint16_t unTotal = static_cast<uint16_t>(unLiterals + unDistances);
    uint16_t unDone = 0;
    if (unLiterals <= 286 && unDistances <= DISTANCE_CODES && Build(&pt->tDistance, pbLengths, 19)) {
        while (unDone < unTotal) {
            uint16_t unSymbol = Decode(&pt->tDistance);
            if (unSymbol < 16) {
                pbLengths[unDone++] = static_cast<unsigned char>(unSymbol);
                continue;
            }
            uint16_t unRepeated = 0;
            uint16_t unRun;
            if (unSymbol == 16) {
                if (unDone == 0)
                    break;
                unRepeated = pbLengths[unDone - 1];
                unRun = static_cast<uint16_t>(3 + Bits(2));
            } else if (unSymbol == 17) {
                unRun = static_cast<uint16_t>(3 + Bits(3));
            } else if (unSymbol == 18) {
                unRun = static_cast<uint16_t>(11 + Bits(7));
            } else {
                break;
            }
            if (unRun > unTotal - unDone)
                break;
            plat::memset(pbLengths + unDone, unRepeated, unRun);
            unDone = static_cast<uint16_t>(unDone + unRun);
        }
    }
    if (unDone != unTotal || !Build(&pt->tLiteral, pbLengths, unLiterals) ||
        !Build(&pt->tDistance, pbLengths + unLiterals, unDistances))
        Fail(CHUNKS_BAD_STREAM);
}

// The codes every fixed block uses.
void Fixed()
{
    TABLES* pt = s_z.pt;
    unsigned char* pb = pt->abLengths;
    for (uint16_t un = 0; un < 288; ++un)
        pb[un] = un < 144 ? 8 : un < 256 ? 9 : un < 280 ? 7 : 8;
    Build(&pt->tLiteral, pb, 288);
    plat::memset(pb, 5, DISTANCE_CODES);
    Build(&pt->tDistance, pb, DISTANCE_CODES);
}

}  // namespace

int InflateChunks(int nSource, int nTarget, uint32_t ulStored, uint32_t ulOriginal, uint32_t* pulCrc)
{
    TABLES* pt = static_cast<TABLES*>(plat::malloc(sizeof(TABLES)));
    if (pt == nullptr)
        return CHUNKS_NO_MEMORY;
    plat::memset(&s_z, 0, sizeof s_z);
    s_z.pt = pt;
    s_z.ulInLeft = ulStored;
    s_z.ulOutLeft = ulOriginal;
    s_z.unLimit = AtMost(ulOriginal, TRANSFER_SIZE);
    s_z.nSource = nSource;
    s_z.nTarget = nTarget;
    s_z.pulCrc = pulCrc;
    uint16_t unHeader;
    do {
        unHeader = Bits(3);
        uint16_t unType = static_cast<uint16_t>(unHeader >> 1);
        if (unType == 0)
            Stored();
        else if (unType == 1)
            Fixed();
        else if (unType == 2)
            Dynamic();
        else
            Fail(CHUNKS_BAD_STREAM);
        if (unType != 0 && s_z.nRc == CHUNKS_DONE)
            Codes();
        if (s_z.unBits < 8 * s_z.unPast)
            Fail(CHUNKS_BAD_STREAM);
    } while ((unHeader & 1) == 0 && s_z.nRc == CHUNKS_DONE);
    // Behind the last block only the rest of its last byte may follow.
    if (s_z.ulInLeft != 0 || s_z.pIn != s_z.pInEnd || s_z.unBits - 8 * s_z.unPast >= 8)
        Fail(CHUNKS_BAD_STREAM);
    Flush();
    if (s_z.ulOutLeft != 0)
        Fail(CHUNKS_BAD_STREAM);
    plat::free(pt);
    return s_z.nRc;
}
