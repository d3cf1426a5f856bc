#include "common/byte_screen.h"

#include <atomic>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANE_SCREEN_DISPATCH 1
#include <immintrin.h>
#endif

namespace korvane::screen {

namespace {

constexpr size_t npos = std::string_view::npos;

// The wide screens ask for the memory one page ahead: the hardware's own
// prefetching stops at page boundaries, which costs a miss every 4 KB once a
// page no longer fits the L2 cache.
[[maybe_unused]] constexpr size_t kPrefetchDistance = 4096;

inline unsigned char byteAt(const char* p, size_t i)
{
    return static_cast<unsigned char>(p[i]);
}

// ---- plain loops -------------------------------------------------------------

size_t findPairPlain(const char* data, size_t from, size_t last, const PairScreen& s)
{
    for (size_t p = from; p <= last; ++p) {
        if ((byteAt(data, p + s.offset0) | s.fold0) == s.want0 && (byteAt(data, p + s.offset1) | s.fold1) == s.want1)
            return p;
    }
    return npos;
}

size_t findOpeningPlain(const char* data, size_t from, size_t last, const OpeningScreen& s)
{
    for (size_t p = from; p <= last; ++p) {
        const unsigned char a = byteAt(data, p);
        if (a < 0x80)
            continue;
        const unsigned char b = byteAt(data, p + 1);
        for (unsigned k = 0; k < s.count; ++k) {
            if (a == s.first[k] && b == s.second[k])
                return p;
        }
    }
    return npos;
}

#ifdef __SSE2__
// ---- SSE2: sixteen places at a time ------------------------------------------

inline __m128i load16(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

size_t findPairSse2(const char* data, size_t from, size_t last, const PairScreen& s)
{
    const __m128i fold0 = _mm_set1_epi8(static_cast<char>(s.fold0));
    const __m128i want0 = _mm_set1_epi8(static_cast<char>(s.want0));
    const __m128i fold1 = _mm_set1_epi8(static_cast<char>(s.fold1));
    const __m128i want1 = _mm_set1_epi8(static_cast<char>(s.want1));
    size_t p = from;
    for (; p <= last && last - p >= 15; p += 16) {
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(load16(data + p + s.offset0), fold0), want0),
                                          _mm_cmpeq_epi8(_mm_or_si128(load16(data + p + s.offset1), fold1), want1));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return p + static_cast<size_t>(__builtin_ctz(mask));
    }
    return p <= last ? findPairPlain(data, p, last, s) : npos;
}

// The opening screens take the number of openings as a template argument, so
// that the compiler keeps the comparison values in registers; this runs the
// one for the screen's number (1 to 4).
template <template <unsigned> class Kernel, class... Stop>
size_t byOpeningCount(const char* data, size_t from, size_t last, const OpeningScreen& s, Stop&... stop)
{
    switch (s.count) {
    case 1:
        return Kernel<1>::run(data, from, last, s, stop...);
    case 2:
        return Kernel<2>::run(data, from, last, s, stop...);
    case 3:
        return Kernel<3>::run(data, from, last, s, stop...);
    default:
        return Kernel<4>::run(data, from, last, s, stop...);
    }
}

template <unsigned Count>
struct OpeningsSse2 {
    static size_t run(const char* data, size_t from, size_t last, const OpeningScreen& s)
    {
        __m128i first[Count];
        __m128i second[Count];
#pragma GCC unroll 4
        for (unsigned k = 0; k < Count; ++k) {
            first[k] = _mm_set1_epi8(static_cast<char>(s.first[k]));
            second[k] = _mm_set1_epi8(static_cast<char>(s.second[k]));
        }
        size_t p = from;
        for (; p <= last && last - p >= 15; p += 16) {
            const __m128i a = load16(data + p);
            if (_mm_movemask_epi8(a) == 0)
                continue;   // ASCII only: no opening starts here
            const __m128i b = load16(data + p + 1);
            __m128i hit = _mm_setzero_si128();
#pragma GCC unroll 4
            for (unsigned k = 0; k < Count; ++k)
                hit = _mm_or_si128(hit,
                                   _mm_and_si128(_mm_cmpeq_epi8(a, first[k]), _mm_cmpeq_epi8(b, second[k])));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
            if (mask != 0)
                return p + static_cast<size_t>(__builtin_ctz(mask));
        }
        return p <= last ? findOpeningPlain(data, p, last, s) : npos;
    }
};

size_t findOpeningSse2(const char* data, size_t from, size_t last, const OpeningScreen& s)
{
    return byOpeningCount<OpeningsSse2>(data, from, last, s);
}
#endif

#ifdef KORVANE_SCREEN_DISPATCH
// ---- AVX2 and AVX-512BW: thirty-two or sixty-four places at a time -------------
//
// The wide kernels are written once (byte_screen_wide.inc) over the few vector
// operations they need, and compiled once per instruction set inside a region
// built for that set, so every operation becomes that set's instructions.

#define KORVANE_PRAGMA(...) _Pragma(#__VA_ARGS__)
#ifdef __clang__
#define KORVANE_TARGET_BEGIN(isa) KORVANE_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define KORVANE_TARGET_END KORVANE_PRAGMA(clang attribute pop)
#else
#define KORVANE_TARGET_BEGIN(isa) KORVANE_PRAGMA(GCC push_options) KORVANE_PRAGMA(GCC target(isa))
#define KORVANE_TARGET_END KORVANE_PRAGMA(GCC pop_options)
#endif

KORVANE_TARGET_BEGIN("avx2")
namespace avx2 {
struct Isa {
    using Vector = __m256i;
    using Mask = __m256i;  // 0xFF in each place that matched
    static constexpr size_t kWidth = 32;
    static Vector splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static Vector load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static Vector orBits(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Mask equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Mask both(Mask a, Mask b) { return _mm256_and_si256(a, b); }
    static Mask either(Mask a, Mask b) { return _mm256_or_si256(a, b); }
    static Mask none() { return _mm256_setzero_si256(); }
    static uint64_t bits(Mask m) { return static_cast<uint32_t>(_mm256_movemask_epi8(m)); }
    static uint64_t highBytes(Vector a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};
#include "common/byte_screen_wide.inc"
} // namespace avx2
KORVANE_TARGET_END

KORVANE_TARGET_BEGIN("avx512bw")
namespace avx512 {
struct Isa {
    using Vector = __m512i;
    using Mask = __mmask64;  // one bit per place that matched
    static constexpr size_t kWidth = 64;
    static Vector splat(unsigned char byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
    static Vector load(const char* p) { return _mm512_loadu_si512(p); }
    static Vector orBits(Vector a, Vector b) { return _mm512_or_si512(a, b); }
    static Mask equal(Vector a, Vector b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static Mask both(Mask a, Mask b) { return a & b; }
    static Mask either(Mask a, Mask b) { return a | b; }
    static Mask none() { return 0; }
    static uint64_t bits(Mask m) { return m; }
    static uint64_t highBytes(Vector a) { return _mm512_movepi8_mask(a); }
};
#include "common/byte_screen_wide.inc"
} // namespace avx512
KORVANE_TARGET_END

// The wide kernels stop before the last, narrower blocks, which SSE2 takes.
// (Calling SSE2 code from them directly would run it with the upper halves
// of the vector registers in use, which slows every SSE instruction after.)
template <auto Wide, auto Narrow, class Screen>
size_t wideThenNarrow(const char* data, size_t from, size_t last, const Screen& s)
{
    size_t stop = from;
    const size_t hit = Wide(data, from, last, s, stop);
    if (hit != npos)
        return hit;
    return stop <= last ? Narrow(data, stop, last, s) : npos;
}
#endif

// ---- choice ------------------------------------------------------------------

struct Screens {
    decltype(&findPairPlain) findPair;
    decltype(&findOpeningPlain) findOpening;
};

Screens screensFor(Level level)
{
    switch (level) {
#ifdef KORVANE_SCREEN_DISPATCH
    case Level::Avx512:
        return {wideThenNarrow<avx512::findPairWide, findPairSse2, PairScreen>,
                wideThenNarrow<byOpeningCount<avx512::OpeningsWide, size_t>, findOpeningSse2, OpeningScreen>};
    case Level::Avx2:
        return {wideThenNarrow<avx2::findPairWide, findPairSse2, PairScreen>,
                wideThenNarrow<byOpeningCount<avx2::OpeningsWide, size_t>, findOpeningSse2, OpeningScreen>};
#endif
#ifdef __SSE2__
    case Level::Sse2:
        return {findPairSse2, findOpeningSse2};
#endif
    default:
        return {findPairPlain, findOpeningPlain};
    }
}

std::atomic<Level>& currentLevel()
{
    static std::atomic<Level> level{bestLevel()};
    return level;
}

Screens current()
{
    return screensFor(currentLevel().load(std::memory_order_relaxed));
}

} // namespace

Level bestLevel()
{
#ifdef KORVANE_SCREEN_DISPATCH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return Level::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return Level::Avx2;
#endif
#ifdef __SSE2__
    return Level::Sse2;
#else
    return Level::Plain;
#endif
}

void useLevelForTesting(Level level)
{
    const Level best = bestLevel();
    currentLevel().store(static_cast<int>(level) <= static_cast<int>(best) ? level : best);
}

size_t findPair(const char* data, size_t from, size_t last, const PairScreen& screen)
{
    return current().findPair(data, from, last, screen);
}

size_t findOpening(const char* data, size_t from, size_t last, const OpeningScreen& screen)
{
    if (screen.count == 0)
        return npos;
    return current().findOpening(data, from, last, screen);
}

} // namespace korvane::screen
