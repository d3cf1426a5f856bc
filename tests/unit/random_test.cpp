#include "common/random.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

using namespace korvane;

namespace {
uint32_t g_next = 0;
uint32_t steppingCounter() { return g_next += 97; }
} // namespace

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
            ASSERT_LE(v, c.low + 32767);
        }
    }
}

TEST(RandomInRange, FollowsTheCounter)
{
    // t = 0 gives x = 2531011, v = (x >> 16) & 0x7FFF = 38.
    setCounterSourceForTesting([] { return uint32_t{0}; });
    EXPECT_EQ(randomInRange(0, 32767), 38);
    EXPECT_EQ(randomInRange(10, 12), 10 + 38 % 3);
    // Reversed bounds do not divide by zero.
    EXPECT_EQ(randomInRange(12, 10), 10 + 38 % 3);
    setCounterSourceForTesting(nullptr);
}

TEST(RandomAlnumText, LengthAndAlphabet)
{
    setCounterSourceForTesting(steppingCounter);
    const std::string text = randomAlnumText(24);
    setCounterSourceForTesting(nullptr);
    ASSERT_EQ(text.size(), 24u);
    for (char c : text)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(randomAlnumText(0), "");
    EXPECT_EQ(randomAlnumText(-3), "");
    EXPECT_EQ(randomAlnumText(24).size(), 24u);
}

TEST(RandomUniform, CoversTheRange)
{
    seedUniformRandomForTesting(7);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = randomUniform(1, 8);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 8);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(randomUniform(4, 4), 4);
}
