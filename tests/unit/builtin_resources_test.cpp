/*
 * Checks that numbered picture lookups give a resource path for numbers in range and an empty
 * string outside it: 1 to 59 for emoji, zero-padded to two digits, and 1 to 3 for help pages.
 */
#include "core/builtin_resources.h"

#include <gtest/gtest.h>


using namespace korvane;

TEST(EmojiPicturePath, NumbersInRangeAndOutside)
{
    struct Case {
        int number;
        const char* path;
    };
    // Both edges of the range, a padded one-digit number, a negative and a large number.
    for (const Case c : {Case{1, ":/emoji/emoji_01.png"}, Case{9, ":/emoji/emoji_09.png"},
                         Case{10, ":/emoji/emoji_10.png"}, Case{59, ":/emoji/emoji_59.png"}, Case{0, ""},
                         Case{60, ""}, Case{-1, ""}, Case{1000, ""}}) {
        EXPECT_EQ(emojiPicturePath(c.number), c.path) << c.number;
    }
}

TEST(MatchHelpPagePath, ThreePages)
{
    EXPECT_EQ(matchHelpPagePath(1), ":/help/match_help_1.png");
    EXPECT_EQ(matchHelpPagePath(3), ":/help/match_help_3.png");
    EXPECT_EQ(matchHelpPagePath(0), "");
    EXPECT_EQ(matchHelpPagePath(4), "");
}
