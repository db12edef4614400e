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
    NO_CODE = 0xFFF0         // a lookup entry of no symbol (its symbol 4095 is none of any code)
};

// A canonical prefix code: the count of codes of each length and the
// symbols in code order, and the lookup of FAST_BITS bits, each entry the
// code those bits start with as (symbol << 4) | length, or NO_CODE when its
// code is longer (or there is none).
struct TREE {
    uint16_t anCount[MAX_CODE_BITS + 1];
    uint16_t anSymbols[288];
    uint16_t anFast[1 << FAST_BITS];
};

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
    TREE tLiteral;
    TREE tDistance;           // also the code-length code of a dynamic block
    unsigned char abLengths[288 + DISTANCE_CODES];
    unsigned char abIn[INPUT_SIZE];
};

// The order in which a dynamic block gives the lengths of the code-length code.
const unsigned char s_abLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void Fail(INFLATER* p, int nRc)
{
    if (p->nRc == CHUNKS_DONE)
        p->nRc = nRc;
}

uint16_t AtMost(uint32_t ul, uint16_t unMax)
{
    return ul < unMax ? static_cast<uint16_t>(ul) : unMax;
}

// Refills the input buffer. Behind the stored bytes, and after a fault, it
// holds one zero byte.
void Fill(INFLATER* p)
{
    int nRead = 0;
    if (p->ulInLeft != 0 && p->nRc == CHUNKS_DONE) {
        plat::pollbreak();
        nRead = plat::read(p->nSource, p->abIn, AtMost(p->ulInLeft, INPUT_SIZE));
        if (nRead > 0)
            p->ulInLeft -= static_cast<uint32_t>(nRead);
        else
            Fail(p, CHUNKS_READ_FAILED);
    }
    if (nRead <= 0) {
        if (++p->unPast > MAX_PAST_BYTES)
            Fail(p, CHUNKS_BAD_STREAM);
        p->abIn[0] = 0;
        nRead = 1;
    }
    p->pIn = p->abIn;
    p->pInEnd = p->abIn + nRead;
}

// At least unNeed (at most 25) bits in ulBits.
__attribute__((noinline)) void Need(INFLATER* p, uint16_t unNeed)
{
    while (p->unBits < unNeed) {
        if (p->pIn == p->pInEnd)
            Fill(p);
        p->ulBits |= static_cast<uint32_t>(*p->pIn++) << p->unBits;
        p->unBits = static_cast<uint16_t>(p->unBits + 8);
    }
}

void Drop(INFLATER* p, uint16_t unCount)
{
    p->ulBits >>= unCount;
    p->unBits = static_cast<uint16_t>(p->unBits - unCount);
}

// The next unCount (at most 16) bits as a number, the first one lowest.
__attribute__((noinline)) uint16_t Bits(INFLATER* p, uint16_t unCount)
{
    Need(p, unCount);
    uint16_t un = static_cast<uint16_t>(p->ulBits & ((1ul << unCount) - 1));
    Drop(p, unCount);
    return un;
}

// The code of t that ulBits (the first bit lowest) start with, among the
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
__attribute__((noinline)) uint16_t Decode(INFLATER* p, const TREE* t)
{
    Need(p, MAX_CODE_BITS);
    uint16_t unEntry = t->anFast[p->ulBits & ((1u << FAST_BITS) - 1)];
    if ((unEntry & 15) == 0)
        unEntry = Walk(t, p->ulBits, MAX_CODE_BITS);
    Drop(p, unEntry & 15);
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
void Flush(INFLATER* p)
{
    if (p->nRc != CHUNKS_DONE || p->unPos == 0)
        return;
    if (p->pulCrc != nullptr)
        *p->pulCrc = plat::crc32(*p->pulCrc, g_buf, p->unPos);
    if (p->nTarget >= 0 && plat::write(p->nTarget, g_buf, p->unPos) != p->unPos)
        Fail(p, CHUNKS_WRITE_FAILED);
    p->ulOutLeft -= p->unPos;
    p->unPos = 0;
    p->unLimit = AtMost(p->ulOutLeft, TRANSFER_SIZE);
}

// Puts the next output byte into g_buf. When unPos has reached unLimit, a
// full g_buf is written out first; short of its end the output has reached
// ulOriginal. False after a fault.
__attribute__((noinline)) bool Put(INFLATER* p, uint16_t unByte)
{
    if (p->unPos == p->unLimit) {
        if (p->unPos != TRANSFER_SIZE)
            Fail(p, CHUNKS_BAD_STREAM);
        Flush(p);
        if (p->unLimit == 0)
            Fail(p, CHUNKS_BAD_STREAM);
        p->bWrapped = true;
        if (p->nRc != CHUNKS_DONE)
            return false;
    }
    g_buf[p->unPos++] = static_cast<unsigned char>(unByte);
    return true;
}

// A match length (unShift 2, unBase 3) or distance (1, 1) from its code
// unCode and its extra bits: codes go in groups of 1 << unShift, the first
// two groups without extra bits, each further one with one more.
uint16_t Span(INFLATER* p, uint16_t unCode, uint16_t unShift, uint16_t unBase)
{
    uint16_t unGroup = static_cast<uint16_t>(1u << unShift);
    if (unCode < unGroup)
        return static_cast<uint16_t>(unBase + unCode);
    uint16_t unExtra = static_cast<uint16_t>((unCode >> unShift) - 1);
    uint16_t unFirst = static_cast<uint16_t>((unGroup | (unCode & (unGroup - 1))) << unExtra);
    return static_cast<uint16_t>(unBase + unFirst + Bits(p, unExtra));
}

// The codes of a compressed block up to its end.
void Codes(INFLATER* p)
{
    for (;;) {
        uint16_t unSymbol = Decode(p, &p->tLiteral);
        if (unSymbol < END_OF_BLOCK) {
            if (!Put(p, unSymbol))
                return;
            continue;
        }
        if (unSymbol == END_OF_BLOCK)
            return;
        unSymbol = static_cast<uint16_t>(unSymbol - END_OF_BLOCK - 1);
        if (unSymbol >= LENGTH_CODES)
            break;
        uint16_t unLen = unSymbol == LENGTH_CODES - 1 ? 258 : Span(p, unSymbol, 2, 3);
        unSymbol = Decode(p, &p->tDistance);
        if (unSymbol >= DISTANCE_CODES)
            break;
        uint16_t unDistance = Span(p, unSymbol, 1, 1);
        if (!p->bWrapped && unDistance > p->unPos)
            break;
        do
            if (!Put(p, g_buf[(p->unPos - unDistance) & WINDOW_MASK]))
                return;
        while (--unLen != 0);
    }
    Fail(p, CHUNKS_BAD_STREAM);
}

// A stored block: its length and the check of it, then its bytes as they are.
void Stored(INFLATER* p)
{
    Drop(p, p->unBits & 7);
    uint16_t unLen = Bits(p, 16);
    if ((Bits(p, 16) ^ unLen) != 0xFFFF)
        Fail(p, CHUNKS_BAD_STREAM);
    else
        while (unLen-- != 0 && Put(p, Bits(p, 8))) {
        }
}

// The code lengths of a dynamic block, read with their own code, and both
// codes made from them.
void Dynamic(INFLATER* p)
{
    uint16_t unLiterals = static_cast<uint16_t>(Bits(p, 5) + 257);
    uint16_t unDistances = static_cast<uint16_t>(Bits(p, 5) + 1);
    uint16_t unLengthCodes = static_cast<uint16_t>(Bits(p, 4) + 4);
    unsigned char* pbLengths = p->abLengths;
    plat::memset(pbLengths, 0, 19);
    for (uint16_t un = 0; un < unLengthCodes; ++un)
        pbLengths[s_abLengthOrder[un]] = static_cast<unsigned char>(Bits(p, 3));
    uint16_t unTotal = static_cast<uint16_t>(unLiterals + unDistances);
    uint16_t unDone = 0;
    if (unLiterals <= 286 && unDistances <= DISTANCE_CODES && Build(&p->tDistance, pbLengths, 19)) {
        while (unDone < unTotal) {
            uint16_t unSymbol = Decode(p, &p->tDistance);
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
                unRun = static_cast<uint16_t>(3 + Bits(p, 2));
            } else if (unSymbol == 17) {
                unRun = static_cast<uint16_t>(3 + Bits(p, 3));
            } else if (unSymbol == 18) {
                unRun = static_cast<uint16_t>(11 + Bits(p, 7));
            } else {
                break;
            }
            if (unRun > unTotal - unDone)
                break;
            plat::memset(pbLengths + unDone, unRepeated, unRun);
            unDone = static_cast<uint16_t>(unDone + unRun);
        }
    }
    if (unDone != unTotal || !Build(&p->tLiteral, pbLengths, unLiterals) ||
        !Build(&p->tDistance, pbLengths + unLiterals, unDistances))
        Fail(p, CHUNKS_BAD_STREAM);
}

// The codes every fixed block uses.
void Fixed(INFLATER* p)
{
    unsigned char* pb = p->abLengths;
    plat::memset(pb, 8, 144);
    plat::memset(pb + 144, 9, 112);
    plat::memset(pb + 256, 7, 24);
    plat::memset(pb + 280, 8, 8);
    Build(&p->tLiteral, pb, 288);
    plat::memset(pb, 5, DISTANCE_CODES);
    Build(&p->tDistance, pb, DISTANCE_CODES);
}

}  // namespace

int InflateChunks(int nSource, int nTarget, uint32_t ulStored, uint32_t ulOriginal, uint32_t* pulCrc)
{
    INFLATER* p = static_cast<INFLATER*>(plat::malloc(sizeof(INFLATER)));
    if (p == nullptr)
        return CHUNKS_NO_MEMORY;
    plat::memset(p, 0, sizeof(INFLATER));
    p->ulInLeft = ulStored;
    p->ulOutLeft = ulOriginal;
    p->unLimit = AtMost(ulOriginal, TRANSFER_SIZE);
    p->nSource = nSource;
    p->nTarget = nTarget;
    p->pulCrc = pulCrc;
    uint16_t unHeader;
    do {
        unHeader = Bits(p, 3);
        uint16_t unType = static_cast<uint16_t>(unHeader >> 1);
        if (unType == 0)
            Stored(p);
        else if (unType == 1)
            Fixed(p);
        else if (unType == 2)
            Dynamic(p);
        else
            Fail(p, CHUNKS_BAD_STREAM);
        if (unType != 0 && p->nRc == CHUNKS_DONE)
            Codes(p);
        if (p->unBits < 8 * p->unPast)
            Fail(p, CHUNKS_BAD_STREAM);
    } while ((unHeader & 1) == 0 && p->nRc == CHUNKS_DONE);
    // Behind the last block only the rest of its last byte may follow.
    if (p->ulInLeft != 0 || p->pIn != p->pInEnd || p->unBits - 8 * p->unPast >= 8)
        Fail(p, CHUNKS_BAD_STREAM);
    Flush(p);
    if (p->ulOutLeft != 0)
        Fail(p, CHUNKS_BAD_STREAM);
    int nRc = p->nRc;
    plat::free(p);
    return nRc;
}
