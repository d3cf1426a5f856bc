#include "common/text_scan.h"

#include "common/text.h"

#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline unsigned char byteAt(const char* p, size_t i)
{
    return static_cast<unsigned char>(p[i]);
}

#ifdef __SSE2__
inline unsigned lowestBit(unsigned mask)
{
    return static_cast<unsigned>(__builtin_ctz(mask));
}
#endif

} // namespace

NeedleSearch::NeedleSearch(std::string_view needle, CaseFolding folding)
    : m_lower(needle)
    , m_foldMask(needle.size(), '\0')
{
    for (size_t i = 0; i < needle.size(); ++i) {
        const auto c = static_cast<unsigned char>(needle[i]);
        if (folding == CaseFolding::SingleByteLetters && c >= 0x80) {
            ++i;   // the second byte of a two-byte character compares exactly
            continue;
        }
        if (folding != CaseFolding::None && isAsciiLetter(c)) {
            m_lower[i] = static_cast<char>(c | 0x20);
            m_foldMask[i] = 0x20;
        }
    }
    m_anchor1 = needle.empty() ? 0 : needle.size() - 1;
}

bool NeedleSearch::matchesAt(const char* at) const
{
    const size_t m = m_lower.size();
    for (size_t i = 0; i < m; ++i) {
        if ((at[i] | m_foldMask[i]) != m_lower[i])
            return false;
    }
    return true;
}

size_t NeedleSearch::findBytes(std::string_view text, size_t from, size_t to) const
{
    const size_t m = m_lower.size();
    if (to > text.size())
        to = text.size();
    if (m == 0 || from > to || to - from < m)
        return npos;
    const size_t last = to - m;   // the last place where the needle fits
    const char* data = text.data();
    size_t i = from;
#ifdef __SSE2__
    const __m128i fold0 = _mm_set1_epi8(m_foldMask[m_anchor0]);
    const __m128i want0 = _mm_set1_epi8(m_lower[m_anchor0]);
    const __m128i fold1 = _mm_set1_epi8(m_foldMask[m_anchor1]);
    const __m128i want1 = _mm_set1_epi8(m_lower[m_anchor1]);
    // Sixteen places at a time: both anchor bytes must match.
    while (i <= last && last - i >= 15) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m_anchor0));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m_anchor1));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(b0, fold0), want0),
                                          _mm_cmpeq_epi8(_mm_or_si128(b1, fold1), want1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
            const size_t at = i + lowestBit(mask);
            if (matchesAt(data + at))
                return at;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    for (; i <= last; ++i) {
        if (matchesAt(data + i))
            return i;
    }
    return npos;
}

CharacterStarts::CharacterStarts(std::string_view text, size_t knownStart)
    : m_text(text)
    , m_known(knownStart)
{
}

bool CharacterStarts::isStart(size_t pos)
{
    if (pos <= m_known)
        return pos == m_known;
    // Count the bytes of 0x80 and above right before pos, back to the known
    // start or to a byte below 0x80 (after which a character starts); they
    // pair up from there.
    const char* data = m_text.data();
    size_t run = pos;
    while (run > m_known && byteAt(data, run - 1) >= 0x80)
        --run;
    const bool start = ((pos - run) & 1) == 0;
    // Not a start: pos - 1 began a two-byte character, so pos + 1 starts one.
    m_known = start ? pos : pos + 1;
    return start;
}

size_t findAtCharacterStart(std::string_view text, const NeedleSearch& needle, size_t from, size_t to,
                            CharacterStarts& starts)
{
    size_t pos = from;
    while (true) {
        const size_t hit = needle.findBytes(text, pos, to);
        if (hit == npos || starts.isStart(hit))
            return hit;
        pos = hit + 1;
    }
}

size_t findHighByte(std::string_view text, size_t from)
{
    const size_t n = text.size();
    const char* data = text.data();
    size_t i = from;
#ifdef __SSE2__
    while (i + 64 <= n) {
        const auto* p = reinterpret_cast<const __m128i*>(data + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(any) != 0)
            break;
        i += 64;
    }
    while (i + 16 <= n) {
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i))));
        if (mask != 0)
            return i + lowestBit(mask);
        i += 16;
    }
#else
    while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
#endif
    for (; i < n; ++i) {
        if (byteAt(data, i) >= 0x80)
            return i;
    }
    return npos;
}

bool containsAnyText(std::string_view text, const std::vector<std::string>& needles)
{
    bool allHigh = true;
    std::array<bool, 256> firstBytes{};
    for (const auto& needle : needles) {
        if (needle.empty() || static_cast<unsigned char>(needle[0]) < 0x80) {
            allHigh = false;
            break;
        }
        firstBytes[static_cast<unsigned char>(needle[0])] = true;
    }
    if (!allHigh) {
        for (const auto& needle : needles) {
            if (findText(text, needle) > 0)
                return true;
        }
        return false;
    }

    // Every needle begins with a byte of 0x80 or above, so it can only stand
    // where such a byte starts a character. ASCII runs are skipped whole: the
    // first high byte after a character start is itself a character start.
    const size_t n = text.size();
    const char* data = text.data();
    size_t pos = 0;
    while (pos < n) {
        const size_t lead = findHighByte(text, pos);
        if (lead == npos || lead + 1 >= n)
            break;   // a lead byte in the last position ends the walk
        if (firstBytes[byteAt(data, lead)]) {
            for (const auto& needle : needles) {
                if (needle.size() <= n - lead && std::memcmp(data + lead, needle.data(), needle.size()) == 0)
                    return true;
            }
        }
        pos = lead + 2;
    }
    return false;
}

} // namespace korvane
