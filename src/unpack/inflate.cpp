#include "unpack/inflate.h"

#include "platform/platform.h"

namespace {

enum {
    INPUT_SIZE = 2048,
    LITERAL_BITS = 9,        // first-level lookup of the literal/length code
    DISTANCE_BITS = 7,       // of the distance code, and of the code-length code (at most 7 bits)
    MAX_CODE_BITS = 15,
    LENGTH_CODES = 29,
    DISTANCE_CODES = 30,
    END_OF_BLOCK = 256,
    NO_SYMBOL = 0xFFFF,
    WINDOW_MASK = TRANSFER_SIZE - 1,
    MAX_PAST_BYTES = 4       // zero bytes fed behind the input: more than the bit buffer holds
};

// A canonical prefix code. The lookup holds (symbol << 4) | length for every
// code of up to unFastBits bits, indexed by its bits as they come; 0 sends
// the decoder to the counts and the symbols in code order.
struct TREE {
    uint16_t* pnFast;
    uint16_t* pnSymbols;
    uint16_t unFastBits;
    uint16_t anCount[MAX_CODE_BITS + 1];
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
    TREE tDistance;
    uint16_t anBase[LENGTH_CODES + DISTANCE_CODES];  // lengths, then distances
    unsigned char abExtra[LENGTH_CODES + DISTANCE_CODES];
    unsigned char abLengths[288 + 32];
    uint16_t anLiteralFast[1 << LITERAL_BITS];
    uint16_t anDistanceFast[1 << DISTANCE_BITS];
    uint16_t anLiteralSymbols[288];
    uint16_t anDistanceSymbols[32];
    unsigned char abIn[INPUT_SIZE];
};

// The order in which a dynamic block gives the lengths of the code-length code.
const unsigned char s_abLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// ul, or unMax when ul is larger.
uint16_t AtMost(uint32_t ul, uint16_t unMax)
{
    return ul < unMax ? static_cast<uint16_t>(ul) : unMax;
}

void Fail(INFLATER* p, int nRc)
{
    if (p->nRc == CHUNKS_DONE)
        p->nRc = nRc;
}

// Refills the input buffer; behind the stored bytes, and after a fault, it
// holds one zero byte.
__attribute__((noinline)) void Fill(INFLATER* p)
{
    p->pIn = p->abIn;
    if (p->ulInLeft == 0 || p->nRc != CHUNKS_DONE) {
        if (++p->unPast > MAX_PAST_BYTES)
            Fail(p, CHUNKS_BAD_STREAM);
        p->abIn[0] = 0;
        p->pInEnd = p->abIn + 1;
        return;
    }
    plat::pollbreak();
    uint16_t unWant = AtMost(p->ulInLeft, INPUT_SIZE);
    int nRead = plat::read(p->nSource, p->abIn, unWant);
    if (nRead <= 0) {
        Fail(p, CHUNKS_READ_FAILED);
        nRead = 0;
    }
    p->ulInLeft -= static_cast<uint32_t>(nRead);
    p->pInEnd = p->abIn + nRead;
}

// At least unNeed (at most 25) bits in ulBits.
inline void Need(INFLATER* p, uint16_t unNeed)
{
    while (p->unBits < unNeed) {
        if (p->pIn == p->pInEnd) {
            Fill(p);
            if (p->pIn == p->pInEnd)
                continue;
        }
        p->ulBits |= static_cast<uint32_t>(*p->pIn++) << p->unBits;
        p->unBits += 8;
    }
}

inline void Drop(INFLATER* p, uint16_t unCount)
{
    p->ulBits >>= unCount;
    p->unBits -= unCount;
}

// The next unCount (at most 16) bits as a number, the first one lowest.
inline uint16_t Bits(INFLATER* p, uint16_t unCount)
{
    Need(p, unCount);
    uint16_t un = static_cast<uint16_t>(p->ulBits & ((1ul << unCount) - 1));
    Drop(p, unCount);
    return un;
}

// A code longer than the lookup, or none: its bits one by one against the
// first code of each length. Needs MAX_CODE_BITS bits in ulBits.
__attribute__((noinline)) uint16_t DecodeLong(INFLATER* p, const TREE* t)
{
    uint32_t ulBits = p->ulBits;
    uint16_t unCode = 0;
    uint16_t unFirst = 0;
    uint16_t unIndex = 0;
    for (uint16_t unLen = 1; unLen <= MAX_CODE_BITS; ++unLen) {
        unCode |= static_cast<uint16_t>(ulBits & 1);
        ulBits >>= 1;
        uint16_t unCount = t->anCount[unLen];
        if (unCode < unFirst + unCount) {
            Drop(p, unLen);
            return t->pnSymbols[unIndex + unCode - unFirst];
        }
        unIndex += unCount;
        unFirst = static_cast<uint16_t>((unFirst + unCount) << 1);
        unCode = static_cast<uint16_t>(unCode << 1);
    }
    return NO_SYMBOL;
}

// The next symbol of the code t, or NO_SYMBOL when the bits are no code.
inline uint16_t Decode(INFLATER* p, const TREE* t)
{
    Need(p, MAX_CODE_BITS);
    uint16_t unEntry = t->pnFast[p->ulBits & ((1u << t->unFastBits) - 1)];
    if ((unEntry & 15) == 0)
        return DecodeLong(p, t);
    Drop(p, unEntry & 15);
    return static_cast<uint16_t>(unEntry >> 4);
}

// Makes the code t from the code lengths of nCount symbols; false when the
// lengths give more codes than their bits hold. An incomplete code is taken:
// its missing codes decode as NO_SYMBOL.
bool Build(TREE* t, const unsigned char* pbLengths, uint16_t nCount)
{
    uint16_t anNext[MAX_CODE_BITS + 1];
    uint16_t anOffset[MAX_CODE_BITS + 1];
    plat::memset(t->anCount, 0, sizeof t->anCount);
    for (uint16_t n = 0; n < nCount; ++n)
        ++t->anCount[pbLengths[n]];
    t->anCount[0] = 0;
    int nLeft = 1;
    uint16_t unCode = 0;
    uint16_t unOffset = 0;
    for (uint16_t unLen = 1; unLen <= MAX_CODE_BITS; ++unLen) {
        nLeft = 2 * nLeft - t->anCount[unLen];
        if (nLeft < 0)
            return false;
        unCode = static_cast<uint16_t>((unCode + t->anCount[unLen - 1]) << 1);
        anNext[unLen] = unCode;
        anOffset[unLen] = unOffset;
        unOffset += t->anCount[unLen];
    }
    uint16_t unSize = static_cast<uint16_t>(1u << t->unFastBits);
    plat::memset(t->pnFast, 0, unSize * sizeof(uint16_t));
    for (uint16_t unSymbol = 0; unSymbol < nCount; ++unSymbol) {
        uint16_t unLen = pbLengths[unSymbol];
        if (unLen == 0)
            continue;
        t->pnSymbols[anOffset[unLen]++] = unSymbol;
        if (unLen > t->unFastBits)
            continue;
        uint16_t unReversed = 0;
        for (uint16_t un = anNext[unLen]++, unLeft = unLen; unLeft != 0; --unLeft, un >>= 1)
            unReversed = static_cast<uint16_t>((unReversed << 1) | (un & 1));
        for (uint16_t un = unReversed; un < unSize; un = static_cast<uint16_t>(un + (1u << unLen)))
            t->pnFast[un] = static_cast<uint16_t>((unSymbol << 4) | unLen);
    }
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

// Room for the next byte when unPos has reached unLimit: a full g_buf is
// written out; short of its end the output has reached ulOriginal.
__attribute__((noinline)) bool Room(INFLATER* p)
{
    if (p->unPos != TRANSFER_SIZE)
        Fail(p, CHUNKS_BAD_STREAM);
    Flush(p);
    if (p->unLimit == 0)
        Fail(p, CHUNKS_BAD_STREAM);
    p->bWrapped = true;
    return p->nRc == CHUNKS_DONE;
}

// The codes of a compressed block up to its end.
void Codes(INFLATER* p)
{
    for (;;) {
        uint16_t unSymbol = Decode(p, &p->tLiteral);
        if (unSymbol < END_OF_BLOCK) {
            if (p->unPos == p->unLimit && !Room(p))
                return;
            g_buf[p->unPos++] = static_cast<unsigned char>(unSymbol);
            continue;
        }
        if (unSymbol == END_OF_BLOCK)
            return;
        unSymbol = static_cast<uint16_t>(unSymbol - END_OF_BLOCK - 1);
        if (unSymbol >= LENGTH_CODES)
            break;
        uint16_t unLen = static_cast<uint16_t>(p->anBase[unSymbol] + Bits(p, p->abExtra[unSymbol]));
        unSymbol = Decode(p, &p->tDistance);
        if (unSymbol >= DISTANCE_CODES)
            break;
        unSymbol = static_cast<uint16_t>(unSymbol + LENGTH_CODES);
        uint16_t unDistance = static_cast<uint16_t>(p->anBase[unSymbol] + Bits(p, p->abExtra[unSymbol]));
        if (!p->bWrapped && unDistance > p->unPos)
            break;
        uint16_t unFrom = static_cast<uint16_t>((p->unPos - unDistance) & WINDOW_MASK);
        while (unLen != 0) {
            if (p->unPos == p->unLimit && !Room(p))
                return;
            uint16_t unRun = unLen;
            if (unRun > p->unLimit - p->unPos)
                unRun = static_cast<uint16_t>(p->unLimit - p->unPos);
            if (unRun > TRANSFER_SIZE - unFrom)
                unRun = static_cast<uint16_t>(TRANSFER_SIZE - unFrom);
            unsigned char* pbTo = g_buf + p->unPos;
            const unsigned char* pbFrom = g_buf + unFrom;
            p->unPos = static_cast<uint16_t>(p->unPos + unRun);
            unFrom = static_cast<uint16_t>((unFrom + unRun) & WINDOW_MASK);
            unLen = static_cast<uint16_t>(unLen - unRun);
            do
                *pbTo++ = *pbFrom++;
            while (--unRun != 0);
        }
    }
    Fail(p, CHUNKS_BAD_STREAM);
}

// A stored block: its length and the check of it, then its bytes as they are.
void Stored(INFLATER* p)
{
    Drop(p, p->unBits & 7);
    uint16_t unLen = Bits(p, 16);
    if (static_cast<uint16_t>(~Bits(p, 16)) != unLen || p->unBits < 8 * p->unPast) {
        Fail(p, CHUNKS_BAD_STREAM);
        return;
    }
    while (unLen != 0) {
        if (p->unPos == p->unLimit && !Room(p))
            return;
        if (p->unBits != 0) {
            if (p->unBits <= 8 * p->unPast)
                break;
            g_buf[p->unPos++] = static_cast<unsigned char>(Bits(p, 8));
            --unLen;
            continue;
        }
        if (p->pIn == p->pInEnd) {
            if (p->ulInLeft == 0)
                break;
            Fill(p);
            if (p->nRc != CHUNKS_DONE)
                return;
        }
        uint16_t unRun = unLen;
        if (unRun > p->unLimit - p->unPos)
            unRun = static_cast<uint16_t>(p->unLimit - p->unPos);
        if (unRun > p->pInEnd - p->pIn)
            unRun = static_cast<uint16_t>(p->pInEnd - p->pIn);
        plat::memcpy(g_buf + p->unPos, p->pIn, unRun);
        p->pIn += unRun;
        p->unPos = static_cast<uint16_t>(p->unPos + unRun);
        unLen = static_cast<uint16_t>(unLen - unRun);
    }
    if (unLen != 0)
        Fail(p, CHUNKS_BAD_STREAM);
}

// The code lengths of a dynamic block, read with their own code, and both codes made from them.
void Dynamic(INFLATER* p)
{
    uint16_t unLiterals = static_cast<uint16_t>(Bits(p, 5) + 257);
    uint16_t unDistances = static_cast<uint16_t>(Bits(p, 5) + 1);
    uint16_t unLengthCodes = static_cast<uint16_t>(Bits(p, 4) + 4);
    unsigned char* pbLengths = p->abLengths;
    plat::memset(pbLengths, 0, 19);
    for (uint16_t n = 0; n < unLengthCodes; ++n)
        pbLengths[s_abLengthOrder[n]] = static_cast<unsigned char>(Bits(p, 3));
    if (unLiterals > 286 || unDistances > DISTANCE_CODES || !Build(&p->tDistance, pbLengths, 19)) {
        Fail(p, CHUNKS_BAD_STREAM);
        return;
    }
    uint16_t unTotal = static_cast<uint16_t>(unLiterals + unDistances);
    for (uint16_t n = 0; n < unTotal;) {
        uint16_t unSymbol = Decode(p, &p->tDistance);
        if (unSymbol < 16) {
            pbLengths[n++] = static_cast<unsigned char>(unSymbol);
            continue;
        }
        uint16_t unRepeated = 0;
        uint16_t unRun;
        if (unSymbol == 16) {
            if (n == 0)
                unSymbol = NO_SYMBOL;
            else
                unRepeated = pbLengths[n - 1];
            unRun = static_cast<uint16_t>(3 + Bits(p, 2));
        } else if (unSymbol == 17) {
            unRun = static_cast<uint16_t>(3 + Bits(p, 3));
        } else {
            unRun = static_cast<uint16_t>(11 + Bits(p, 7));
        }
        if (unSymbol == NO_SYMBOL || unRun > unTotal - n) {
            Fail(p, CHUNKS_BAD_STREAM);
            return;
        }
        while (unRun-- != 0)
            pbLengths[n++] = static_cast<unsigned char>(unRepeated);
    }
    if (!Build(&p->tLiteral, pbLengths, unLiterals) || !Build(&p->tDistance, pbLengths + unLiterals, unDistances))
        Fail(p, CHUNKS_BAD_STREAM);
}

// The codes every fixed block uses.
void Fixed(INFLATER* p)
{
    unsigned char* pb = p->abLengths;
    plat::memset(pb, 8, 288);
    plat::memset(pb + 144, 9, 112);
    plat::memset(pb + 256, 7, 24);
    Build(&p->tLiteral, pb, 288);
    plat::memset(pb, 5, DISTANCE_CODES);
    Build(&p->tDistance, pb, DISTANCE_CODES);
}

// The bases and extra bits of the length codes 257 to 285 and the distance codes.
void MakeBases(INFLATER* p)
{
    uint16_t unBase = 3;
    for (uint16_t n = 0; n < LENGTH_CODES + DISTANCE_CODES; ++n) {
        uint16_t unExtra;
        if (n < LENGTH_CODES)
            unExtra = n < 8 ? 0 : static_cast<uint16_t>((n >> 2) - 1);
        else {
            uint16_t unCode = static_cast<uint16_t>(n - LENGTH_CODES);
            if (unCode == 0)
                unBase = 1;
            unExtra = unCode < 4 ? 0 : static_cast<uint16_t>((unCode >> 1) - 1);
        }
        p->anBase[n] = unBase;
        p->abExtra[n] = static_cast<unsigned char>(unExtra);
        unBase = static_cast<uint16_t>(unBase + (1u << unExtra));
    }
    p->anBase[LENGTH_CODES - 1] = 258;
    p->abExtra[LENGTH_CODES - 1] = 0;
}

}  // namespace

int InflateChunks(int nSource, int nTarget, uint32_t ulStored, uint32_t ulOriginal, uint32_t* pulCrc)
{
    INFLATER* p = static_cast<INFLATER*>(plat::malloc(sizeof(INFLATER)));
    if (p == nullptr)
        return CHUNKS_NO_MEMORY;
    plat::memset(p, 0, sizeof(INFLATER));
    p->pIn = p->pInEnd = p->abIn;
    p->ulInLeft = ulStored;
    p->ulOutLeft = ulOriginal;
    p->unLimit = AtMost(ulOriginal, TRANSFER_SIZE);
    p->nSource = nSource;
    p->nTarget = nTarget;
    p->pulCrc = pulCrc;
    p->tLiteral.pnFast = p->anLiteralFast;
    p->tLiteral.pnSymbols = p->anLiteralSymbols;
    p->tLiteral.unFastBits = LITERAL_BITS;
    p->tDistance.pnFast = p->anDistanceFast;
    p->tDistance.pnSymbols = p->anDistanceSymbols;
    p->tDistance.unFastBits = DISTANCE_BITS;
    MakeBases(p);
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
