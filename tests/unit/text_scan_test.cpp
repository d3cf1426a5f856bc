#include "common/byte_screen.h"
#include "common/text.h"
#include "common/text_scan.h"

#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr size_t npos = std::string_view::npos;

// The plain character walk the searches must agree with.
size_t walkFind(std::string_view text, std::string_view needle, size_t from = 0)
{
    for (size_t i = from; i < text.size(); i += korvane::testing::walkedCharacterLength(text, i)) {
        if (i == text.size() - 1 && korvane::testing::isLeadByte(text[i]))
            break;
        if (needle.size() <= text.size() - i && text.substr(i, needle.size()) == needle)
            return i;
    }
    return npos;
}

// The same walk, folding every ASCII letter byte; a 1-based result.
int walkFindFolded(std::string_view text, std::string_view needle, size_t from)
{
    const std::string lowerText = asciiLower(text);
    const size_t at = walkFind(lowerText, asciiLower(needle), from);
    return at == npos ? -1 : static_cast<int>(at + 1);
}

// Random text over bytes that trip up byte-wise searches: ASCII letters that
// are also second bytes, lead bytes, bytes that cannot follow one, line feeds.
std::string randomText(std::mt19937& rng, size_t length)
{
    static const std::string alphabet = "ab-<\nA\xB0\xC1\xCD\xD5\x80\xFF/\x7F";
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(alphabet[rng() % alphabet.size()]);
    return text;
}

// Runs a check once for every instruction set the screens can use here.
template <class Check>
void atEveryScreenLevel(Check check)
{
    const int best = static_cast<int>(screen::bestLevel());
    for (int level = 0; level <= best; ++level) {
        screen::useLevelForTesting(static_cast<screen::Level>(level));
        SCOPED_TRACE("screen level " + std::to_string(level));
        check();
    }
    screen::useLevelForTesting(screen::bestLevel());
}

} // namespace

TEST(NeedleSearch, FindsBytesWithTheFoldingAsked)
{
    struct Case {
        const char* name;
        std::string needle;
        CaseFolding folding;
        std::string text;
        size_t expected;
    };
    const std::vector<Case> cases = {
        {"exact", "abc", CaseFolding::None, "xxABCxabc", 6},
        {"letters fold", "abc", CaseFolding::AsciiLetterBytes, "xxABCxabc", 2},
        {"second byte folds in byte mode", "\xB0" "a", CaseFolding::AsciiLetterBytes, "\xB0" "A", 0},
        {"second byte exact for characters", "\xB0" "a", CaseFolding::SingleByteLetters, "\xB0" "A\xB0" "a", 2},
        {"single letters fold for characters", "ab", CaseFolding::SingleByteLetters, "-AB", 1},
        {"non-letters never fold", "[", CaseFolding::AsciiLetterBytes, "{[", 1},
        {"past sixteen bytes", "needle", CaseFolding::None, std::string(40, 'n') + "needle", 40},
        {"past sixty-four bytes", "needle", CaseFolding::None, std::string(200, 'e') + "needle", 200},
        {"last place", "yz", CaseFolding::None, std::string(31, 'x') + "yz", 31},
        {"missing", "yz", CaseFolding::None, std::string(33, 'y'), npos},
        {"empty needle", "", CaseFolding::None, "abc", npos},
    };
    atEveryScreenLevel([&] {
        for (const auto& c : cases) {
            const NeedleSearch search(c.needle, c.folding);
            EXPECT_EQ(search.findBytes(c.text, 0, c.text.size()), c.expected) << c.name;
        }
    });
}

TEST(NeedleSearch, StaysInsideTheRange)
{
    atEveryScreenLevel([] {
        const std::string text = std::string(100, '.') + "key" + std::string(100, '.') + "key";
        const NeedleSearch search("key", CaseFolding::None);
        EXPECT_EQ(search.findBytes(text, 0, 102), npos);   // the first one ends at 103
        EXPECT_EQ(search.findBytes(text, 0, 103), 100u);
        EXPECT_EQ(search.findBytes(text, 101, text.size()), 203u);
        EXPECT_EQ(search.findBytes(text, 250, 10), npos);
    });
}

TEST(CharacterStarts, CountsLeadBytesBackToAKnownStart)
{
    // 0xB0 'a' is one character; so are the pairs of the run B0 B1 B2 B3. The
    // lead byte B5 stands alone before '/', and 0x80 and 0xFF always do.
    const std::string text = "x\xB0" "a\xB0\xB1\xB2\xB3y\xB4\xB5/\x80\xB6\xFF\xB7";
    const std::vector<bool> expected = {true,  true, false, true, false, true, false, true,
                                        true,  false, true, true, true,  true, true,  true};
    ASSERT_EQ(expected.size(), text.size() + 1);
    for (size_t pos = 0; pos <= text.size(); ++pos) {
        CharacterStarts starts(text, 0);
        EXPECT_EQ(starts.isStart(pos), expected[pos]) << pos;
    }
    // Asked in order, one object gives the same answers.
    CharacterStarts starts(text, 0);
    for (size_t pos = 0; pos <= text.size(); ++pos)
        EXPECT_EQ(starts.isStart(pos), expected[pos]) << pos;
}

TEST(ContainsAnyText, AgreesWithTheCharacterWalk)
{
    const std::vector<std::vector<std::string>> needleSets = {
        {"\xC1\xAC", "\xCD\xF8\xC2\xE7", "\xD5\xCB"},   // all begin with a lead byte
        {"\xB0", "\xFF"},
        {"a-", "\xD5\xCB"},                               // mixed: one search per needle
    };
    atEveryScreenLevel([&] {
        std::mt19937 rng(7);
        for (int round = 0; round < 2000; ++round) {
            std::string text = randomText(rng, rng() % 300);
            if (round % 3 == 0)
                text.insert(rng() % (text.size() + 1), "\xC1\xAC");
            for (const auto& needles : needleSets) {
                bool expected = false;
                for (const auto& needle : needles)
                    expected = expected || walkFind(text, needle) != npos;
                ASSERT_EQ(containsAnyText(text, needles), expected) << round;
            }
        }
    });
    EXPECT_FALSE(containsAnyText("", {gbk("网络出现问题")}));
    // A lead byte in the last position ends the walk.
    EXPECT_FALSE(containsAnyText("ab\xB0", {"\xB0"}));
}

TEST(FindText, AgreesWithTheCharacterWalkOnRandomTexts)
{
    const std::vector<std::string> needles = {"a", "-<", "\xB0", "\xB0" "a", "a\xB0", "\n", "ab-", "\xC1\xCD"};
    atEveryScreenLevel([&] {
        std::mt19937 rng(11);
        for (int round = 0; round < 2000; ++round) {
            const std::string text = randomText(rng, rng() % 400);
            const size_t from = text.empty() ? 0 : rng() % (text.size() / 4 + 1);
            for (const auto& needle : needles) {
                const size_t expected = walkFind(text, needle, from);
                const int found = findText(text, needle, static_cast<int>(from + 1));
                ASSERT_EQ(found, expected == npos ? -1 : static_cast<int>(expected + 1))
                    << "round " << round << " needle " << needle;
                const int folded = findText(text, needle, static_cast<int>(from + 1), true);
                ASSERT_EQ(folded, walkFindFolded(text, needle, from)) << "round " << round << " needle " << needle;
            }
        }
    });
}
