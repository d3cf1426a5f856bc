/*
 * Tests the random helpers: randomInRange and randomAlnumText draw from a random source, which the
 * fake lets a test drive through a counter function, and randomUniform is checked only by its
 * spread.
 */
#include "common/random.h"

#include "support/fake_random_source.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

using namespace korvane;

TEST(RandomInRange, StaysInRange)
{
    struct Case {
        int low, high;
    };
    for (const Case c : {Case{1, 3}, Case{38, 80}, Case{5, 5}, Case{20, 300}, Case{0, 100000}}) {
        for (int i = 0; i < 2000; ++i) {
            const int v = randomInRange(c.low, c.high);
            ASSERT_GE(v, c.low);
            ASSERT_LE(v, c.high);
            // A result is never more than 32767 above the low bound, so in the 0 to 100000 case
            // every result stays at or below 32767.
            ASSERT_LE(v, c.low + 32767);
        }
    }
}

TEST(RandomInRange, FollowsTheCounter)
{
    // t = 0 gives x = 2531011, v = (x >> 16) & 0x7FFF = 38.
    fakes::FakeRandomSource random;
    random.setCounter([] { return uint32_t{0}; });
    EXPECT_EQ(randomInRange(0, 32767, random), 38);
    // 38 % 3 is 2, so the expected value is 12, and the reversed bounds give that same 12.
    EXPECT_EQ(randomInRange(10, 12, random), 10 + 38 % 3);
    // Reversed bounds do not divide by zero.
    EXPECT_EQ(randomInRange(12, 10, random), 10 + 38 % 3);
}

TEST(RandomAlnumText, LengthAndAlphabet)
{
    fakes::FakeRandomSource random;
    uint32_t next = 0;
    // Each draw sees a value 97 higher than the one before.
    random.setCounter([&next] { return next += 97; });
    const std::string text = randomAlnumText(24, random);
    ASSERT_EQ(text.size(), 24u);
    for (char c : text)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    // Zero and negative lengths give the empty text; the one-argument form uses the default
    // source.
    EXPECT_EQ(randomAlnumText(0), "");
    EXPECT_EQ(randomAlnumText(-3), "");
    EXPECT_EQ(randomAlnumText(24).size(), 24u);
}

TEST(RandomUniform, CoversTheRange)
{
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = randomUniform(1, 8);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 8);
        seen.insert(v);
    }
    // All eight values must appear within 1000 draws, and bounds of 4 and 4 yield 4.
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(randomUniform(4, 4), 4);
}
