#include "common/text_scan.h"

#include "common/byte_screen.h"
#include "common/gbk_character.h"
#include "common/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

} // namespace

NeedleSearch::NeedleSearch(std::string_view needle, CaseFolding folding)
    : m_lower(needle)
    , m_foldMask(needle.size(), '\0')
{
    for (size_t i = 0; i < needle.size(); ++i) {
        const auto c = static_cast<unsigned char>(needle[i]);
        if (folding == CaseFolding::SingleByteLetters && gbkCharacterLength(needle, i) == 2) {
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
    size_t i = 0;
    for (; i + 8 <= m; i += 8) {
        uint64_t text;
        uint64_t fold;
        uint64_t want;
        std::memcpy(&text, at + i, 8);
        std::memcpy(&fold, m_foldMask.data() + i, 8);
        std::memcpy(&want, m_lower.data() + i, 8);
        if ((text | fold) != want)
            return false;
    }
    for (; i < m; ++i) {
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
    screen::PairScreen pair;
    pair.offset0 = m_anchor0;
    pair.offset1 = m_anchor1;
    pair.fold0 = static_cast<unsigned char>(m_foldMask[m_anchor0]);
    pair.want0 = static_cast<unsigned char>(m_lower[m_anchor0]);
    pair.fold1 = static_cast<unsigned char>(m_foldMask[m_anchor1]);
    pair.want1 = static_cast<unsigned char>(m_lower[m_anchor1]);
    for (size_t p = from; p <= last; ++p) {
        p = screen::findPair(text.data(), p, last, pair);
        if (p == npos || matchesAt(text.data() + p))
            return p;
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
    // Count the bytes of 0x81 to 0xFE right before pos, back to the known
    // start or to a byte that ends a character: each of them can be a lead
    // byte and a second byte, so they pair up from there. When one is left
    // over, it takes the byte at pos with it if that byte can follow it.
    const char* data = m_text.data();
    size_t run = pos;
    while (run > m_known && isGbkLeadByte(byteAt(data, run - 1)))
        --run;
    const bool start = ((pos - run) & 1) == 0 || pos >= m_text.size() || !isGbkTrailByte(byteAt(data, pos));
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

bool containsAnyText(std::string_view text, const std::vector<std::string>& needles)
{
    // The screen looks at the first two bytes of each needle. It serves
    // needles that begin with a two-byte character, rare in markup, with at
    // most four openings.
    screen::OpeningScreen openings;
    bool screened = true;
    for (const auto& needle : needles) {
        if (needle.size() < 2 || gbkCharacterLength(needle, 0) != 2) {
            screened = false;
            break;
        }
        const unsigned char first = byteAt(needle.data(), 0);
        const unsigned char second = byteAt(needle.data(), 1);
        bool known = false;
        for (unsigned k = 0; k < openings.count; ++k)
            known = known || (openings.first[k] == first && openings.second[k] == second);
        if (known)
            continue;
        if (openings.count == 4) {
            screened = false;
            break;
        }
        openings.first[openings.count] = first;
        openings.second[openings.count] = second;
        ++openings.count;
    }
    if (!screened) {
        return std::any_of(needles.begin(), needles.end(),
                           [&](const std::string& needle) { return findText(text, needle) > 0; });
    }
    const size_t n = text.size();
    if (openings.count == 0 || n < 2)
        return false;

    CharacterStarts starts(text, 0);
    for (size_t p = 0; p <= n - 2; ++p) {
        p = screen::findOpening(text.data(), p, n - 2, openings);
        if (p == npos)
            break;
        if (!starts.isStart(p))
            continue;
        for (const auto& needle : needles) {
            if (needle.size() <= n - p && std::memcmp(text.data() + p, needle.data(), needle.size()) == 0)
                return true;
        }
    }
    return false;
}

} // namespace korvane
