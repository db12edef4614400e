#include "unpack/inflate.h"

#include "platform/platform.h"

namespace {

enum {
    INPUT_SIZE = 512,
    LITERAL_BITS = 9,        // the first-level lookup of a literal/length code
    DISTANCE_BITS = 8,       // of a distance code (and of the code-length code)
    MAX_CODE_BITS = 15,
    END_OF_BLOCK = 256,
    LENGTH_CODES = 29,
    DISTANCE_CODES = 30,
    WINDOW_MASK = TRANSFER_SIZE - 1,
    MAX_PAST_BYTES = 4       // zero bytes fed behind the input: more than the bit buffer holds
};

// A lookup entry: the bits its code takes (0 while it is not known), a kind
// with the count of extra bits that follow the code, and a value: a literal
// byte (or a code length), or the least match length or distance.
enum : uint32_t {
    ENTRY_LENGTH = 0xFF,      // the code's bits
    ENTRY_EXTRA = 0x0F00,     // the extra bits of a length or distance
    ENTRY_SPAN = 0x1000,      // a length or distance; none of the kinds: a literal
    ENTRY_END = 0x2000,       // the end of the block
    ENTRY_LONGER = 0x4000,    // a code longer than the lookup; the value is its first bits
    ENTRY_NONE = 0x8000,      // no code starts with these bits, or its symbol has no use
    ENTRY_KINDS = 0xFF00,
    ENTRY_VALUE_SHIFT = 16
};

// A canonical prefix code: for each length the count of its codes, the
// first of them and the index of its symbol among the symbols in code
// order (pnSymbols, room for every symbol of the code), for codes longer
// than the lookup.
struct TREE {
    uint16_t anCount[MAX_CODE_BITS + 1];
    uint16_t anFirst[MAX_CODE_BITS + 1];
    uint16_t anIndex[MAX_CODE_BITS + 1];
    uint16_t* pnSymbols;
};

// What the free store holds during a call: during an extraction it shares
// the store with the package's largest tables and the transfer buffer, so
// the distance code keeps room for its 32 symbols only and the input
// buffer is small.
struct TABLES {
    uint32_t aulLiteral[1 << LITERAL_BITS];    // entries by the next bits of the input, the first lowest
    uint32_t aulDistance[1 << DISTANCE_BITS];  // also the code-length code of a dynamic block
    TREE tLiteral;
    TREE tDistance;
    uint16_t anLiteralSymbols[288];
    uint16_t anDistanceSymbols[32];
    unsigned char abLengths[288 + 32];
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
// The least count and the extra bits of the repeat codes 16, 17 and 18 there.
const unsigned char s_abRepeatBase[3] = {3, 3, 11};
const unsigned char s_abRepeatBits[3] = {2, 3, 7};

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
__attribute__((noinline)) void Fill()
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
        // Two bytes at a time where the buffer holds them and the bits have room.
        uint32_t ul = *s_z.pIn++;
        uint16_t unAdd = 8;
        if (s_z.unBits <= 16 && s_z.pIn != s_z.pInEnd) {
            ul |= static_cast<uint32_t>(*s_z.pIn++) << 8;
            unAdd = 16;
        }
        s_z.ulBits |= ul << s_z.unBits;
        s_z.unBits = static_cast<uint16_t>(s_z.unBits + unAdd);
    }
}

// At least 16 bits in ulBits: two bytes of the buffer in line, the rest
// through Need.
inline __attribute__((always_inline)) void NeedCode()
{
    if (s_z.unBits < 16) {
        const unsigned char* pb = s_z.pIn;
        if (s_z.pInEnd - pb >= 2) {
            s_z.ulBits |= static_cast<uint32_t>(pb[0] | (pb[1] << 8)) << s_z.unBits;
            s_z.pIn = pb + 2;
            s_z.unBits = static_cast<uint16_t>(s_z.unBits + 16);
        } else {
            Need(16);
        }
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
    if (s_z.unBits < unCount)
        Need(unCount);
    uint16_t un = static_cast<uint16_t>(s_z.ulBits & ((1ul << unCount) - 1));
    Drop(unCount);
    return un;
}

// What the symbol unSymbol of a literal/length code (bDistance false; also
// the code-length code) or of a distance code means, as a lookup entry
// without its bits. Match lengths (from 3) and distances (from 1) go in
// groups of 4 and 2 codes, the first two groups without extra bits, each
// further one with one more.
uint32_t Meaning(uint16_t unSymbol, bool bDistance)
{
    uint16_t unShift = 1;
    uint16_t unBase = 1;
    if (!bDistance) {
        if (unSymbol < END_OF_BLOCK)
            return static_cast<uint32_t>(unSymbol) << ENTRY_VALUE_SHIFT;
        if (unSymbol == END_OF_BLOCK)
            return ENTRY_END;
        unSymbol = static_cast<uint16_t>(unSymbol - END_OF_BLOCK - 1);
        if (unSymbol == LENGTH_CODES - 1)
            return ENTRY_SPAN | (258ul << ENTRY_VALUE_SHIFT);
        unShift = 2;
        unBase = 3;
    }
    if (unSymbol >= (bDistance ? DISTANCE_CODES : LENGTH_CODES))
        return ENTRY_NONE;
    uint16_t unGroup = static_cast<uint16_t>(1u << unShift);
    uint16_t unExtra = 0;
    if (unSymbol >= unGroup) {
        unExtra = static_cast<uint16_t>((unSymbol >> unShift) - 1);
        unBase = static_cast<uint16_t>(unBase + ((unGroup | (unSymbol & (unGroup - 1))) << unExtra));
    } else {
        unBase = static_cast<uint16_t>(unBase + unSymbol);
    }
    return ENTRY_SPAN | (static_cast<uint32_t>(unExtra) << 8) | (static_cast<uint32_t>(unBase) << ENTRY_VALUE_SHIFT);
}

// The entry of a code longer than the lookup of unLookupBits, whose first
// bits the entry ulEntry holds, from the bits of ulBits behind them; an
// entry of no code when there is none.
__attribute__((noinline)) uint32_t Longer(const TREE* t, uint32_t ulEntry, uint16_t unLookupBits, bool bDistance)
{
    uint32_t ulBits = s_z.ulBits >> unLookupBits;
    uint16_t unCode = static_cast<uint16_t>(ulEntry >> ENTRY_VALUE_SHIFT);
    for (uint16_t unLen = static_cast<uint16_t>(unLookupBits + 1); unLen <= MAX_CODE_BITS; ++unLen) {
        unCode = static_cast<uint16_t>((unCode << 1) | (ulBits & 1));
        ulBits >>= 1;
        uint16_t unAt = static_cast<uint16_t>(unCode - t->anFirst[unLen]);
        if (unAt < t->anCount[unLen])
            return Meaning(t->pnSymbols[t->anIndex[unLen] + unAt], bDistance) | unLen;
    }
    return ENTRY_NONE;
}

// The entry of the next code, from the lookup pulLookup of unLookupBits bits
// or the code t, its bits taken; an entry of no code when the bits are none.
inline __attribute__((always_inline)) uint32_t Lookup(const uint32_t* pulLookup, uint16_t unLookupBits, const TREE* t,
                                                      bool bDistance)
{
    uint32_t ulEntry = pulLookup[s_z.ulBits & ((1u << unLookupBits) - 1)];
    if ((ulEntry & ENTRY_LONGER) != 0) {
        if (s_z.unBits < MAX_CODE_BITS)
            Need(MAX_CODE_BITS);
        ulEntry = Longer(t, ulEntry, unLookupBits, bDistance);
    }
    Drop(static_cast<uint16_t>(ulEntry & ENTRY_LENGTH));
    return ulEntry;
}

// The symbol of the code-length code of a dynamic block; 19 when the bits
// are no code.
__attribute__((noinline)) uint16_t LengthSymbol()
{
    NeedCode();
    uint32_t ulEntry = Lookup(s_z.pt->aulDistance, DISTANCE_BITS, &s_z.pt->tDistance, false);
    return (ulEntry & ENTRY_KINDS) != 0 ? 19 : static_cast<uint16_t>(ulEntry >> ENTRY_VALUE_SHIFT);
}

// Makes the code t and its lookup pulLookup of unLookupBits bits from the
// code lengths of unCount symbols; false when the lengths give more codes
// than their bits hold. An incomplete code is taken: the codes it lacks
// are entries of no code.
__attribute__((noinline)) bool Build(TREE* t, uint32_t* pulLookup, uint16_t unLookupBits, const unsigned char* pbLengths,
                                     uint16_t unCount, bool bDistance)
{
    uint16_t anOffset[MAX_CODE_BITS + 1];
    plat::memset(t->anCount, 0, sizeof t->anCount);
    for (uint16_t un = 0; un < unCount; ++un)
        ++t->anCount[pbLengths[un]];
    t->anCount[0] = 0;
    int nLeft = 1;
    uint16_t unCode = 0;
    uint16_t unIndex = 0;
    for (uint16_t unLen = 1; unLen <= MAX_CODE_BITS; ++unLen) {
        nLeft = 2 * nLeft - t->anCount[unLen];
        if (nLeft < 0)
            return false;
        unCode = static_cast<uint16_t>((unCode + t->anCount[unLen - 1]) << 1);
        t->anFirst[unLen] = unCode;
        t->anIndex[unLen] = anOffset[unLen] = unIndex;
        unIndex = static_cast<uint16_t>(unIndex + t->anCount[unLen]);
    }
    for (uint16_t un = 0; un < unCount; ++un)
        if (pbLengths[un] != 0)
            t->pnSymbols[anOffset[pbLengths[un]]++] = un;
    // The codes in code order, each at the lookup's entries that its bits
    // begin (the first bit lowest: unReversed is the code read backwards),
    // a longer one with its first bits at the one entry they make.
    uint16_t unSize = static_cast<uint16_t>(1u << unLookupBits);
    for (uint16_t un = 0; un < unSize; ++un)
        pulLookup[un] = ENTRY_NONE;
    uint16_t unReversed = 0;
    for (uint16_t un = 0; un < unIndex; ++un) {
        uint16_t unSymbol = t->pnSymbols[un];
        uint16_t unLen = pbLengths[unSymbol];
        if (unLen <= unLookupBits) {
            uint32_t ulEntry = Meaning(unSymbol, bDistance) | unLen;
            for (uint16_t unAt = unReversed; unAt < unSize; unAt = static_cast<uint16_t>(unAt + (1u << unLen)))
                pulLookup[unAt] = ulEntry;
        } else {
            uint16_t unFirst = static_cast<uint16_t>((t->anFirst[unLen] + un - t->anIndex[unLen]) >> (unLen - unLookupBits));
            pulLookup[unReversed & (unSize - 1)] = ENTRY_LONGER | (static_cast<uint32_t>(unFirst) << ENTRY_VALUE_SHIFT);
        }
        // The next code of the same length, read backwards: a carry from the
        // code's last bit towards its first.
        uint16_t unIncrement = static_cast<uint16_t>(1u << (unLen - 1));
        while ((unReversed & unIncrement) != 0)
            unIncrement = static_cast<uint16_t>(unIncrement >> 1);
        unReversed = unIncrement != 0 ? static_cast<uint16_t>((unReversed & (unIncrement - 1)) + unIncrement) : 0;
    }
    return true;
}

// Writes out the bytes in g_buf, carrying the CRC over them.
__attribute__((noinline)) void Flush()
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

// The least length or distance of the entry ulEntry plus its extra bits.
inline __attribute__((always_inline)) uint16_t Span(uint32_t ulEntry)
{
    uint16_t unExtra = static_cast<uint16_t>((ulEntry & ENTRY_EXTRA) >> 8);
    if (s_z.unBits < unExtra)
        Need(unExtra);
    uint16_t un = static_cast<uint16_t>((ulEntry >> ENTRY_VALUE_SHIFT) + (s_z.ulBits & ((1u << unExtra) - 1)));
    Drop(unExtra);
    return un;
}

// Copies the match of the length entry ulEntry (its code taken) and the
// distance behind it; false after a fault.
inline __attribute__((always_inline)) bool Match(const TABLES* pt, uint32_t ulEntry)
{
    uint16_t unLen = Span(ulEntry);
    NeedCode();
    ulEntry = Lookup(pt->aulDistance, DISTANCE_BITS, &pt->tDistance, true);
    if ((ulEntry & ENTRY_SPAN) == 0) {
        Fail(CHUNKS_BAD_STREAM);
        return false;
    }
    uint16_t unDistance = Span(ulEntry);
    uint16_t unPos = s_z.unPos;
    if (!s_z.bWrapped && unDistance > unPos) {
        Fail(CHUNKS_BAD_STREAM);
        return false;
    }
    if (unDistance <= unPos && unLen <= s_z.unLimit - unPos) {
        // Inside g_buf as it is: in pieces that do not overlap, each as long
        // as all the bytes from the source on (a match shorter than its
        // distance in one). The compiler's own block copy: one string
        // instruction in the DOS build, where plat::memcpy is a byte loop.
        unsigned char* pbTo = g_buf + unPos;
        const unsigned char* pbFrom = pbTo - unDistance;
        s_z.unPos = static_cast<uint16_t>(unPos + unLen);
        do {
            uint16_t unRun = static_cast<uint16_t>(pbTo - pbFrom);
            if (unRun > unLen)
                unRun = unLen;
            __builtin_memcpy(pbTo, pbFrom, unRun);
            pbTo += unRun;
            unLen = static_cast<uint16_t>(unLen - unRun);
        } while (unLen != 0);
        return true;
    }
    // Otherwise in runs that end where g_buf is written out or where the
    // source reaches the end of g_buf, byte by byte: a match may overlap
    // itself.
    uint16_t unFrom = static_cast<uint16_t>((unPos - unDistance) & WINDOW_MASK);
    while (unLen != 0) {
        if (s_z.unPos == s_z.unLimit && !Room())
            return false;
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
    return true;
}

// The codes of a compressed block up to its end.
__attribute__((noinline)) void Codes()
{
    const TABLES* pt = s_z.pt;
    for (;;) {
        NeedCode();
        uint32_t ulEntry = Lookup(pt->aulLiteral, LITERAL_BITS, &pt->tLiteral, false);
        if ((ulEntry & ENTRY_KINDS) != 0) {
            if ((ulEntry & ENTRY_SPAN) == 0) {
                if ((ulEntry & ENTRY_END) == 0)
                    Fail(CHUNKS_BAD_STREAM);
                return;
            }
            if (!Match(pt, ulEntry))
                return;
            continue;
        }
        if (s_z.unPos == s_z.unLimit && !Room())
            return;
        g_buf[s_z.unPos++] = static_cast<unsigned char>(ulEntry >> ENTRY_VALUE_SHIFT);
    }
}

// A stored block: its length and the check of it, then its bytes as they
// are: those the bit buffer holds, then the rest straight from the input
// buffer.
__attribute__((noinline)) void Stored()
{
    Drop(s_z.unBits & 7);
    uint16_t unLen = Bits(16);
    if ((Bits(16) ^ unLen) != 0xFFFF) {
        Fail(CHUNKS_BAD_STREAM);
        return;
    }
    for (; unLen != 0 && s_z.unBits != 0; --unLen)
        if (!Put(Bits(8)))
            return;
    while (unLen != 0) {
        if (s_z.pIn == s_z.pInEnd) {
            if (s_z.ulInLeft == 0)
                Fail(CHUNKS_BAD_STREAM);
            else
                Fill();
            if (s_z.nRc != CHUNKS_DONE)
                return;
        }
        if (s_z.unPos == s_z.unLimit && !Room())
            return;
        uint16_t unRun = AtMost(static_cast<uint32_t>(s_z.pInEnd - s_z.pIn), unLen);
        if (unRun > s_z.unLimit - s_z.unPos)
            unRun = static_cast<uint16_t>(s_z.unLimit - s_z.unPos);
        __builtin_memcpy(g_buf + s_z.unPos, s_z.pIn, unRun);
        s_z.pIn += unRun;
        s_z.unPos = static_cast<uint16_t>(s_z.unPos + unRun);
        unLen = static_cast<uint16_t>(unLen - unRun);
    }
}

// Makes the literal/length code from the first unLiterals lengths in
// abLengths and the distance code from the unDistances behind them.
void MakeCodes(uint16_t unLiterals, uint16_t unDistances)
{
    TABLES* pt = s_z.pt;
    if (!Build(&pt->tLiteral, pt->aulLiteral, LITERAL_BITS, pt->abLengths, unLiterals, false) ||
        !Build(&pt->tDistance, pt->aulDistance, DISTANCE_BITS, pt->abLengths + unLiterals, unDistances, true))
        Fail(CHUNKS_BAD_STREAM);
}

// The code lengths of a dynamic block, read with their own code (a code
// that a count beyond 286 or 30 would add is no symbol, as is 286 or 30).
__attribute__((noinline)) void Dynamic()
{
    uint16_t unLiterals = static_cast<uint16_t>(Bits(5) + 257);
    uint16_t unTotal = static_cast<uint16_t>(unLiterals + Bits(5) + 1);
    uint16_t unLengthCodes = static_cast<uint16_t>(Bits(4) + 4);
    TABLES* pt = s_z.pt;
    unsigned char* pbLengths = pt->abLengths;
    plat::memset(pbLengths, 0, 19);
    for (uint16_t un = 0; un < unLengthCodes; ++un)
        pbLengths[s_abLengthOrder[un]] = static_cast<unsigned char>(Bits(3));
    uint16_t unDone = 0;
    if (Build(&pt->tDistance, pt->aulDistance, DISTANCE_BITS, pbLengths, 19, false)) {
        while (unDone < unTotal) {
            // 16: the length before 3 to 6 times; 17, 18: 0 3 to 10, 11 to 138 times.
            uint16_t unValue = LengthSymbol();
            uint16_t unRun = 1;
            if (unValue >= 16) {
                uint16_t unRepeat = static_cast<uint16_t>(unValue - 16);
                if (unRepeat > 2 || (unRepeat == 0 && unDone == 0))
                    break;
                unValue = unRepeat == 0 ? pbLengths[unDone - 1] : 0;
                unRun = static_cast<uint16_t>(s_abRepeatBase[unRepeat] + Bits(s_abRepeatBits[unRepeat]));
                if (unRun > unTotal - unDone)
                    break;
            }
            plat::memset(pbLengths + unDone, unValue, unRun);
            unDone = static_cast<uint16_t>(unDone + unRun);
        }
    }
    if (unDone != unTotal)
        Fail(CHUNKS_BAD_STREAM);
    else
        MakeCodes(unLiterals, static_cast<uint16_t>(unTotal - unLiterals));
}

// The codes every fixed block uses.
__attribute__((noinline)) void Fixed()
{
    unsigned char* pb = s_z.pt->abLengths;
    for (uint16_t un = 0; un < 288 + DISTANCE_CODES; ++un)
        pb[un] = un < 144 ? 8 : un < 256 ? 9 : un < 280 ? 7 : un < 288 ? 8 : 5;
    MakeCodes(288, DISTANCE_CODES);
}

}  // namespace

int InflateChunks(int nSource, int nTarget, uint32_t ulStored, uint32_t ulOriginal, uint32_t* pulCrc)
{
    TABLES* pt = static_cast<TABLES*>(plat::malloc(sizeof(TABLES)));
    if (pt == nullptr)
        return CHUNKS_NO_MEMORY;
    pt->tLiteral.pnSymbols = pt->anLiteralSymbols;
    pt->tDistance.pnSymbols = pt->anDistanceSymbols;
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
