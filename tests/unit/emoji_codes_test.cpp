/*
 * Checks the fixed emoji code table. emojiCode maps numbers 1 to kEmojiCount to distinct bracketed
 * codes and gives empty text outside that range, and emojiIndex returns a number only when the
 * whole text is exactly one code.
 */
#include "autoreply/emoji_codes.h"

#include "common/text.h"

#include <gtest/gtest.h>

#include <set>

using namespace korvane;

TEST(EmojiCodes, FixedOrderByNumber)
{
    struct Case {
        int number;
        const char* code;
    };
    const Case cases[] = {
        {1, "[微笑]"}, {5, "[酷]"}, {23, "[skr]"}, {35, "[左哼哼]"}, {48, "[吃手手]"}, {59, "[买买买]"},
        {0, ""}, {60, ""}, {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emojiCode(c.number), gbk(c.code)) << c.number;

    ASSERT_EQ(emojiCodes().size(), static_cast<size_t>(kEmojiCount));
    const std::set<std::string> distinct(emojiCodes().begin(), emojiCodes().end());
    EXPECT_EQ(distinct.size(), emojiCodes().size());
    for (const std::string& code : emojiCodes()) {
        EXPECT_EQ(code.front(), '[');
        EXPECT_EQ(code.back(), ']');
    }
}

TEST(EmojiCodes, IndexOfAWholeCodeOnly)
{
    struct Case {
        const char* text;
        int index;
    };
    // Code 47 is code 48 with its last character dropped, and both must resolve. Surrounding
    // spaces, repeated codes, a changed letter case or a code after other bracketed text all give
    // -1.
    const Case cases[] = {
        {"[微笑]", 1}, {"[skr]", 23}, {"[吃手]", 47}, {"[吃手手]", 48}, {"[买买买]", 59},
        {"", -1}, {"微笑", -1}, {"[微笑] ", -1}, {" [微笑]", -1}, {"[微笑][微笑]", -1}, {"[SKR]", -1},
        {"[关键词回复][微笑]", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emojiIndex(gbk(c.text)), c.index) << c.text;
    for (int number = 1; number <= kEmojiCount; ++number)
        EXPECT_EQ(emojiIndex(emojiCode(number)), number);
}
