/*
 * Tests RegexHelper, which runs a pattern over a byte string in which lead bytes start two-byte
 * characters. It stores every match with its byte offset and groups, and serves them through
 * 1-based match indices until the next execute replaces them. Most behaviours run on both engines
 * through the parameterised fixture: the literal-sequence matcher where the pattern allows it, and
 * PCRE2 when an empty group hides that shape. The other tests cover failed runs, reads outside the
 * result, the general pattern dialect, replacement templates, deep backtracking on long lines and
 * random input.
 */
#include "common/regex_helper.h"
#include "common/text.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Each behaviour runs twice: with the pattern as written, which uses the
// literal-sequence matcher where the pattern has that shape, and behind an
// empty "(?:)" that hides the shape, so that PCRE2 runs.
class RegexBothEngines : public ::testing::TestWithParam<bool>
{
protected:
    // The prefix is an empty non-capturing group, so group numbers and matches stay the same; a
    // pattern() text a test expects must be wrapped with P as well.
    std::string P(const std::string& pattern) const { return GetParam() ? "(?:)" + pattern : pattern; }
};

INSTANTIATE_TEST_SUITE_P(Engines, RegexBothEngines, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pcre2" : "AsWritten"; });

// Each row gives the pattern and subject, whether case matters, whether every match or only the
// first is collected, and the expected matches in order.
struct MatchCase {
    const char* name;
    std::string pattern;
    std::string subject;
    bool caseSensitive;
    bool global;
    // Expected matches: text, byte offset, group 1 (when the pattern has one).
    struct Match {
        std::string text;
        int position;
        std::string group1;
    };
    std::vector<Match> matches;
};

} // namespace

TEST_P(RegexBothEngines, MatchesGroupsAndPositions)
{
    // In "xyzyzxyz" the lazy group yields "xyz" at 0 and at 5, and the "yz" in between has no x.
    // In the lead-byte rows the byte before 'a' forms one character with it, so the first "a-b" is
    // never seen and the match is at 5; likewise the first '|' is taken as a second byte, so "| |"
    // is found at 3.
    const std::vector<MatchCase> cases = {
        {"lazy group, all matches", "x(.*?)z", "xyzyzxyz", false, true, {{"xyz", 0, "y"}, {"xyz", 5, "y"}}},
        {"lazy group, first match only", "x(.*?)z", "xyzyzxyz", false, false, {{"xyz", 0, "y"}}},
        {"nothing matches", "x(.*?)q", "xyzyzxyz", false, true, {}},
        {"empty subject", "x(.*?)z", "", false, true, {}},
        {"lower-case pattern, upper-case text", "ab(.*?)c", "xABxC", false, true, {{"ABxC", 1, "x"}}},
        {"case-sensitive", "ab(.*?)c", "xABxC abyc", true, true, {{"abyc", 6, "y"}}},
        {"dot stops at a line feed", "a(.*?)b", "a\nb a-b", false, true, {{"a-b", 4, "-"}}},
        {"carriage return is a character", "a(.*?)b", "a\rb", false, true, {{"a\rb", 0, "\r"}}},
        {"two-byte characters in the group", "<(.*?)>", G("x<你好>"), false, true,
         {{G("<你好>"), 1, G("你好")}}},
        {"offsets count bytes", G("价") + "(.*?)z", G("中价") + "az", false, true, {{G("价") + "az", 2, "a"}}},
        {"second byte 'a' is no letter", "a(.*?)b", "\xB0" "a-b a-b", false, true, {{"a-b", 5, "-"}}},
        {"second byte '|' is no delimiter", "\\|(.*?)\\|", "\x81|x| |y|", false, true, {{"| |", 3, " "}}},
        {"a lead byte before '<' stands alone", "<(.*?)>", "\xB0<x> <y>", false, true,
         {{"<x>", 1, "x"}, {"<y>", 5, "y"}}},
        {"second bytes compare exactly", "\xB0" "a(.*?)z", "\xB0" "Az \xB0" "az", false, true,
         {{"\xB0" "az", 4, ""}}},
        {"a line feed is never a second byte", "a(.*?)b", "a\xB0\nb a\xB0-b", false, true,
         {{"a\xB0-b", 5, "\xB0-"}}},
        {"escaped punctuation", "a\\.(.*?)\\)", "a.x) a..)", false, true, {{"a.x)", 0, "x"}, {"a..)", 5, "."}}},
    };
    for (const auto& c : cases) {
        RegexHelper regex;
        // The fourth argument turns multiline on for every row; case sensitivity and global come
        // from the row.
        ASSERT_TRUE(regex.execute(P(c.pattern), c.subject, c.caseSensitive, true, c.global)) << c.name;
        ASSERT_EQ(regex.matchCount(), static_cast<int>(c.matches.size())) << c.name;
        for (size_t i = 0; i < c.matches.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            int position = -1;
            EXPECT_EQ(regex.matchText(index, &position), c.matches[i].text) << c.name;
            EXPECT_EQ(position, c.matches[i].position) << c.name;
            EXPECT_EQ(regex.subMatchText(index, 1), c.matches[i].group1) << c.name;
        }
        // subMatchCount is 0 when nothing matched, even though every pattern here has a group, and
        // 1 otherwise; a match index one past the last yields the empty text.
        EXPECT_EQ(regex.subMatchCount(), c.matches.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(regex.subMatchText(1 + static_cast<int>(c.matches.size()), 1), "") << c.name;
    }
}

TEST_P(RegexBothEngines, SecondRunReplacesTheFirst)
{
    RegexHelper regex;
    ASSERT_TRUE(regex.execute(P("a(.*?)b"), "a1b a2b a3b"));
    EXPECT_EQ(regex.matchCount(), 3);
    ASSERT_TRUE(regex.execute(P("c(.*?)d"), "c9d"));
    // The second execute drops all three earlier matches, so index 2 now reads as empty.
    EXPECT_EQ(regex.matchCount(), 1);
    EXPECT_EQ(regex.subMatchText(1, 1), "9");
    EXPECT_EQ(regex.matchText(2), "");
}

TEST_P(RegexBothEngines, QuoteEscape)
{
    const std::string pattern = P(G("v=#引号(.*?)#引号"));
    const std::string subject = "v=\"1\" v=\"2\"";
    RegexHelper regex;
    // The sixth argument turns each marker in the pattern into a double quote before matching, and
    // pattern() then returns the rewritten text.
    ASSERT_TRUE(regex.execute(pattern, subject, false, true, true, true));
    ASSERT_EQ(regex.matchCount(), 2);
    EXPECT_EQ(regex.subMatchText(2, 1), "2");
    EXPECT_EQ(regex.pattern(), P("v=\"(.*?)\""));
    // Without the flag the marker's own characters are looked for.
    ASSERT_TRUE(regex.execute(pattern, subject));
    EXPECT_EQ(regex.matchCount(), 0);
    ASSERT_TRUE(regex.execute(pattern, G("v=#引号7#引号")));
    EXPECT_EQ(regex.subMatchText(1, 1), "7");
}

TEST_P(RegexBothEngines, CopySharesTheResultAndOutlivesTheOriginal)
{
    auto original = std::make_unique<RegexHelper>();
    ASSERT_TRUE(original->execute(P("k(.*?);"), "k1; k22;"));
    // Both the copy constructor and assignment are used before the original is destroyed, so the
    // results must not depend on it.
    const RegexHelper copy(*original);
    RegexHelper assigned;
    assigned = *original;
    original.reset();
    for (const RegexHelper* r : std::vector<const RegexHelper*>{&copy, &assigned}) {
        EXPECT_EQ(r->matchCount(), 2);
        int position = -1;
        // In "k1; k22;" the second match starts at 4 and its group at 5.
        EXPECT_EQ(r->subMatchText(2, 1, &position), "22");
        EXPECT_EQ(position, 5);
        // replace swaps each whole match for its group in angle brackets and keeps the space
        // between matches.
        EXPECT_EQ(r->replace("<$1>"), "<1> <22>");
        EXPECT_EQ(r->pattern(), P("k(.*?);"));
    }
    // A later run of the copy leaves the other copy alone.
    RegexHelper second(copy);
    ASSERT_TRUE(second.execute(P("z(.*?)z"), "zz"));
    EXPECT_EQ(copy.matchCount(), 2);
}

TEST(RegexHelper, InvalidPatternLeavesEveryReaderEmpty)
{
    RegexHelper regex;
    ASSERT_TRUE(regex.execute("a(.*?)b", "a1b"));
    // The failed run also clears the earlier result: every reader returns empty, and positions
    // come back as 0.
    EXPECT_FALSE(regex.execute("(abc", "abc (abc"));
    EXPECT_EQ(regex.matchCount(), 0);
    int position = -1;
    EXPECT_EQ(regex.matchText(1, &position), "");
    EXPECT_EQ(position, 0);
    EXPECT_EQ(regex.subMatchText(1, 1), "");
    EXPECT_EQ(regex.subMatchCount(), 0);
    EXPECT_EQ(regex.replace("x"), "");
    // The pattern was set before the run failed.
    EXPECT_EQ(regex.pattern(), "(abc");
}

TEST(RegexHelper, BeforeAnyRun)
{
    const RegexHelper regex;
    EXPECT_EQ(regex.pattern(), "");
    EXPECT_EQ(regex.replace("x"), "");
    EXPECT_EQ(regex.matchCount(), 0);
    EXPECT_EQ(regex.subMatchCount(), 0);
    EXPECT_EQ(regex.matchText(1), "");
}

TEST(RegexHelper, IndicesOutsideTheResult)
{
    RegexHelper regex;
    ASSERT_TRUE(regex.execute("(a)(b)?c", "xac"));
    int position = -1;
    // "(a)(b)?c" on "xac" gives one match, "ac" at 1. Match 0, match 2, match -1, group 0 and
    // group 3 all fall outside it and give the empty text with position 0.
    for (const auto& [match, group] : std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {1, 0}, {1, 3}, {-1, 1}}) {
        EXPECT_EQ(regex.subMatchText(match, group, &position), "") << match << "," << group;
        EXPECT_EQ(position, 0);
    }
    EXPECT_EQ(regex.matchText(0, &position), "");
    EXPECT_EQ(position, 0);
    // A group that took no part: empty text at the match's offset.
    EXPECT_EQ(regex.subMatchText(1, 2, &position), "");
    EXPECT_EQ(position, 1);
    // subMatchCount counts the pattern's groups, including the one that took no part.
    EXPECT_EQ(regex.subMatchCount(), 2);
}

TEST(RegexHelper, GeneralDialect)
{
    struct Case {
        const char* name;
        std::string pattern, subject;
        bool multiline;
        std::vector<std::string> matches;
    };
    // "x*" over a one-byte and a two-byte character gives three empty matches: before each
    // character and at the end, with none between the two bytes. Without multiline, $ matches only
    // at the very end, so "a$" fails on "a\n".
    const std::vector<Case> cases = {
        {"dot takes a whole character", "a.b", G("a中b a\nb"), true, {G("a中b")}},
        {"two dots do not fit one character", "a..b", G("a中b"), true, {}},
        {"class of two-byte characters", G("[中文]+"), G("x文中y"), true, {G("文中")}},
        {"no match ends inside a character", "x\xB0", "x\xB0\xA1", true, {}},
        {"ignore case folds ASCII only", "\xFF\x21|\xA6\x40", "\xFF\x41\xA6\x41", true, {}},
        {"a lone last byte is a character", "x\xB0", "x\xB0", true, {"x\xB0"}},
        {"empty matches advance one character", "x*", G("a中"), true, {"", "", ""}},
        {"line anchors with multiline", "^b$", "a\nb\nc", true, {"b"}},
        {"line anchors without multiline", "^b$", "a\nb\nc", false, {}},
        {"end anchor is the very end without multiline", "a$", "a\n", false, {}},
        {"greedy", "x(.*)z", "xyzyz", true, {"xyzyz"}},
        {"digits and alternation", "\\d+|ok", "a12 ok 3", true, {"12", "ok", "3"}},
        {"group positions", "(a)b(a)", "xaba", true, {"aba"}},
    };
    for (const auto& c : cases) {
        RegexHelper regex;
        // false leaves matching case-insensitive; multiline comes from the row.
        ASSERT_TRUE(regex.execute(c.pattern, c.subject, false, c.multiline)) << c.name;
        ASSERT_EQ(regex.matchCount(), static_cast<int>(c.matches.size())) << c.name;
        for (size_t i = 0; i < c.matches.size(); ++i)
            EXPECT_EQ(regex.matchText(static_cast<int>(i + 1)), c.matches[i]) << c.name;
    }
    // A group's position is where the group stands, not where its text
    // first occurs in the match.
    RegexHelper regex;
    ASSERT_TRUE(regex.execute("(a)b(a)", "xaba"));
    int position = -1;
    EXPECT_EQ(regex.subMatchText(1, 2, &position), "a");
    EXPECT_EQ(position, 3);
}

TEST(RegexHelper, Replace)
{
    struct Case {
        const char* name;
        std::string pattern, subject, replacement;
        bool global;
        std::string expected;
    };
    // $& is the whole match, $` the text before it, $' the text after it and $$ one dollar, so in
    // "a1b" the template gives "(a|b|$)" around nothing else. A group number beyond the pattern's
    // groups stays as literal text.
    const std::vector<Case> cases = {
        {"plain text, every match", "\\d", "a1b2", "x", true, "axbx"},
        {"first match only", "\\d", "a1b2", "x", false, "axb2"},
        {"default is the empty text", "\\d", "a1b2", "", true, "ab"},
        {"no match keeps the subject", "q", "a1b2", "x", true, "a1b2"},
        {"groups and the match", "(\\w)(\\d)", "a1 b2", "$2$1[$&]", true, "1a[a1] 2b[b2]"},
        {"before, after, dollar", "1", "a1b", "($`|$'|$$)", true, "a(a|b|$)b"},
        {"unknown group stays", "(a)", "a", "$7", true, "$7"},
        {"two-byte characters kept", "a", G("中") + "a" + G("文"), G("字"), true, G("中字文")},
    };
    for (const auto& c : cases) {
        RegexHelper regex;
        ASSERT_TRUE(regex.execute(c.pattern, c.subject, false, true, c.global)) << c.name;
        EXPECT_EQ(regex.replace(c.replacement), c.expected) << c.name;
    }
}

TEST(RegexHelper, LongLinesDoNotExhaustTheEngine)
{
    // Deep backtracking over a long line needs more than PCRE2's default
    // JIT stack.
    std::string subject;
    // The subject is 200000 alternating a and b bytes plus a final c, so the group repeats 200000
    // times and the one match spans the whole subject.
    for (int i = 0; i < 200000; ++i)
        subject += (i % 2) ? "b" : "a";
    subject += "c";
    RegexHelper regex;
    ASSERT_TRUE(regex.execute("(a|b)*c", subject));
    ASSERT_EQ(regex.matchCount(), 1);
    EXPECT_EQ(regex.matchText(1).size(), subject.size());

    // A lazy scan that fails on a long line.
    ASSERT_TRUE(regex.execute("(?:)a(.*?)q", "a" + std::string(500000, 'x')));
    EXPECT_EQ(regex.matchCount(), 0);
}

TEST(RegexHelper, RandomBytesNeverCrash)
{
    // A fixed seed makes every round's subject the same on each run.
    std::mt19937 rng(1107);
    const std::vector<std::string> patterns = {"a(.*?)b", "(?:)a(.*?)b", "\xB0(.*?)\xB1", "(.)\\1", "[\x80-\xFF]+"};
    for (int round = 0; round < 300; ++round) {
        // Subjects are 0 to 1999 random bytes, so zero bytes and lone lead bytes can occur.
        std::string subject(rng() % 2000, '\0');
        for (char& c : subject)
            c = static_cast<char>(rng());
        for (const auto& pattern : patterns) {
            RegexHelper regex;
            // The return value is not checked; each reported match must lie within the subject and
            // equal the bytes found at its position.
            regex.execute(pattern, subject);
            for (int i = 1; i <= regex.matchCount(); ++i) {
                int position = -1;
                const std::string text = regex.matchText(i, &position);
                ASSERT_GE(position, 0);
                ASSERT_LE(static_cast<size_t>(position) + text.size(), subject.size());
                ASSERT_EQ(subject.compare(static_cast<size_t>(position), text.size(), text), 0);
            }
            // The replaced text is discarded; the call only has to return.
            regex.replace("$1");
        }
    }
}
