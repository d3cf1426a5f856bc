// One character model for GBK texts: the converter, the splitter, the
// searches, RegexHelper and the escapers all cut a text into the same
// characters.

#include "common/byte_screen.h"
#include "common/literal_escape.h"
#include "common/regex_helper.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr size_t npos = std::string::npos;

struct ModelCase {
    const char* name;
    std::string text;
    std::vector<std::string> characters;   // the text cut where its characters end
};

// Byte sequences where a byte of 0x80 or above does not start a two-byte
// character, next to ones where it does.
const std::vector<ModelCase>& modelCases()
{
    static const std::vector<ModelCase> cases = {
        {"euro sign, slash", "\x80/x", {"\x80", "/", "x"}},
        {"euro sign, slash, dots", "\x80/..", {"\x80", "/", ".", "."}},
        {"euro sign, digits", "\x80" "123", {"\x80", "1", "2", "3"}},
        {"euro sign, backslash", "\x80\\", {"\x80", "\\"}},
        {"lead, slash, dots", "a\x81/..", {"a", "\x81", "/", ".", "."}},
        {"lead, quote", "\xB3\"", {"\xB3", "\""}},
        {"lead, control byte", "\x81\x01" "b", {"\x81", "\x01", "b"}},
        {"lead, 0x7F", "\x81\x7F", {"\x81", "\x7F"}},
        {"lead, 0xFF", "\x81\xFF", {"\x81", "\xFF"}},
        {"lead, line feed", "\xB0\n" "a", {"\xB0", "\n", "a"}},
        {"lead, carriage return", "\xB0\r", {"\xB0", "\r"}},
        {"0xFF alone", "\xFF" "A", {"\xFF", "A"}},
        {"lead at the end", "a\xB0", {"a", "\xB0"}},
        {"run of leads", "\x81\x81\x81/", {"\x81\x81", "\x81", "/"}},
        {"pair, ASCII second byte", "\xB0" "a", {"\xB0" "a"}},
        {"pair, second byte 0x80", "\x81\x80" "a", {"\x81\x80", "a"}},
        {"pair, second byte 0x5C", "\x95\x5C\\", {"\x95\x5C", "\\"}},
        {"pair, second byte 0x7C", "\x81\x7C|", {"\x81\x7C", "|"}},
        {"pair the code page has no character for", "\xA1\x40@", {"\xA1\x40", "@"}},
        {"pair 0xFE 0xFE", "\xFE\xFE" "a", {"\xFE\xFE", "a"}},
        {"Chinese", "\xB5\xEA\xC6\xCC", {"\xB5\xEA", "\xC6\xCC"}},
    };
    return cases;
}

std::vector<size_t> characterStarts(const ModelCase& c)
{
    std::vector<size_t> starts;
    size_t at = 0;
    for (const auto& character : c.characters) {
        starts.push_back(at);
        at += character.size();
    }
    return starts;
}

// How a match must lie: the text searches try every character start but take
// a lead byte in the last position for no match; RegexHelper also needs the
// match to end where a character ends.
enum class Rule { Search, Regex };

// The first (or last) character start where needle matches under rule.
size_t expectedMatch(const ModelCase& c, const std::string& needle, bool last, Rule rule)
{
    const std::vector<size_t> starts = characterStarts(c);
    const auto endsCharacter = [&](size_t end) {
        return end == c.text.size() || std::find(starts.begin(), starts.end(), end) != starts.end();
    };
    size_t found = npos;
    for (const size_t start : starts) {
        const auto first = static_cast<unsigned char>(c.text[start]);
        const bool leadInLastPosition = start + 1 == c.text.size() && first >= 0x81 && first <= 0xFE;
        if (needle.size() > c.text.size() - start || c.text.compare(start, needle.size(), needle) != 0)
            continue;
        if (rule == Rule::Search ? leadInLastPosition : !endsCharacter(start + needle.size()))
            continue;
        found = start;
        if (!last)
            break;
    }
    return found;
}

// Every piece of the text that starts at a byte: the tails of the text and
// each byte alone.
std::vector<std::string> needlesOf(const std::string& text)
{
    std::vector<std::string> needles;
    for (size_t i = 0; i < text.size(); ++i) {
        needles.push_back(text.substr(i));
        needles.push_back(text.substr(i, 1));
    }
    return needles;
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The value of a quoted string's content as the page reads it (after the
// converter): a backslash escape is undone by unescape(content, i, value),
// called with i on the character after the backslash, which returns where
// the escape ends. Nothing when one of quotes stands in it unescaped.
template <class Unescape>
std::optional<std::u16string> stringValue(std::u16string_view content, std::u16string_view quotes,
                                          Unescape unescape)
{
    std::u16string value;
    for (size_t i = 0; i < content.size(); ++i) {
        const char16_t c = content[i];
        if (quotes.find(c) != std::u16string_view::npos)
            return std::nullopt;
        if (c != u'\\')
            value.push_back(c);
        else if (++i == content.size())
            return std::nullopt;
        else
            i = unescape(content, i, value);
    }
    return value;
}

// A script string: \n, \r, \xHH, \uHHHH, else the character itself.
std::optional<std::u16string> scriptValue(std::u16string_view content)
{
    return stringValue(content, u"\"'", [](std::u16string_view text, size_t i, std::u16string& value) {
        const char16_t e = text[i];
        const size_t digits = e == u'x' ? 2 : e == u'u' ? 4 : 0;
        if (digits == 0) {
            value.push_back(e == u'n' ? u'\n' : e == u'r' ? u'\r' : e);
            return i;
        }
        char16_t code = 0;
        for (size_t k = 0; k < digits; ++k)
            code = static_cast<char16_t>(code * 16 + hexValue(text.at(++i)));
        value.push_back(code);
        return i;
    });
}

// A style string: a backslash and hexadecimal digits, with one blank after
// them, stand for that character; else the character itself.
std::optional<std::u16string> selectorValue(std::u16string_view content)
{
    return stringValue(content, u"\"", [](std::u16string_view text, size_t i, std::u16string& value) {
        if (hexValue(text[i]) < 0) {
            value.push_back(text[i]);
            return i;
        }
        char16_t code = 0;
        for (; i < text.size() && hexValue(text[i]) >= 0; ++i)
            code = static_cast<char16_t>(code * 16 + hexValue(text[i]));
        value.push_back(code);
        return i < text.size() && text[i] == u' ' ? i : i - 1;
    });
}

int oneBased(size_t offset)
{
    return offset == npos ? -1 : static_cast<int>(offset + 1);
}

} // namespace

TEST(GbkCharacterModel, SplitterCutsWhereTheConverterDoes)
{
    for (const auto& c : modelCases()) {
        std::vector<std::string> pieces;
        EXPECT_EQ(splitCharacters(c.text, pieces), static_cast<int>(c.characters.size())) << c.name;
        EXPECT_EQ(pieces, c.characters) << c.name;
        // The converter reads each character as one character: a known one or one replacement.
        EXPECT_EQ(wideFromMultiByte(c.text, kCodePageGbk).size(), c.characters.size()) << c.name;
        for (const auto& character : c.characters)
            EXPECT_EQ(wideFromMultiByte(character, kCodePageGbk).size(), 1u) << c.name;
    }
}

TEST(GbkCharacterModel, EveryTwoByteTextConvertsCharacterByCharacter)
{
    // All texts of two bytes: the converter gives as many characters as the splitter cuts.
    std::vector<std::string> pieces;
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b) {
            const std::string text{static_cast<char>(a), static_cast<char>(b)};
            if (a == '\r' && b == '\n')
                continue;   // one piece for the counts, two characters for the converter
            ASSERT_EQ(wideFromMultiByte(text, kCodePageGbk).size(),
                      static_cast<size_t>(splitCharacters(text, pieces)))
                << std::hex << a << " " << b;
        }
    }
}

TEST(GbkCharacterModel, SearchesMatchOnlyAtCharacterStarts)
{
    // Short texts are walked; behind 70 ASCII bytes the screened search runs, at every level.
    const std::string padding(70, 'q');
    for (int level = 0; level <= static_cast<int>(screen::bestLevel()); ++level) {
        screen::useLevelForTesting(static_cast<screen::Level>(level));
        for (const auto& c : modelCases()) {
            ModelCase padded = c;
            padded.text = padding + c.text;
            padded.characters.insert(padded.characters.begin(), padding.size(), "q");
            for (const ModelCase* m : {&c, static_cast<const ModelCase*>(&padded)}) {
                for (const auto& needle : needlesOf(c.text)) {
                    EXPECT_EQ(findText(m->text, needle), oneBased(expectedMatch(*m, needle, false, Rule::Search)))
                        << c.name << " level " << level << " needle at " << c.text.find(needle);
                    EXPECT_EQ(findTextBackward(m->text, needle), oneBased(expectedMatch(*m, needle, true, Rule::Search)))
                        << c.name << " level " << level;
                }
            }
        }
    }
    screen::useLevelForTesting(screen::bestLevel());
}

TEST(GbkCharacterModel, RegexHelperReadsTheSameCharacters)
{
    for (const auto& c : modelCases()) {
        for (const auto& needle : needlesOf(c.text)) {
            // As written (the literal-sequence matcher where it applies) and through PCRE2.
            for (const std::string& prefix : {std::string(), std::string("(?:)")}) {
                RegexHelper regex;
                ASSERT_TRUE(regex.execute(prefix + regexLiteral(needle), c.text, true)) << c.name;
                int position = -1;
                regex.matchText(1, &position);
                const size_t expected = expectedMatch(c, needle, false, Rule::Regex);
                EXPECT_EQ(regex.matchCount() > 0 ? position : -1,
                          expected == npos ? -1 : static_cast<int>(expected))
                    << c.name << " prefix " << prefix;
            }
        }
        // "." takes one character.
        RegexHelper dots;
        ASSERT_TRUE(dots.execute("(?:)[\\s\\S]", c.text, true));
        EXPECT_EQ(dots.matchCount(), static_cast<int>(c.characters.size())) << c.name;
    }
}

TEST(GbkCharacterModel, EscapersTakeTheTextCharacterByCharacter)
{
    // Escaping a text gives what escaping each of its characters gives: no
    // quote, backslash or control byte hides behind a byte of 0x80 or above.
    const auto byCharacter = [](const ModelCase& c, std::string (*escape)(std::string_view)) {
        std::string joined;
        for (const auto& character : c.characters)
            joined += escape(character);
        return joined;
    };
    for (const auto& c : modelCases()) {
        EXPECT_EQ(scriptStringContent(c.text), byCharacter(c, scriptStringContent)) << c.name;
        EXPECT_EQ(selectorStringContent(c.text), byCharacter(c, selectorStringContent)) << c.name;
        EXPECT_EQ(regexLiteral(c.text), byCharacter(c, regexLiteral)) << c.name;
    }
}

TEST(GbkCharacterModel, EscapedTextsReadBackAsTheText)
{
    // What the page gets: the escaped text through the converter, then its
    // escapes undone, is the text through the converter.
    for (const auto& c : modelCases()) {
        const std::u16string text = wideFromMultiByte(c.text, kCodePageGbk);
        EXPECT_EQ(scriptValue(wideFromMultiByte(scriptStringContent(c.text), kCodePageGbk)), text) << c.name;
        EXPECT_EQ(selectorValue(wideFromMultiByte(selectorStringContent(c.text), kCodePageGbk)), text) << c.name;
    }
}
