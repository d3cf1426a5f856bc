/*
 * EmojiChoice keeps emoji numbers in an enabled list and a disabled list. fill splits 1..count by
 * a predicate, disable and enable move the item at a position in one list to the end of the other,
 * and disabledExpression joins the disabled list with commas in its current order.
 */
#include "ui/emoji_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korvane;

namespace {

using Numbers = std::vector<int>;

// Builds a choice of emoji 1 to count, where each number found in disabled starts in the disabled
// list. The order of disabled has no effect on the order of either list.
EmojiChoice filled(int count, Numbers disabled)
{
    EmojiChoice choice;
    choice.fill(count, [&](int n) { return std::find(disabled.begin(), disabled.end(), n) != disabled.end(); });
    return choice;
}

} // namespace

TEST(EmojiChoice, FillsBothListsInNumberOrder)
{
    const EmojiChoice choice = filled(6, {3, 1});
    EXPECT_EQ(choice.enabled(), (Numbers{2, 4, 5, 6}));
    EXPECT_EQ(choice.disabled(), (Numbers{1, 3}));
    // Saved without a change, the stored order is the list order.
    EXPECT_EQ(choice.disabledExpression(), "1,3");
    EXPECT_EQ(filled(4, {}).disabledExpression(), "");
}

TEST(EmojiChoice, MovesAppendToTheOtherList)
{
    EmojiChoice choice = filled(6, {});
    // The arguments are positions in the source list, not emoji numbers: with all six enabled,
    // position 4 is emoji 5.
    EXPECT_EQ(choice.disable(4), EmojiChoice::Move::Moved);  // emoji 5
    EXPECT_EQ(choice.disable(0), EmojiChoice::Move::Moved);  // emoji 1
    EXPECT_EQ(choice.disabled(), (Numbers{5, 1}));
    EXPECT_EQ(choice.disabledExpression(), "5,1");
    EXPECT_EQ(choice.enable(0), EmojiChoice::Move::Moved);  // 5 comes back at the end
    EXPECT_EQ(choice.enabled(), (Numbers{2, 3, 4, 6, 5}));
    EXPECT_EQ(choice.disabledExpression(), "1");
    // Disabled now holds only emoji 1, so position 1 gives NoItem. So do -1 and 5 on the five-item
    // enabled list.
    EXPECT_EQ(choice.enable(1), EmojiChoice::Move::NoItem);
    EXPECT_EQ(choice.disable(-1), EmojiChoice::Move::NoItem);
    EXPECT_EQ(choice.disable(5), EmojiChoice::Move::NoItem);
    EXPECT_EQ(choice.enabled().size() + choice.disabled().size(), 6u);
}

TEST(EmojiChoice, TheLastEnabledEmojiStays)
{
    EmojiChoice choice = filled(59, {});
    for (int i = 0; i < 58; ++i)
        ASSERT_EQ(choice.disable(0), EmojiChoice::Move::Moved);
    EXPECT_EQ(choice.enabled(), (Numbers{59}));
    // A disable that would empty the enabled list is refused, and the list keeps 59.
    EXPECT_EQ(choice.disable(0), EmojiChoice::Move::Refused);
    EXPECT_EQ(choice.enabled(), (Numbers{59}));
    EXPECT_EQ(choice.disabled().size(), 58u);

    // A setting that disables every emoji opens with an empty enabled list and may stay so.
    EmojiChoice none = filled(3, {1, 2, 3});
    EXPECT_TRUE(none.enabled().empty());
    // An enabled list that is already empty answers Refused, not NoItem, for position 0.
    EXPECT_EQ(none.disable(0), EmojiChoice::Move::Refused);
    EXPECT_EQ(none.enable(2), EmojiChoice::Move::Moved);
    EXPECT_EQ(none.enabled(), (Numbers{3}));
}
