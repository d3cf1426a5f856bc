/*
 * Tests three escapers of GBK text: scriptStringContent for the inside of a quoted script string,
 * selectorStringContent for a double-quoted selector value, and regexLiteral for a pattern that
 * matches the text as it is. Plain ASCII and whole two-byte characters must pass through
 * unchanged. Bytes that start no pair are escaped next to their neighbours like any other
 * character. The last test runs regexLiteral's output through RegexHelper to check that it matches
 * exactly the literal and nothing looser.
 */
#include "common/literal_escape.h"
#include "common/regex_helper.h"
#include "common/text.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(LiteralEscape, OrdinaryIdsAreUnchanged)
{
    for (const char* id : {"", "123456789", "abcXYZ_09", "u7K2"}) {
        // The empty id is included, so each escaper must return an empty string for empty input.
        EXPECT_EQ(scriptStringContent(id), id);
        EXPECT_EQ(selectorStringContent(id), id);
        EXPECT_EQ(regexLiteral(id), id);
    }
    // Two-byte characters are copied whole, also those whose second byte is '\' or '|'.
    const std::string chinese = gbk("买家") + "\x95\x5C" + "\x81\x7C";
    EXPECT_EQ(scriptStringContent(chinese), chinese);
    EXPECT_EQ(selectorStringContent(chinese), chinese);
    EXPECT_EQ(regexLiteral(chinese), chinese);
}

TEST(LiteralEscape, ScriptStringContent)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Line feed and carriage return become letter escapes, while a tab becomes a hex escape; '/'
    // is escaped only where it follows '<', as "a<b/c" shows.
    const Case cases[] = {
        {R"(a'b)", R"(a\'b)"},
        {R"(a"b)", R"(a\"b)"},
        {R"(a\b)", R"(a\\b)"},
        {"a\nb\rc", R"(a\nb\rc)"},
        {"a\tb", R"(a\x09b)"},
        {"</script>", R"(<\/script>)"},
        {"a<b/c", "a<b/c"},
        {"');alert(1);('", R"(\');alert(1);(\')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptStringContent(c.text), c.escaped) << c.text;
}

TEST(LiteralEscape, BytesThatStartNoPairStandAlone)
{
    // 0x80 is a character of its own in GBK: what follows it is escaped as anywhere else.
    EXPECT_EQ(scriptStringContent("\x80\\\x80\n\x80\""), "\x80\\\\\x80\\n\x80\\\"");
    EXPECT_EQ(selectorStringContent("\x80\"]"), "\x80\\\"]");
    EXPECT_EQ(regexLiteral("\x80."), "\x80\\.");
    // A byte the converter cannot read becomes an escape of what it reads (U+FFFD), so that no
    // escape's '\\' pairs with it; RegexHelper reads it as itself.
    EXPECT_EQ(scriptStringContent("\xFF'"), "\\uFFFD\\'");
    EXPECT_EQ(scriptStringContent("\xB3\""), "\\uFFFD\\\"");
    // The selector hex escape ends with a space so that a following hex digit is not read as part
    // of it.
    EXPECT_EQ(selectorStringContent("\xB3\""), "\\FFFD \\\"");
    EXPECT_EQ(regexLiteral("\xB3\""), "\\x{B3}\\\"");
}

TEST(LiteralEscape, SelectorStringContent)
{
    EXPECT_EQ(selectorStringContent(R"(a"]div[x=")"), R"(a\"]div[x=\")");
    EXPECT_EQ(selectorStringContent(R"(a\b)"), R"(a\\b)");
    EXPECT_EQ(selectorStringContent("a\nb"), "a\\0A b");
    // A single quote is left alone, since the selector value is taken to sit in double quotes.
    EXPECT_EQ(selectorStringContent("a'b"), "a'b");
}

TEST(LiteralEscape, RegexLiteralMatchesOnlyItself)
{
    const std::string specials = R"(.*+?()[]{}|^$\/"-#)";
    // Every one of these characters gets a backslash, including '/', '"', '-' and '#'.
    EXPECT_EQ(regexLiteral(specials), R"(\.\*\+\?\(\)\[\]\{\}\|\^\$\\\/\"\-\#)");
    EXPECT_EQ(regexLiteral("a\nb"), "a\\x{0A}b");

    const struct {
        std::string text;
        std::string subject;
        bool matches;
    } cases[] = {
        {specials, "x" + specials + "y", true},
        {"a.b", "a.b", true},
        {"a.b", "axb", false},
        {"a*", "aaa", false},
        {"(x)", "(x)", true},
        {"a\nb", "a\nb", true},
        {gbk("买家") + "\x95\x5C", "x" + gbk("买家") + "\x95\x5C", true},
    };
    for (const auto& c : cases) {
        RegexHelper regex;
        ASSERT_TRUE(regex.execute(regexLiteral(c.text), c.subject, true)) << c.text;
        EXPECT_EQ(regex.matchCount() > 0, c.matches) << c.text << " in " << c.subject;
        if (c.matches) {
            // matchText(1) is the first match's whole text, which must equal the original literal.
            EXPECT_EQ(regex.matchText(1), c.text);
        }
    }
}
