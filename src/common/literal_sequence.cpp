#include "common/literal_sequence.h"

#include <cstring>
#include <string>

namespace korvane {

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr bool isAsciiPunctuation(unsigned char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`')
           || (c >= '{' && c <= '~');
}

constexpr bool isMetaCharacter(unsigned char c)
{
    switch (c) {
    case '^': case '$': case '|': case '?': case '*': case '+': case '.':
    case '(': case ')': case '[': case ']': case '{': case '}': case '\\':
        return true;
    default:
        return false;
    }
}

// Offset of the first line feed at or after from that is a character of its
// own (not the second byte of a two-byte character), or the text's size.
size_t lineEndFrom(std::string_view text, size_t from, CharacterStarts& starts)
{
    const size_t n = text.size();
    while (from < n) {
        const void* hit = std::memchr(text.data() + from, '\n', n - from);
        if (hit == nullptr)
            break;
        const auto at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        if (starts.isStart(at))
            return at;
        from = at + 1;
    }
    return n;
}

} // namespace

std::optional<LiteralSequence> LiteralSequence::parse(std::string_view pattern, bool ignoreCase)
{
    constexpr std::string_view kGap = ".*?";
    constexpr std::string_view kGroupGap = "(.*?)";
    std::vector<std::string> literals;
    std::vector<bool> captures;
    std::string current;
    const size_t n = pattern.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        const std::string_view rest = pattern.substr(i);
        if (c >= 0x80) {
            if (i + 1 >= n)
                return std::nullopt;   // a lone lead byte is a character of its own
            current.append(pattern.substr(i, 2));
            i += 2;
        } else if (c == '\\') {
            if (i + 1 >= n || !isAsciiPunctuation(static_cast<unsigned char>(pattern[i + 1])))
                return std::nullopt;
            current.push_back(pattern[i + 1]);
            i += 2;
        } else if (rest.starts_with(kGap) || rest.starts_with(kGroupGap)) {
            if (current.empty())
                return std::nullopt;   // a gap must follow a literal
            const bool group = rest.starts_with(kGroupGap);
            literals.push_back(std::move(current));
            current.clear();
            captures.push_back(group);
            i += group ? kGroupGap.size() : kGap.size();
        } else if (isMetaCharacter(c)) {
            return std::nullopt;
        } else {
            current.push_back(static_cast<char>(c));
            ++i;
        }
    }
    if (current.empty())
        return std::nullopt;   // the pattern must end with a literal
    literals.push_back(std::move(current));

    LiteralSequence sequence;
    for (const auto& literal : literals) {
        // A line feed inside a literal (also as a second byte) would need the
        // matcher to look across lines.
        if (literal.find('\n') != std::string::npos)
            return std::nullopt;
        sequence.m_literals.emplace_back(literal, ignoreCase ? CaseFolding::SingleByteLetters : CaseFolding::None);
    }
    sequence.m_captures = std::move(captures);
    return sequence;
}

int LiteralSequence::groupCount() const
{
    int count = 0;
    for (const bool group : m_captures)
        count += group ? 1 : 0;
    return count;
}

RegexMatches LiteralSequence::findAll(std::string_view subject, bool global) const
{
    RegexMatches result;
    result.groupCount = groupCount();
    const size_t n = subject.size();
    const size_t gaps = m_captures.size();
    CharacterStarts starts(subject, 0);       // for the literals
    CharacterStarts lineStarts(subject, 0);   // for the line feeds
    size_t lineEnd = 0;
    bool lineKnown = false;
    std::vector<RegexSpan> gapSpans(gaps);

    size_t pos = 0;
    while (pos < n) {
        const size_t first = findAtCharacterStart(subject, m_literals[0], pos, n, starts);
        if (first == npos)
            break;
        if (!lineKnown || lineEnd < first) {
            lineEnd = lineEndFrom(subject, first, lineStarts);
            lineKnown = true;
        }
        size_t end = first + m_literals[0].size();
        bool complete = true;
        for (size_t g = 0; g < gaps; ++g) {
            starts.markStart(end);
            const size_t at = findAtCharacterStart(subject, m_literals[g + 1], end, lineEnd, starts);
            if (at == npos) {
                complete = false;
                break;
            }
            gapSpans[g] = {end, at};
            end = at + m_literals[g + 1].size();
        }
        if (!complete) {
            // Every later start on this line finds each literal no earlier, so
            // it misses the same one: go on after the line feed.
            if (lineEnd >= n)
                break;
            pos = lineEnd + 1;
            starts.markStart(pos);
            continue;
        }
        result.spans.push_back({first, end});
        for (size_t g = 0; g < gaps; ++g) {
            if (m_captures[g])
                result.spans.push_back(gapSpans[g]);
        }
        if (!global)
            break;
        pos = end;
        starts.markStart(pos);
    }
    return result;
}

} // namespace korvane
