/*
 * Checks how stored rules and list rows convert into each other. Match codes, shown labels and
 * combo positions map to one another exactly, and anything unknown gives empty text.
 * fillKeywordRuleList and fillRandomReplyList replace every row of a list, show enabled codes as
 * labels, and number rows from 1 in place of stored ids; keywordRulesFromList and
 * randomRepliesFromList read the rows back in list order. resetRandomReplies rewrites a
 * random-reply list with the eight defaultRandomReplies.
 */
#include "ui/rule_rows.h"

#include "common/text.h"
#include "ui/rule_texts.h"

#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

using Texts = std::vector<std::string>;

} // namespace

TEST(MatchLabels, LabelsCodesAndComboPositions)
{
    struct Case {
        const char* label;
        const char* code;
        int position;
    };
    // Code order differs from combo order: code "1" sits at position 1, "0" at 2 and "2" at 3.
    for (const Case& c : {Case{"模糊匹配", "1", 1}, Case{"相似匹配", "0", 2}, Case{"精准匹配", "2", 3}}) {
        EXPECT_EQ(matchLabelForCode(c.code), G(c.label));
        EXPECT_EQ(matchCodeForLabel(G(c.label)), c.code);
        EXPECT_EQ(comboPositionForLabel(G(c.label)), c.position);
        EXPECT_EQ(matchLabelAtComboPosition(c.position), G(c.label));
    }
    EXPECT_EQ(matchComboLabels(), (Texts{G("模糊匹配"), G("相似匹配"), G("精准匹配")}));
    // Lookups are exact. An unknown code, or one with a leading space, gives an empty label; an
    // unknown label comes back unchanged as its own code; the empty label has position 0; and
    // positions outside 1..3 give an empty label.
    EXPECT_EQ(matchLabelForCode("3"), "");
    EXPECT_EQ(matchLabelForCode(" 1"), "");
    EXPECT_EQ(matchCodeForLabel("odd"), "odd");
    EXPECT_EQ(comboPositionForLabel(""), 0);
    EXPECT_EQ(matchLabelAtComboPosition(0), "");
    EXPECT_EQ(matchLabelAtComboPosition(4), "");
}

TEST(RuleRows, KeywordRulesLoadAsListRows)
{
    RuleList list(kKeywordColumnCount);
    list.appendRow({"stale"});
    // Filling replaces every row, so the stale row is gone afterwards; the stored ids 7..10 are
    // not shown, and the number column counts 1..4 instead.
    fillKeywordRuleList(list, {
                                  {7, "1", "1", "a", "ra"},
                                  {8, "0", "0", "b", "rb"},
                                  {9, "true", "2", "c", "rc"},
                                  {10, "1", "9", "d", "rd"},
                              });
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.rowCells(1), (Texts{G("启用"), "1", G("模糊匹配"), "a", "ra"}));
    EXPECT_EQ(list.rowCells(2), (Texts{G("禁用"), "2", G("相似匹配"), "b", "rb"}));
    // Only the enabled code "1" shows the enabled label; "0" and "true" alike show disabled.
    EXPECT_EQ(list.rowCells(3), (Texts{G("禁用"), "3", G("精准匹配"), "c", "rc"}));
    // Match code "9" has no label, so its cell is empty.
    EXPECT_EQ(list.rowCells(4), (Texts{G("启用"), "4", "", "d", "rd"}));
}

TEST(RuleRows, KeywordRulesSaveInListOrder)
{
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("精准匹配"), "a", "ra"});
    list.appendRow({G("禁用"), "2", G("相似匹配"), "b", "rb"});
    list.appendRow({G("启用"), "3", "", "c", "rc"});
    list.appendRow({"x", "4", G("模糊匹配"), "d", "rd"});
    // Rows are read in list order. Any status other than the enabled label, such as "x", saves as
    // "0", and an empty match label saves as an empty code.
    const std::vector<KeywordRule> rules = keywordRulesFromList(list);
    ASSERT_EQ(rules.size(), 4u);
    const std::vector<Texts> expected = {
        {"1", "2", "a", "ra"}, {"0", "0", "b", "rb"}, {"1", "", "c", "rc"}, {"0", "1", "d", "rd"}};
    for (size_t i = 0; i < rules.size(); ++i) {
        // Rows carry no database id, so each rule comes back with id 0.
        EXPECT_EQ(rules[i].id, 0);
        const Texts fields = {rules[i].enabled, rules[i].matchType, rules[i].keyword, rules[i].reply};
        EXPECT_EQ(fields, expected[i]);
    }
}

TEST(RuleRows, StoredRulesComeBackUnchanged)
{
    // A code outside 0..2 shows an empty label and is stored back as that
    // empty cell.
    const std::vector<KeywordRule> stored = {{1, "1", "1", "k1", "r1"}, {2, "0", "2", "k2", "r2"}};
    RuleList list(kKeywordColumnCount);
    fillKeywordRuleList(list, stored);
    const std::vector<KeywordRule> saved = keywordRulesFromList(list);
    ASSERT_EQ(saved.size(), stored.size());
    // Enabled and match codes survive a load and save; ids are not compared, since saved rules
    // carry 0.
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].enabled, stored[i].enabled);
        EXPECT_EQ(saved[i].matchType, stored[i].matchType);
    }
    fillKeywordRuleList(list, {{1, "1", "7", "k", "r"}});
    EXPECT_EQ(keywordRulesFromList(list)[0].matchType, "");
}

TEST(RuleRows, RandomRepliesLoadAndSave)
{
    RuleList list(kRandomReplyColumnCount);
    // Reply ids 3 and 4 give way to row numbers, and enabled codes map to labels the same way as
    // for keyword rules.
    fillRandomReplyList(list, {{3, "1", "a"}, {4, "0", "b"}});
    EXPECT_EQ(list.rowCells(1), (Texts{G("启用"), "1", "a"}));
    EXPECT_EQ(list.rowCells(2), (Texts{G("禁用"), "2", "b"}));
    const std::vector<RandomReply> saved = randomRepliesFromList(list);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].enabled, "1");
    EXPECT_EQ(saved[0].reply, "a");
    EXPECT_EQ(saved[1].enabled, "0");
    EXPECT_EQ(saved[1].reply, "b");
}

TEST(RuleRows, ResetGivesTheEightDefaultReplies)
{
    RuleList list(kRandomReplyColumnCount);
    // Rows start disabled and unnumbered so the reset can be seen rewriting every cell.
    for (const char* reply : {"x", "y", "z"})
        list.appendRow({G("禁用"), "", reply});
    list.selectRow(2);
    // Reset discards the three rows and the selection, then writes eight enabled rows numbered
    // 1..8 with the default texts in order.
    resetRandomReplies(list);
    ASSERT_EQ(list.rowCount(), 8);
    EXPECT_EQ(list.selectedRow(), 0);
    for (int row = 1; row <= 8; ++row) {
        const std::string& reply = defaultRandomReplies()[static_cast<size_t>(row) - 1];
        EXPECT_EQ(list.rowCells(row), (Texts{G("启用"), std::to_string(row), reply}));
    }
    EXPECT_EQ(list.cell(1, kRandomReplyColumn),
              G("由于店主离开一下，不能及时回复，有什么问题麻烦留言，看到后会第一时间回复~"));
    EXPECT_EQ(list.cell(8, kRandomReplyColumn),
              G("我的主人不在电脑前，他挥一挥衣袖离开一会儿，主人回来我立即帮您转达，请您耐心等等鸭~"));
}
