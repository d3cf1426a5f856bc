/*
 * Runs a pattern over a GBK subject. If LiteralSequence can parse the pattern, it does the
 * matching; otherwise PCRE2's 16-bit library runs it over the subject widened to one unit per
 * character, and unit indices map back to byte offsets. Either path produces a RegexMatches held
 * in a shared_ptr. The query methods index its spans into the helper's own copy of the subject.
 * replace walks the matches in order and expands $ escapes for each one.
 */
#include "common/regex_helper.h"

#include "common/gbk_character.h"
#include "common/literal_sequence.h"
#include "common/text.h"

// This must be defined before pcre2.h is included so that the 16-bit functions are selected, to
// match the char16_t units made by widen.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace korvane {

namespace {

constexpr size_t npos = std::string_view::npos;

// GBK widened to one 16-bit unit per character (common/gbk_character.h): a
// two-byte character becomes (first << 8) | second (always 0x8140 or above,
// so never equal to a character of one byte, and never folded by ignore
// case), a character of one byte stays itself. PCRE2's 16-bit library in
// non-UTF mode then sees exactly one unit per character.
struct WideText {
    std::u16string units;
    std::vector<uint32_t> offsets;   // byte offset of each unit, then the size
};

// With withOffsets, offsets[k] gives the byte where unit k begins, plus one final entry equal to
// the size. For the bytes "a", a two-byte character, then "b", the offsets are 0, 1, 3, 4. The
// pattern needs no offsets.
WideText widen(std::string_view text, bool withOffsets)
{
    WideText wide;
    wide.units.reserve(text.size());
    if (withOffsets)
        wide.offsets.reserve(text.size() + 1);
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (withOffsets)
            wide.offsets.push_back(static_cast<uint32_t>(i));
        if (gbkCharacterLength(text, i) == 2) {
            wide.units.push_back(static_cast<char16_t>((c << 8) | static_cast<unsigned char>(text[i + 1])));
            i += 2;
        } else {
            wide.units.push_back(static_cast<char16_t>(c));
            i += 1;
        }
    }
    if (withOffsets)
        wide.offsets.push_back(static_cast<uint32_t>(n));
    return wide;
}

// Every PCRE2 object is owned by a unique_ptr with one of these deleters, so each early return
// frees whatever has been created so far.
struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// Runs the pattern with PCRE2 (JIT where available). Nothing on failure.
std::shared_ptr<RegexMatches> runPcre2(std::string_view pattern, std::string_view subject, bool ignoreCase,
                                       bool multiline, bool global)
{
    // Byte offsets are stored as uint32_t, so subjects too large for that are refused.
    if (subject.size() >= std::numeric_limits<uint32_t>::max())
        return nullptr;
    const std::u16string widePattern = widen(pattern, false).units;
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compileContext(pcre2_compile_context_create(nullptr));
    if (!compileContext)
        return nullptr;
    // With LF as the only newline, "." excludes just the line feed, and multiline "^" and "$" work
    // at LF only.
    pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_LF);
    uint32_t options = 0;
    if (ignoreCase)
        options |= PCRE2_CASELESS;
    // Without multiline, "$" matches only at the very end, as in the
    // callers' dialect.
    options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(widePattern.data()), widePattern.size(), options, &errorCode,
                      &errorOffset, compileContext.get()));
    if (!code)
        return nullptr;
    // The result is ignored; when JIT compilation fails, pcre2_match uses the interpreter.
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);   // the interpreter runs where JIT is missing

    // Each match records captures + 1 spans: the whole match first, then the groups.
    uint32_t captures = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> matchContext(pcre2_match_context_create(nullptr));
    if (!matchData || !matchContext)
        return nullptr;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack;

    const WideText wide = widen(subject, true);
    const auto* units = reinterpret_cast<PCRE2_SPTR>(wide.units.data());
    const size_t length = wide.units.size();
    auto result = std::make_shared<RegexMatches>();
    result->groupCount = static_cast<int>(captures);

    size_t start = 0;
    // The test uses <= rather than <, so an empty match at the very end can still be found.
    while (start <= length) {
        const int rc = pcre2_match(code.get(), units, length, start, 0, matchData.get(), matchContext.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        // On the first stack-limit error, a larger JIT stack is attached and the same start is
        // tried again. A second stack-limit error falls through to rc < 0 and the whole run fails.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !jitStack) {
            // Long lines can need more than the default JIT stack.
            jitStack.reset(pcre2_jit_stack_create(64 * 1024, 256 * 1024 * 1024, nullptr));
            if (!jitStack)
                return nullptr;
            pcre2_jit_stack_assign(matchContext.get(), nullptr, jitStack.get());
            continue;
        }
        if (rc < 0)
            return nullptr;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
        for (uint32_t g = 0; g <= captures; ++g) {
            const PCRE2_SIZE begin = ovector[2 * g];
            const PCRE2_SIZE end = ovector[2 * g + 1];
            if (begin == PCRE2_UNSET || end < begin)
                result->spans.push_back({});
            else
                result->spans.push_back({wide.offsets[begin], wide.offsets[end]});
        }
        if (!global)
            break;
        // The next search goes on where this match ended; after an empty
        // match, one character further.
        const PCRE2_SIZE matchBegin = ovector[0];
        const PCRE2_SIZE matchEnd = ovector[1];
        // Unit indices count characters, so after an empty match at unit 5 the next search starts
        // at 6 without splitting a two-byte character, and the loop cannot repeat the same empty
        // match.
        start = matchEnd > matchBegin ? matchEnd : matchBegin + 1;
    }
    return result;
}

// Appends the replacement for match m, expanding $&, $1..$99, $`, $' and $$.
void appendReplacement(std::string& out, std::string_view replacement, const RegexMatches& matches, size_t m,
                       std::string_view subject)
{
    const auto spanText = [&](const RegexSpan& span) {
        return span.begin == npos ? std::string_view() : subject.substr(span.begin, span.end - span.begin);
    };
    const RegexSpan& whole = matches.span(m, 0);
    const size_t n = replacement.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(replacement[i]);
        // A two-byte character is copied whole, so a second byte that equals '$' is never taken as
        // an escape.
        if (gbkCharacterLength(replacement, i) == 2) {
            out.append(replacement.substr(i, 2));
            i += 2;
            continue;
        }
        // A '$' that ends the replacement is copied literally.
        if (c != '$' || i + 1 >= n) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const char next = replacement[i + 1];
        if (next == '$') {
            out.push_back('$');
            i += 2;
        } else if (next == '&') {
            out.append(spanText(whole));
            i += 2;
        } else if (next == '`') {
            out.append(subject.substr(0, whole.begin));
            i += 2;
        } else if (next == '\'') {
            out.append(subject.substr(whole.end));
            i += 2;
        } else if (next >= '0' && next <= '9') {
            size_t group = static_cast<size_t>(next - '0');
            size_t used = 2;
            // Two digits are used only when they name an existing group. With 3 groups, "$12"
            // becomes group 1 followed by a literal "2".
            if (i + 2 < n && replacement[i + 2] >= '0' && replacement[i + 2] <= '9') {
                const size_t two = group * 10 + static_cast<size_t>(replacement[i + 2] - '0');
                if (two >= 1 && two <= static_cast<size_t>(matches.groupCount)) {
                    group = two;
                    used = 3;
                }
            }
            if (group >= 1 && group <= static_cast<size_t>(matches.groupCount)) {
                out.append(spanText(matches.span(m, group)));
                i += used;
            } else {
                out.push_back('$');
                ++i;
            }
        } else {
            out.push_back('$');
            ++i;
        }
    }
}

} // namespace

RegexHelper::RegexHelper() = default;
RegexHelper::~RegexHelper() = default;
RegexHelper::RegexHelper(const RegexHelper& other) = default;
RegexHelper& RegexHelper::operator=(const RegexHelper& other) = default;
RegexHelper::RegexHelper(RegexHelper&& other) noexcept = default;
RegexHelper& RegexHelper::operator=(RegexHelper&& other) noexcept = default;

bool RegexHelper::execute(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiline,
                          bool global, bool quoteEscape)
{
    static const std::string quoteMarker = gbk("#引号");
    // Old results are dropped first, so a failed run leaves no stale matches behind.
    m_matches.reset();
    m_ran = true;
    m_pattern = quoteEscape ? replaceAll(pattern, quoteMarker, "\"") : std::string(pattern);
    // The subject is copied so that the byte spans stay valid after the caller's text is gone.
    m_subject.assign(subject);

    const bool ignoreCase = !caseSensitive;
    // The literal path takes no multiline flag and produces a result every time; only the PCRE2
    // path can return null.
    if (const auto sequence = LiteralSequence::parse(m_pattern, ignoreCase))
        m_matches = std::make_shared<const RegexMatches>(sequence->findAll(m_subject, global));
    else
        m_matches = runPcre2(m_pattern, m_subject, ignoreCase, multiline, global);
    return m_matches != nullptr;
}

std::string RegexHelper::pattern() const
{
    return m_ran ? m_pattern : std::string();
}

std::string RegexHelper::replace(std::string_view replacement) const
{
    if (!m_matches)
        return {};
    std::string out;
    out.reserve(m_subject.size());
    // done marks the end of the last replaced match. Matches are ordered and never overlap, so the
    // text from done up to the next match's begin is copied unchanged.
    size_t done = 0;
    for (size_t m = 0; m < m_matches->count(); ++m) {
        const RegexSpan& whole = m_matches->span(m, 0);
        out.append(m_subject, done, whole.begin - done);
        appendReplacement(out, replacement, *m_matches, m, m_subject);
        done = whole.end;
    }
    out.append(m_subject, done);
    return out;
}

int RegexHelper::matchCount() const
{
    return m_matches ? static_cast<int>(m_matches->count()) : 0;
}

std::string RegexHelper::matchText(int index, int* position) const
{
    return spanText(index, 0, position);
}

std::string RegexHelper::subMatchText(int index, int group, int* position) const
{
    // Group 0 cannot be reached through this method; it is the whole match, which matchText
    // returns.
    if (group < 1) {
        if (position)
            *position = 0;
        return {};
    }
    return spanText(index, group, position);
}

std::string RegexHelper::spanText(int index, int group, int* position) const
{
    if (position)
        *position = 0;
    // index counts from 1 and group 0 stands for the whole match. Any value out of range yields
    // empty text with position 0.
    if (!m_matches || index < 1 || index > matchCount() || group < 0 || group > m_matches->groupCount)
        return {};
    const auto m = static_cast<size_t>(index - 1);
    const RegexSpan& span = m_matches->span(m, static_cast<size_t>(group));
    // A group that took no part reports the match's own begin as its position.
    if (span.begin == npos) {
        if (position)
            *position = static_cast<int>(m_matches->span(m, 0).begin);
        return {};
    }
    if (position)
        *position = static_cast<int>(span.begin);
    return m_subject.substr(span.begin, span.end - span.begin);
}

int RegexHelper::subMatchCount() const
{
    // Every match stores the same number of groups, so the first match's count holds for all of
    // them.
    return matchCount() > 0 ? m_matches->groupCount : 0;
}

} // namespace korvane
