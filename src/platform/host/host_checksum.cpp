// CRC-32 on the host. Where the processor multiplies without carries
// (PCLMULQDQ), the bytes are folded 64 at a time into four 128-bit lanes
// and reduced at the end, which costs a fraction of a table CRC; zlib's
// crc32 does the rest: short runs, tails and other processors.
#include "platform/platform.h"

#include <immintrin.h>
#include <zlib.h>

namespace plat {
namespace {

// Folding constants for the reflected polynomial EDB88320h: x^(k) mod P
// for the distances of four lanes (512 bits) and of one lane (128 bits),
// the 64-to-32 fold, and P and its Barrett quotient.
const uint64_t kFold4Low = 0x154442bd4u;
const uint64_t kFold4High = 0x1c6e41596u;
const uint64_t kFold1Low = 0x1751997d0u;
const uint64_t kFold1High = 0x0ccaa009eu;
const uint64_t kFold64 = 0x163cd6124u;
const uint64_t kPoly = 0x1db710641u;
const uint64_t kMu = 0x1f7011641u;

__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         next);
}

// The raw (not inverted) CRC state ulState carried over nCount bytes at pb;
// nCount is at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldAll(uint32_t ulState, const unsigned char* pb,
                                                         size_t nCount)
{
    const __m128i* pv = reinterpret_cast<const __m128i*>(pb);
    __m128i x0 = _mm_xor_si128(_mm_loadu_si128(pv), _mm_cvtsi32_si128(static_cast<int>(ulState)));
    __m128i x1 = _mm_loadu_si128(pv + 1);
    __m128i x2 = _mm_loadu_si128(pv + 2);
    __m128i x3 = _mm_loadu_si128(pv + 3);
    pv += 4;
    nCount -= 64;
    const __m128i k4 = _mm_set_epi64x(static_cast<long long>(kFold4High), static_cast<long long>(kFold4Low));
    while (nCount >= 64) {
        x0 = Fold(x0, k4, _mm_loadu_si128(pv));
        x1 = Fold(x1, k4, _mm_loadu_si128(pv + 1));
        x2 = Fold(x2, k4, _mm_loadu_si128(pv + 2));
        x3 = Fold(x3, k4, _mm_loadu_si128(pv + 3));
        pv += 4;
        nCount -= 64;
    }
    const __m128i k1 = _mm_set_epi64x(static_cast<long long>(kFold1High), static_cast<long long>(kFold1Low));
    __m128i x = Fold(x0, k1, x1);
    x = Fold(x, k1, x2);
    x = Fold(x, k1, x3);
    while (nCount >= 16) {
        x = Fold(x, k1, _mm_loadu_si128(pv++));
        nCount -= 16;
    }
    // 128 bits to 64, 64 to 32, then Barrett's reduction modulo P.
    const __m128i kMask32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, k1, 0x10), _mm_srli_si128(x, 8));
    const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, kMask32), k64, 0x00), _mm_srli_si128(x, 4));
    const __m128i kBarrett = _mm_set_epi64x(static_cast<long long>(kMu), static_cast<long long>(kPoly));
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, kMask32), kBarrett, 0x10), kMask32);
    t = _mm_clmulepi64_si128(t, kBarrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool HasCarrylessMultiply()
{
    static const bool bHas = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return bHas;
}

uint32_t ZlibCrc(uint32_t ulCrc, const unsigned char* pb, size_t nCount)
{
    return static_cast<uint32_t>(::crc32(ulCrc, pb, static_cast<uInt>(nCount)));
}

}  // namespace

uint32_t crc32(uint32_t ulCrc, const void* p, uint16_t unCount)
{
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    size_t nCount = unCount;
    if (nCount < 64 || !HasCarrylessMultiply())
        return ZlibCrc(ulCrc, pb, nCount);
    size_t nFolded = nCount & ~static_cast<size_t>(15);
    uint32_t ul = ~FoldAll(~ulCrc, pb, nFolded);
    return ZlibCrc(ul, pb + nFolded, nCount - nFolded);
}

}  // namespace plat
