#include "common/literal_sequence.h"

#include "common/gbk_character.h"

#include <algorithm>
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
            const size_t length = gbkCharacterLength(pattern, i);
            // A lead byte that stands alone here could be the first byte of a
            // pair in the subject, where the literal would end inside it.
            if (length == 1 && isGbkLeadByte(c))
                return std::nullopt;
            current.append(pattern.substr(i, length));
            i += length;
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
        // A line feed inside a literal would need the matcher to look across
        // lines.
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
    Scanner scanner(*this, subject);
    while (scanner.next()) {
        for (int g = 0; g <= result.groupCount; ++g)
            result.spans.push_back(scanner.span(static_cast<size_t>(g)));
        if (!global)
            break;
    }
    return result;
}

LiteralSequence::Scanner::Scanner(const LiteralSequence& sequence, std::string_view subject, size_t lineWindow)
    : m_sequence(sequence)
    , m_subject(subject)
    , m_lineWindow(std::max<size_t>(lineWindow, 1))
    , m_starts(subject, 0)
    , m_gaps(sequence.m_captures.size())
    , m_spans(static_cast<size_t>(sequence.groupCount()) + 1)
{
}

void LiteralSequence::Scanner::reset(std::string_view subject)
{
    m_subject = subject;
    m_starts = CharacterStarts(subject, 0);
    m_pos = 0;
    m_clearTo = 0;
    m_lineEnd = npos;
}

void LiteralSequence::Scanner::startLine(size_t first)
{
    const bool sameLine = m_lineEnd != npos ? first <= m_lineEnd : first < m_clearTo;
    if (!sameLine) {
        m_lineEnd = npos;
        m_clearTo = first;
    }
}

bool LiteralSequence::Scanner::extendLine()
{
    if (m_lineEnd != npos)
        return false;
    const size_t n = m_subject.size();
    // A long line is read a part at a time, just ahead of the searches, so
    // that the searches find its bytes still in the fastest cache.
    const size_t to = m_clearTo + std::min(n - m_clearTo, m_lineWindow);
    // A line feed is never the second byte of a character: the first one
    // found ends the line.
    if (const void* hit = std::memchr(m_subject.data() + m_clearTo, '\n', to - m_clearTo)) {
        m_lineEnd = static_cast<size_t>(static_cast<const char*>(hit) - m_subject.data());
        return true;
    }
    m_clearTo = to;
    if (to == n)
        m_lineEnd = n;
    return true;
}

size_t LiteralSequence::Scanner::findOnLine(const NeedleSearch& literal, size_t from)
{
    while (true) {
        const size_t bound = m_lineEnd != npos ? m_lineEnd : m_clearTo;
        const size_t at = findAtCharacterStart(m_subject, literal, from, bound, m_starts);
        if (at != npos || !extendLine())
            return at;
        // Every place up to bound - size has been looked at.
        if (bound >= literal.size())
            from = std::max(from, bound - literal.size() + 1);
    }
}

bool LiteralSequence::Scanner::next()
{
    const auto& literals = m_sequence.m_literals;
    const auto& captures = m_sequence.m_captures;
    const size_t n = m_subject.size();
    while (m_pos < n) {
        const size_t first = findAtCharacterStart(m_subject, literals[0], m_pos, n, m_starts);
        if (first == npos)
            break;
        startLine(first);
        size_t end = first + literals[0].size();
        bool complete = true;
        for (size_t g = 0; g < m_gaps.size(); ++g) {
            m_starts.markStart(end);
            const size_t at = findOnLine(literals[g + 1], end);
            if (at == npos) {
                complete = false;
                break;
            }
            m_gaps[g] = {end, at};
            end = at + literals[g + 1].size();
        }
        if (!complete) {
            // Every later start on this line finds each literal no earlier, so
            // it misses the same one: go on after the line feed.
            if (m_lineEnd >= n)
                break;
            m_pos = m_lineEnd + 1;
            m_starts.markStart(m_pos);
            continue;
        }
        m_spans[0] = {first, end};
        size_t group = 1;
        for (size_t g = 0; g < m_gaps.size(); ++g) {
            if (captures[g])
                m_spans[group++] = m_gaps[g];
        }
        m_pos = end;
        m_starts.markStart(m_pos);
        return true;
    }
    m_pos = n;
    return false;
}

} // namespace korvane
