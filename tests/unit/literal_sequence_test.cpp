#include "common/byte_screen.h"
#include "common/literal_sequence.h"
#include "common/regex_helper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace korvane;

TEST(LiteralSequence, RecognisesItsShapeOnly)
{
    struct Case {
        std::string pattern;
        bool accepted;
        int groups;
    };
    const std::vector<Case> cases = {
        {R"(data-random="(.*?)-.*?nickname-span">(.*?)<.*?chat-message-content">(.*?)</p>.*?chat-unreply-time">(.*?)</p>)",
         true, 4},
        {"Korvane;NewVersion:(.*?);DownloadAdd:(.*?);UpdateTime:(.*?);", true, 3},
        {"plain", true, 0},
        {"a\\.b\\(c(.*?)d", true, 1},
        {"\xB0\xA1(.*?)\xB0\xA2", true, 1},
        {"", false, 0},
        {"(.*?)a", false, 0},          // begins with a gap
        {"a(.*?)", false, 0},          // ends with a gap
        {"a.*?(.*?)b", false, 0},      // two gaps in a row
        {"a(.*)b", false, 0},          // greedy
        {"a.b", false, 0},
        {"a(?:.*?)b", false, 0},
        {"a(.*?)b|c", false, 0},
        {"a\\db", false, 0},
        {"a\\", false, 0},
        {"a.*??b", false, 0},
        {"a{2}", false, 0},
        {"^a", false, 0},
        {"a\xB0", false, 0},           // a lone lead byte at the end
        {"a\nb", false, 0},
        {"a\xB0\n(.*?)b", false, 0},   // a lead byte standing alone before a line feed
        {"a\xB0(.*?)b", false, 0},     // and before a gap
        {"\x80(.*?)\xFF", true, 1},    // bytes that are characters of their own
    };
    for (const auto& c : cases) {
        const auto sequence = LiteralSequence::parse(c.pattern, true);
        ASSERT_EQ(sequence.has_value(), c.accepted) << c.pattern;
        if (sequence) {
            EXPECT_EQ(sequence->groupCount(), c.groups) << c.pattern;
        }
    }
}

namespace {

// Random patterns and subjects over a small alphabet full of traps: letters
// in both cases, two-byte characters whose second byte is an ASCII letter,
// lone lead bytes (also before a line feed or '<'), 0x80 and 0xFF, line feeds.
const std::vector<std::string> kPieces = {"a",    "b",          "A",        "B",    "-",    "<",
                                          "\n",   "\xB0" "a",    "\xB0" "A",  "\xB0\xA1", "\xB0\n", "\xB0",
                                          "ab",   "xx",         "\x80",     "\xFF"};
const std::vector<std::string> kLiterals = {"a",  "b",  "ab", "A-", "<", "\xB0" "a", "\xB0\xA1", "-b",
                                            "ba", "\x80" "a", "\xFF<"};

std::string randomSubject(std::mt19937& rng)
{
    std::string subject;
    const size_t pieces = rng() % 120;
    for (size_t i = 0; i < pieces; ++i)
        subject += kPieces[rng() % kPieces.size()];
    return subject;
}

std::string randomPattern(std::mt19937& rng)
{
    std::string pattern = kLiterals[rng() % kLiterals.size()];
    const size_t gaps = rng() % 4;
    for (size_t i = 0; i < gaps; ++i) {
        pattern += (rng() % 2) ? "(.*?)" : ".*?";
        pattern += kLiterals[rng() % kLiterals.size()];
    }
    return pattern;
}

// Long lines: runs of filler of a few kilobytes between the pieces, so that
// matches and line feeds fall on either side of the places where the
// matcher stops looking for the end of a line.
std::string randomLongSubject(std::mt19937& rng)
{
    std::string subject;
    const size_t parts = 4 + rng() % 12;
    for (size_t i = 0; i < parts; ++i) {
        subject += randomSubject(rng);
        std::string filler(rng() % 6000, 'x');
        for (size_t k = 0; k + 1 < filler.size(); k += 1 + rng() % 400)
            filler[k] = '\xB0';   // takes the next byte with it
        subject += filler;
    }
    return subject;
}

void agreeWithPcre2(int rounds, bool longLines = false)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < rounds; ++round) {
        const std::string pattern = randomPattern(rng);
        const std::string subject = longLines ? randomLongSubject(rng) : randomSubject(rng);
        const bool caseSensitive = rng() % 2;
        const bool global = rng() % 4 != 0;
        ASSERT_TRUE(LiteralSequence::parse(pattern, !caseSensitive).has_value()) << pattern;

        RegexHelper fast;
        RegexHelper general;
        ASSERT_TRUE(fast.execute(pattern, subject, caseSensitive, true, global));
        ASSERT_TRUE(general.execute("(?:)" + pattern, subject, caseSensitive, true, global));
        ASSERT_EQ(fast.matchCount(), general.matchCount()) << "round " << round;
        ASSERT_EQ(fast.subMatchCount(), general.subMatchCount()) << "round " << round;
        for (int i = 1; i <= fast.matchCount(); ++i) {
            int fastPosition = -1;
            int generalPosition = -1;
            ASSERT_EQ(fast.matchText(i, &fastPosition), general.matchText(i, &generalPosition)) << round;
            ASSERT_EQ(fastPosition, generalPosition) << round;
            for (int g = 1; g <= fast.subMatchCount(); ++g) {
                ASSERT_EQ(fast.subMatchText(i, g, &fastPosition), general.subMatchText(i, g, &generalPosition))
                    << round;
                ASSERT_EQ(fastPosition, generalPosition) << round;
            }
        }
    }
}

} // namespace

TEST(LiteralSequence, AgreesWithPcre2OnRandomPatternsAndTexts)
{
    // At every instruction set the byte screens can use here.
    for (int level = 0; level <= static_cast<int>(screen::bestLevel()); ++level) {
        screen::useLevelForTesting(static_cast<screen::Level>(level));
        SCOPED_TRACE("screen level " + std::to_string(level));
        agreeWithPcre2(5000);
    }
    screen::useLevelForTesting(screen::bestLevel());
}

TEST(LiteralSequence, AgreesWithPcre2OnLongLines)
{
    agreeWithPcre2(400, true);
}

TEST(LiteralSequence, LooksForLineEndsAnyPartAtATime)
{
    // Tiny parts put the places where the scanner stops looking for the end
    // of a line everywhere: literals and line feeds fall on both sides.
    std::mt19937 rng(77);
    for (int round = 0; round < 3000; ++round) {
        const std::string pattern = randomPattern(rng);
        const std::string subject = randomSubject(rng);
        const bool ignoreCase = rng() % 2;
        const auto sequence = LiteralSequence::parse(pattern, ignoreCase);
        ASSERT_TRUE(sequence.has_value());
        RegexHelper general;
        ASSERT_TRUE(general.execute("(?:)" + pattern, subject, !ignoreCase));
        for (const size_t window : {1, 2, 3, 7}) {
            LiteralSequence::Scanner scanner(*sequence, subject, window);
            int count = 0;
            while (scanner.next()) {
                ++count;
                int position = -1;
                const std::string text = general.matchText(count, &position);
                ASSERT_EQ(scanner.span(0).begin, static_cast<size_t>(position)) << round << " window " << window;
                ASSERT_EQ(scanner.span(0).end - scanner.span(0).begin, text.size()) << round;
                for (int g = 1; g <= sequence->groupCount(); ++g) {
                    general.subMatchText(count, g, &position);
                    ASSERT_EQ(scanner.span(static_cast<size_t>(g)).begin, static_cast<size_t>(position)) << round;
                }
            }
            ASSERT_EQ(count, general.matchCount()) << round << " window " << window;
        }
    }
}

TEST(LiteralSequence, AScannerResetToAnotherSubjectScansItAfresh)
{
    // One scanner for many subjects (the items of a page): after a reset it finds what a new
    // scanner finds, whatever it had seen of the subject before.
    std::mt19937 rng(4242);
    for (int round = 0; round < 1000; ++round) {
        const std::string pattern = randomPattern(rng);
        const auto sequence = LiteralSequence::parse(pattern, rng() % 2);
        ASSERT_TRUE(sequence.has_value());
        const std::string first = randomSubject(rng);
        const std::string second = randomSubject(rng);
        LiteralSequence::Scanner reused(*sequence, first, 3);
        for (unsigned steps = rng() % 3; steps > 0 && reused.next(); --steps) {
        }
        reused.reset(second);
        LiteralSequence::Scanner fresh(*sequence, second, 3);
        bool more = true;
        while (more) {
            more = fresh.next();
            ASSERT_EQ(reused.next(), more) << round;
            for (int g = 0; more && g <= sequence->groupCount(); ++g) {
                ASSERT_EQ(reused.span(static_cast<size_t>(g)).begin, fresh.span(static_cast<size_t>(g)).begin) << round;
                ASSERT_EQ(reused.span(static_cast<size_t>(g)).end, fresh.span(static_cast<size_t>(g)).end) << round;
            }
        }
    }
}
