/*
 * Tests the rule editor panels and the text checks beneath them. KeywordRuleEditor and
 * RandomReplyEditor each work on a RuleList. openNew or openEdit shows the panel, the change
 * handlers clean each box's text and refresh its counter, and confirm or applyPendingInput then
 * validates and appends or rewrites a row before hiding the panel. cancel puts boxes, mode and
 * combo back at rest. The free functions for counting, length checks and text cleaning are tested
 * on their own first.
 */
#include "ui/rule_editor.h"

#include "common/text.h"
#include "ui/rule_rows.h"
#include "ui/rule_texts.h"

#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

// When a check fails, the box shows one of these red states in place of its count; the tests
// compare whole CounterState values against them.
const CounterState kEmptyMessage{gbk("内容不能为空"), kCounterRed};
const CounterState kTooLongMessage{gbk("内容过长"), kCounterRed};
const CounterState kDuplicateMessage{gbk("问题已存在"), kCounterRed};
const CounterState kSeparatorMessage{gbk("内容不能包含|"), kCounterRed};

// A keyword list and its editor, the list holding one enabled fuzzy rule.
class KeywordEditorTest : public ::testing::Test
{
protected:
    // Row 1 is an enabled rule numbered 1, with the label at combo position 1, keyword Hello and
    // reply hi; the duplicate, edit and cleared-list tests depend on these values.
    void SetUp() override
    {
        list.appendRow({ruleTexts().enabled, "1", matchLabelAtComboPosition(1), "Hello", "hi"});
    }

    // The boxes are filled through the same handlers the window calls, so cleaning and counters
    // run as they do on typing; position defaults to 1, the combo's rest position.
    void enterRule(const std::string& keyword, const std::string& reply, int position = 1)
    {
        editor.keywordChanged(keyword);
        editor.replyChanged(reply);
        editor.selectComboPosition(position);
    }

    // list is declared before editor, so it is already constructed when editor is built from it.
    RuleList list{kKeywordColumnCount};
    KeywordRuleEditor editor{list};
};

class RandomEditorTest : public ::testing::Test
{
protected:
    // One enabled reply, hello, numbered 1; the duplicate and edit tests use it.
    void SetUp() override { list.appendRow({ruleTexts().enabled, "1", "hello"}); }

    RuleList list{kRandomReplyColumnCount};
    RandomReplyEditor editor{list};
};

} // namespace

// The counter counts characters, not bytes: twenty 字 read 20/20. The limit itself is still grey,
// and only one past it turns red. A CRLF counts as one character, so a\r\nb reads 3/20.
TEST(CharacterCounter, GreyWithinTheLimitRedAbove)
{
    struct Case {
        std::string text;
        int maximum;
        CounterState expected;
    };
    const std::vector<Case> cases = {
        {"", 20, {"0/20", kCounterGrey}},
        {repeatText(G("字"), 20), 20, {"20/20", kCounterGrey}},
        {repeatText(G("字"), 21), 20, {"21/20", kCounterRed}},
        {repeatText("a", 200), 200, {"200/200", kCounterGrey}},
        {repeatText("a", 200) + G("字"), 200, {"201/200", kCounterRed}},
        {"a\r\nb", 20, {"3/20", kCounterGrey}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(characterCounter(c.text, c.maximum), c.expected) << c.expected.text;
}

// The counter is written only on failure; a valid text leaves the untouched state as it was. An
// empty text fails with kEmptyMessage before any length test. 21 characters against 20, or 201
// against 200, fail with kTooLongMessage.
TEST(ValidateLength, MessagesForEmptyAndTooLong)
{
    struct Case {
        std::string text;
        int maximum;
        bool valid;
        CounterState counter;
    };
    const CounterState untouched{"untouched", kCounterGrey};
    const std::vector<Case> cases = {
        {"", 20, false, kEmptyMessage},
        {"a", 20, true, untouched},
        {repeatText(G("字"), 20), 20, true, untouched},
        {repeatText(G("字"), 21), 20, false, kTooLongMessage},
        {repeatText(G("字"), 200), 200, true, untouched},
        {repeatText(G("字"), 201), 200, false, kTooLongMessage},
    };
    for (const Case& c : cases) {
        CounterState counter = untouched;
        EXPECT_EQ(validateLength(c.text, c.maximum, counter), c.valid) << c.text.size();
        EXPECT_EQ(counter, c.counter) << c.text.size();
    }
}

TEST(TextCleaning, ControlCharactersAndCommas)
{
    // CR and LF are removed wherever they appear, trailing ones included, and the remaining pieces
    // are joined with nothing in between.
    EXPECT_EQ(withoutControlCharacters("a\r\nb\nc\r\n"), "abc");
    // What the rule file's import removes too: a lone CR, ESC, DEL; the tab stays.
    EXPECT_EQ(withoutControlCharacters("a\rb\x1B\x7F\tc"), "ab\tc");
    // Two-byte characters pass through unchanged, and withAsciiCommas turns each full-width comma
    // into one ASCII comma.
    EXPECT_EQ(withoutControlCharacters("\x81\x40\x81\x7E"), "\x81\x40\x81\x7E");
    EXPECT_EQ(withAsciiCommas(G("a，b，")), "a,b,");
    // 0xB0A3 then 0xACA1: the bytes A3 AC of a full-width comma straddle two
    // characters and are no comma.
    EXPECT_EQ(withAsciiCommas("\xB0\xA3\xAC\xA1"), "\xB0\xA3\xAC\xA1");
}

// At rest the mode is None, the counters read 0 of their limits (20 for the keyword, 200 for the
// reply) and the combo is at position 1. Confirm with no panel open returns false and adds no row.
TEST_F(KeywordEditorTest, StartsHiddenWithCountersAtRest)
{
    EXPECT_FALSE(editor.isShown());
    EXPECT_EQ(editor.mode(), PanelMode::None);
    EXPECT_EQ(editor.modeText(), "");
    EXPECT_EQ(editor.keywordBox().counter(), (CounterState{"0/20", kCounterGrey}));
    EXPECT_EQ(editor.replyBox().counter(), (CounterState{"0/200", kCounterGrey}));
    EXPECT_EQ(editor.comboPosition(), 1);
    // OK with nothing open does nothing.
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(list.rowCount(), 1);
}

// The new row gets the number after row 1's, here 2, and combo position 3 gives the label 精准匹配.
// After confirm the panel hides and the boxes reset, but modeText keeps its value; only cancel
// clears it.
TEST_F(KeywordEditorTest, NewRuleIsAppendedEnabledWithTheNextNumberAndTheLabel)
{
    editor.openNew();
    EXPECT_TRUE(editor.isShown());
    EXPECT_EQ(editor.modeText(), G("新建规则"));
    enterRule("abc", "reply", 3);
    EXPECT_TRUE(editor.confirm());

    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowCells(2),
              (std::vector<std::string>{ruleTexts().enabled, "2", G("精准匹配"), "abc", "reply"}));
    EXPECT_FALSE(editor.isShown());
    // The mode text stays; the boxes and the combo are back at rest.
    EXPECT_EQ(editor.modeText(), G("新建规则"));
    EXPECT_EQ(editor.keywordBox().text(), "");
    EXPECT_EQ(editor.replyBox().text(), "");
    EXPECT_EQ(editor.comboPosition(), 1);
    EXPECT_EQ(editor.keywordBox().counter().text, "0/20");
}

// Confirm checks the keyword first and stops there. The 201-character reply only shows its red
// count from typing, and kTooLongMessage replaces that count on the next confirm, once the keyword
// passes. Typing in the keyword box restores its grey count.
TEST_F(KeywordEditorTest, EmptyKeywordStopsBeforeTheReplyIsChecked)
{
    editor.openNew();
    enterRule("", repeatText("a", 201));
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.keywordBox().counter(), kEmptyMessage);
    EXPECT_EQ(editor.replyBox().counter(), (CounterState{"201/200", kCounterRed}));
    EXPECT_TRUE(editor.isShown());

    editor.keywordChanged("k");
    EXPECT_EQ(editor.keywordBox().counter(), (CounterState{"1/20", kCounterGrey}));
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.replyBox().counter(), kTooLongMessage);
    EXPECT_EQ(list.rowCount(), 1);
}

// A refused confirm leaves the panel open, so fixing the keyword to exactly 20 characters and
// confirming again adds row 2.
TEST_F(KeywordEditorTest, KeywordLengthLimits)
{
    editor.openNew();
    enterRule(repeatText(G("字"), 21), "r");
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.keywordBox().counter(), kTooLongMessage);
    editor.keywordChanged(repeatText(G("字"), 20));
    EXPECT_TRUE(editor.confirm());
    EXPECT_EQ(list.cell(2, kKeywordColumn), repeatText(G("字"), 20));
}

// Only an exact match with an existing keyword counts as a duplicate. hello differs in case and
// "Hello " has a trailing space, so both are added, which gives three rows.
TEST_F(KeywordEditorTest, OnlyAnIdenticalKeywordIsADuplicate)
{
    editor.openNew();
    enterRule("Hello", "r");
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.keywordBox().counter(), kDuplicateMessage);
    EXPECT_TRUE(editor.isShown());
    EXPECT_EQ(list.rowCount(), 1);

    for (const char* keyword : {"hello", "Hello "}) {
        editor.openNew();
        enterRule(keyword, "r");
        EXPECT_TRUE(editor.confirm()) << keyword;
    }
    EXPECT_EQ(list.rowCount(), 3);
}

// The counter follows typing, so a，b already reads 3/20. The comma is only replaced when focus
// leaves, and the count stays 3 because one character replaces another.
TEST_F(KeywordEditorTest, FullWidthCommaBecomesAsciiWhenFocusLeaves)
{
    editor.openNew();
    editor.keywordChanged(G("a，b"));
    EXPECT_EQ(editor.keywordBox().counter().text, "3/20");
    editor.keywordFocusLost();
    EXPECT_EQ(editor.keywordBox().text(), "a,b");
    EXPECT_EQ(editor.keywordBox().counter().text, "3/20");
}

// Line breaks are removed from the reply on every change, and the counter counts the cleaned text:
// ab\r\n reads 2/200.
TEST_F(KeywordEditorTest, ReplyKeepsNoLineBreak)
{
    editor.openNew();
    editor.replyChanged("ab\r\n");
    EXPECT_EQ(editor.replyBox().text(), "ab");
    EXPECT_EQ(editor.replyBox().counter().text, "2/200");
    editor.replyChanged("ab\nc");
    EXPECT_EQ(editor.replyBox().text(), "abc");
}

TEST_F(KeywordEditorTest, KeywordTakesOneLine)
{
    // A two-line text pasted into the keyword box: the line breaks become nothing.
    editor.openNew();
    for (const char* pasted : {"多行\r\n关键词", "多行\n关键词"}) {
        editor.keywordChanged(G(pasted));
        EXPECT_EQ(editor.keywordBox().text(), G("多行关键词")) << pasted;
        // The count is taken on the joined text, so the removed line breaks never count toward the
        // 20-character limit.
        EXPECT_EQ(editor.keywordBox().counter().text, "5/20");
    }
    editor.replyChanged("r");
    EXPECT_TRUE(editor.confirm());
    EXPECT_EQ(list.cell(2, kKeywordColumn), G("多行关键词"));
}

TEST_F(KeywordEditorTest, FieldSeparatorIsRefusedInKeywordAndReply)
{
    // "|" separates the fields of the rule file, so neither text may hold it; the reply is
    // checked only once the keyword passed. 0x81 0x7C is one character whose second byte is "|".
    struct Case {
        std::string keyword;
        std::string reply;
        CounterState keywordCounter;  // after 确定
        CounterState replyCounter;
        bool added;
    };
    const std::vector<Case> cases = {
        {"a|b", "r|s", kSeparatorMessage, {"3/200", kCounterGrey}, false},
        {"ab", "r|", {"2/20", kCounterGrey}, kSeparatorMessage, false},
        {"|", "r", kSeparatorMessage, {"1/200", kCounterGrey}, false},
        {"\x81\x7C", "r\x81\x7C", {"1/20", kCounterGrey}, {"2/200", kCounterGrey}, true},
    };
    // Each refused case cancels, so the next openNew starts clean. Only the last case adds a row,
    // because its "|"-like byte is the second byte of a character, which leaves two rows. After a
    // successful confirm the keyword counter is back at rest, hence 0/20.
    for (const Case& c : cases) {
        editor.openNew();
        enterRule(c.keyword, c.reply);
        EXPECT_EQ(editor.confirm(), c.added) << c.keyword;
        const CounterState keywordCounter = c.added ? CounterState{"0/20", kCounterGrey} : c.keywordCounter;
        EXPECT_EQ(editor.keywordBox().counter(), keywordCounter) << c.keyword;
        if (!c.added) {
            EXPECT_EQ(editor.replyBox().counter(), c.replyCounter) << c.reply;
            EXPECT_TRUE(editor.isShown());
            editor.cancel();
        }
    }
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cell(2, kKeywordReplyColumn), "r\x81\x7C");
}

TEST_F(KeywordEditorTest, ACharacterGbkCannotHoldIsNamedAndRefusedUntilItIsGone)
{
    // The window hands over the text with "?" in its place and the character itself.
    const CounterState emoji{gbk("不支持的字符“%1”(U+1F60A)"), kCounterRed, U'\U0001F60A'};
    const CounterState korean{gbk("不支持的字符“%1”(U+C548)"), kCounterRed, U'안'};
    EXPECT_EQ(unheldCharacterCounter(U'\U0001F60A'), emoji);
    editor.openNew();
    editor.keywordChanged(G("好的?谢谢"), U'\U0001F60A');
    editor.replyChanged(G("亲?好的"), U'안');
    EXPECT_EQ(editor.keywordBox().counter(), emoji);
    EXPECT_EQ(editor.replyBox().counter(), korean);
    EXPECT_EQ(editor.keywordBox().unheld(), U'\U0001F60A');
    // The full-width comma is still replaced; the character stays named.
    editor.keywordChanged(G("好的，?"), U'\U0001F60A');
    editor.keywordFocusLost();
    EXPECT_EQ(editor.keywordBox().text(), G("好的,?"));
    EXPECT_EQ(editor.keywordBox().counter(), emoji);
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::Refused);
    EXPECT_EQ(editor.keywordBox().counter(), emoji);
    EXPECT_EQ(list.rowCount(), 1);
    // Mended: a "?" the user typed is a character like any other.
    editor.keywordChanged(G("好的?"));
    EXPECT_EQ(editor.keywordBox().counter(), (CounterState{"3/20", kCounterGrey}));
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.replyBox().counter(), korean);
    editor.replyChanged(G("亲好的"));
    EXPECT_TRUE(editor.confirm());
    EXPECT_EQ(list.rowCells(2), (std::vector<std::string>{ruleTexts().enabled, "2", matchLabelAtComboPosition(1),
                                                          G("好的?"), G("亲好的")}));
}

// Each case acts on its own copy of the list and a fresh editor. applyPendingInput returns None
// when the panel holds no user change, Applied after writing a row and hiding the panel, and
// Refused when validation fails with the panel still shown.
TEST_F(KeywordEditorTest, PendingInputIsConfirmedOnlyWhenTheUserChangedSomething)
{
    list.appendRow({ruleTexts().disabled, "2", "", "odd", "stored\r\nreply"});
    struct Case {
        const char* name;
        std::function<void(KeywordRuleEditor&, RuleList&)> act;
        PendingInput result;
        int rows;
        bool shown;
    };
    // Picking another match type in an empty new panel is no change, but picking one while editing
    // is. A new rule with only a keyword is refused because its reply is empty.
    const std::vector<Case> cases = {
        {"nothing open", [](KeywordRuleEditor&, RuleList&) {}, PendingInput::None, 2, false},
        {"new, boxes empty, another match type",
         [](KeywordRuleEditor& e, RuleList&) {
             e.openNew();
             e.selectComboPosition(3);
         },
         PendingInput::None, 2, true},
        {"new rule typed",
         [](KeywordRuleEditor& e, RuleList&) {
             e.openNew();
             e.keywordChanged("k");
             e.replyChanged("r");
         },
         PendingInput::Applied, 3, false},
        {"new rule without its reply",
         [](KeywordRuleEditor& e, RuleList&) {
             e.openNew();
             e.keywordChanged("k");
         },
         PendingInput::Refused, 2, true},
        // The row's reply has a line break and its label no combo position: opened and left
        // alone, nothing of it is rewritten.
        {"edit opened, nothing changed",
         [](KeywordRuleEditor& e, RuleList& l) {
             l.selectRow(2);
             e.openEdit();
         },
         PendingInput::None, 2, true},
        {"edit with a new match type",
         [](KeywordRuleEditor& e, RuleList& l) {
             l.selectRow(1);
             e.openEdit();
             e.selectComboPosition(2);
         },
         PendingInput::Applied, 2, false},
        {"edit of a row emptied meanwhile, unchanged",
         [](KeywordRuleEditor& e, RuleList& l) {
             l.selectRow(1);
             e.openEdit();
             l.clear();
         },
         PendingInput::None, 0, true},
    };
    for (const Case& c : cases) {
        RuleList rows = list;
        KeywordRuleEditor pending(rows);
        c.act(pending, rows);
        EXPECT_EQ(pending.applyPendingInput(), c.result) << c.name;
        EXPECT_EQ(rows.rowCount(), c.rows) << c.name;
        EXPECT_EQ(pending.isShown(), c.shown) << c.name;
        // Row 2 holds a label and a reply that the panel cannot show as they are, so an unapplied
        // panel must leave that row identical to the original list's.
        if (c.result == PendingInput::None && c.rows == 2) {
            EXPECT_EQ(rows.rowCells(2), list.rowCells(2)) << c.name;
        }
    }
}

// openEdit loads the selected row: the reply's line break is dropped, and the label 精准匹配 selects
// combo position 3. Confirming an edit rewrites label, keyword and reply but keeps status and
// number, and the keyword may equal another row's.
TEST_F(KeywordEditorTest, EditKeepsStatusAndNumberAndSkipsTheDuplicateTest)
{
    list.appendRow({ruleTexts().disabled, "2", G("精准匹配"), "second", "two\r\nlines"});
    list.selectRow(2);
    ASSERT_TRUE(editor.openEdit());
    EXPECT_EQ(editor.modeText(), G("修改"));
    EXPECT_EQ(editor.editedRow(), 2);
    EXPECT_EQ(editor.keywordBox().text(), "second");
    EXPECT_EQ(editor.replyBox().text(), "twolines");
    EXPECT_EQ(editor.comboPosition(), 3);

    editor.keywordChanged("Hello");  // the keyword of row 1
    editor.selectComboPosition(2);
    EXPECT_TRUE(editor.confirm());
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowCells(2),
              (std::vector<std::string>{ruleTexts().disabled, "2", G("相似匹配"), "Hello", "twolines"}));
}

// A label that matches no combo position leaves the combo where it was, here 3, and selecting
// position 7, which the combo does not have, is ignored.
TEST_F(KeywordEditorTest, EditOfAnUnknownLabelLeavesTheCombo)
{
    list.appendRow({ruleTexts().enabled, "2", "", "odd", "r"});
    editor.selectComboPosition(3);
    list.selectRow(2);
    ASSERT_TRUE(editor.openEdit());
    EXPECT_EQ(editor.comboPosition(), 3);
    editor.selectComboPosition(7);
    EXPECT_EQ(editor.comboPosition(), 3);
}

// With no selected row, openEdit returns false and the panel stays hidden.
TEST_F(KeywordEditorTest, EditNeedsASelectedRow)
{
    EXPECT_FALSE(editor.openEdit());
    EXPECT_FALSE(editor.isShown());
}

// Clearing the list while editing drops editedRow to 0. Confirm then appends a new row, numbered
// 1, built from the boxes still loaded from the old row: reply hi and the label of combo position
// 1.
TEST_F(KeywordEditorTest, EditedRowGoneMeanwhileBecomesANewRule)
{
    list.selectRow(1);
    ASSERT_TRUE(editor.openEdit());
    list.clear();  // 清空 while the panel is open
    EXPECT_EQ(editor.editedRow(), 0);
    editor.keywordChanged("kept");
    EXPECT_TRUE(editor.confirm());
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.rowCells(1),
              (std::vector<std::string>{ruleTexts().enabled, "1", G("模糊匹配"), "kept", "hi"}));
}

// Unlike a successful confirm, cancel also clears modeText and editedRow. Row 1 keeps Hello
// because nothing was applied.
TEST_F(KeywordEditorTest, CancelForgetsEverything)
{
    list.selectRow(1);
    editor.openEdit();
    editor.keywordChanged(repeatText("a", 30));
    editor.selectComboPosition(2);
    editor.cancel();
    EXPECT_FALSE(editor.isShown());
    EXPECT_EQ(editor.modeText(), "");
    EXPECT_EQ(editor.editedRow(), 0);
    EXPECT_EQ(editor.keywordBox().text(), "");
    EXPECT_EQ(editor.keywordBox().counter(), (CounterState{"0/20", kCounterGrey}));
    EXPECT_EQ(editor.replyBox().counter(), (CounterState{"0/200", kCounterGrey}));
    EXPECT_EQ(editor.comboPosition(), 1);
    EXPECT_EQ(list.cell(1, kKeywordColumn), "Hello");
}

// The random editor runs only the reply checks: empty first, then the 200-character limit. Its
// new-mode text differs from the keyword editor's.
TEST_F(RandomEditorTest, LengthLimitsAndModeText)
{
    editor.openNew();
    EXPECT_EQ(editor.modeText(), G("新建"));
    editor.replyChanged("");
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.replyBox().counter(), kEmptyMessage);
    editor.replyChanged(repeatText(G("字"), 201));
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.replyBox().counter(), kTooLongMessage);
    editor.replyChanged(repeatText(G("字"), 200));
    EXPECT_EQ(editor.replyBox().counter(), (CounterState{"200/200", kCounterGrey}));
    EXPECT_TRUE(editor.confirm());
    EXPECT_EQ(list.rowCells(2), (std::vector<std::string>{ruleTexts().enabled, "2", repeatText(G("字"), 200)}));
    EXPECT_FALSE(editor.isShown());
    EXPECT_EQ(editor.replyBox().counter().text, "0/200");
}

// The duplicate check runs only in new mode, so in edit mode row 1 may take row 2's text. The edit
// keeps the row's disabled status and its number 1.
TEST_F(RandomEditorTest, DuplicateOnlyInNewMode)
{
    editor.openNew();
    editor.replyChanged("hello");
    EXPECT_FALSE(editor.confirm());
    EXPECT_EQ(editor.replyBox().counter(), kDuplicateMessage);
    editor.replyChanged("hello ");
    EXPECT_TRUE(editor.confirm());

    list.setCell(1, kStatusColumn, ruleTexts().disabled);
    list.selectRow(1);
    ASSERT_TRUE(editor.openEdit());
    EXPECT_EQ(editor.modeText(), G("修改"));
    editor.replyChanged("hello ");  // the text of row 2
    EXPECT_TRUE(editor.confirm());
    EXPECT_EQ(list.rowCells(1), (std::vector<std::string>{ruleTexts().disabled, "1", "hello "}));
}

// resetRandomReplies replaces the list with the eight defaults while the edit panel is open. The
// editor no longer has its row, so the edited text is appended as row 9 and default row 1 is left
// alone.
TEST_F(RandomEditorTest, ResetWhileEditingNeverOverwritesADefaultReply)
{
    list.selectRow(1);
    ASSERT_TRUE(editor.openEdit());
    resetRandomReplies(list);
    editor.replyChanged("mine");
    EXPECT_TRUE(editor.confirm());
    ASSERT_EQ(list.rowCount(), 9);
    EXPECT_EQ(list.cell(1, kRandomReplyColumn), defaultRandomReplies()[0]);
    EXPECT_EQ(list.rowCells(9), (std::vector<std::string>{ruleTexts().enabled, "9", "mine"}));
}

// With nothing open, and with an unchanged edit, the result is None; an emptied reply is Refused
// with kEmptyMessage. After the Applied edit, openNew starts fresh and its reply becomes row 2.
TEST_F(RandomEditorTest, PendingReplyAndSeparator)
{
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::None);
    list.selectRow(1);
    ASSERT_TRUE(editor.openEdit());
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::None);
    editor.replyChanged("");
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::Refused);
    EXPECT_EQ(editor.replyBox().counter(), kEmptyMessage);
    // Random replies are never written to the rule file: "|" is theirs to hold.
    editor.replyChanged("a|b");
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::Applied);
    EXPECT_EQ(list.cell(1, kRandomReplyColumn), "a|b");
    editor.openNew();
    editor.replyChanged("new");
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::Applied);
    EXPECT_EQ(list.rowCount(), 2);
}

TEST_F(RandomEditorTest, ACharacterGbkCannotHoldIsRefused)
{
    editor.openNew();
    editor.replyChanged("a?", U'\U0001F600');
    EXPECT_EQ(editor.replyBox().counter(), unheldCharacterCounter(U'\U0001F600'));
    EXPECT_EQ(editor.applyPendingInput(), PendingInput::Refused);
    EXPECT_EQ(list.rowCount(), 1);
    editor.cancel();
    // cancel also clears the remembered unheld character back to 0.
    EXPECT_EQ(editor.replyBox().unheld(), 0u);
}

TEST_F(RandomEditorTest, CancelEmptiesTheBox)
{
    editor.openNew();
    // As in the keyword editor's reply box, line breaks are removed on each change; cancel then
    // leaves the mode None, the box empty and the list at one row.
    editor.replyChanged("x\r\ny");
    EXPECT_EQ(editor.replyBox().text(), "xy");
    editor.cancel();
    EXPECT_EQ(editor.mode(), PanelMode::None);
    EXPECT_EQ(editor.replyBox().text(), "");
    EXPECT_EQ(list.rowCount(), 1);
}
