/*
 * Checks RuleList, the 1-based table of text cells behind the rule lists, and the free functions
 * that act on it: row moves and renumbering, status changes through the row menu, byte-exact
 * column lookups, stepping through keyword hits, and the clear-list question. Out-of-range reads
 * give empty text and writes return false. keywordList builds a five-column keyword list whose
 * reply cell records each row's starting place, and column reads one column top to bottom, so
 * tests can compare whole columns after an operation. The list also carries a selection, row IDs
 * and per-cell stored texts, and the tests follow each of them across inserts, deletes, moves and
 * clear.
 */
#include "ui/rule_list.h"

#include "common/text.h"
#include "ui/rule_texts.h"

#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A keyword list with one enabled fuzzy rule per keyword; the reply names
// the rule's original place so moves can be followed.
RuleList keywordList(const std::vector<std::string>& keywords)
{
    // The list is built with the keyword column count; as the first test shows, rows appended to
    // it are padded with empty cells or cut to that count.
    RuleList list(kKeywordColumnCount);
    for (size_t i = 0; i < keywords.size(); ++i) {
        // Numbers are 1-based row positions as text, the same form renumberListColumn writes, so
        // an untouched list reads "1".."n" in its number column.
        const std::string number = std::to_string(i + 1);
        // Cells go status, number, match label, keyword, reply; combo position 1 gives the fuzzy
        // label (see the rows tests), and the replies "r1", "r2"... mark where each row started.
        list.appendRow(
            {ruleTexts().enabled, number, matchLabelAtComboPosition(1), keywords[i], "r" + number});
    }
    return list;
}

// Rows and columns are 1-based, so the loop runs 1..rowCount and an empty list yields an empty
// vector.
std::vector<std::string> column(const RuleList& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 1; row <= list.rowCount(); ++row)
        texts.push_back(list.cell(row, column));
    return texts;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(RuleList, CellsOutsideTheListAreEmptyAndNotWritten)
{
    RuleList list = keywordList({"a"});
    // Row 2 of a one-row list and column 6 of a five-column list both read as empty text rather
    // than failing.
    EXPECT_EQ(list.cell(2, 1), "");
    EXPECT_EQ(list.cell(1, 6), "");
    // Row 0 lies outside the list because rows are numbered from 1; a refused write returns false.
    EXPECT_FALSE(list.setCell(0, 1, "x"));
    EXPECT_FALSE(list.setCell(1, 6, "x"));
    EXPECT_EQ(list.rowCells(1).size(), 5u);
    // Missing cells of an appended row are empty, extra ones dropped.
    RuleList random(kRandomReplyColumnCount);
    random.appendRow({"a", "b", "c", "d"});
    random.appendRow({"a"});
    EXPECT_EQ(random.rowCells(1), (Texts{"a", "b", "c"}));
    EXPECT_EQ(random.rowCells(2), (Texts{"a", "", ""}));
}

TEST(RuleList, SelectionFollowsItsRow)
{
    // Trace: row 3 ("c") is selected; an insert at row 1 pushes it to 4, deleting row 1 brings it
    // back to 3, deleting a row after it changes nothing, and deleting the selected row itself
    // clears the selection to 0.
    RuleList list = keywordList({"a", "b", "c", "d"});
    list.selectRow(3);
    list.insertRow(1, {"x"});
    EXPECT_EQ(list.selectedRow(), 4);
    list.deleteRow(1);
    EXPECT_EQ(list.selectedRow(), 3);
    list.deleteRow(4);
    EXPECT_EQ(list.selectedRow(), 3);
    list.deleteRow(3);
    EXPECT_EQ(list.selectedRow(), 0);
    // Only two rows remain by now, so selecting row 9 is out of range and leaves no selection.
    list.selectRow(9);
    EXPECT_EQ(list.selectedRow(), 0);
    list.selectRow(1);
    // clear() drops the selection together with the rows.
    list.clear();
    EXPECT_EQ(list.selectedRow(), 0);
}

TEST(RuleList, RowIdentityOutlivesMovesButNotDeletion)
{
    RuleList list = keywordList({"a", "b", "c"});
    // A row ID stays with its row, not its position: after row 2 moves down, rowOfId finds it at
    // row 3.
    const uint64_t second = list.rowId(2);
    list.selectRow(2);
    moveListRow(list, MoveDirection::Down, true, kNumberColumn);
    EXPECT_EQ(list.rowOfId(second), 3);
    list.clear();
    list.appendRow({"x"});
    list.appendRow({"y"});
    list.appendRow({"z"});
    // After clear, three new rows take positions 1..3, yet none of them carries the old ID, so
    // rowOfId reports 0 for it.
    EXPECT_EQ(list.rowOfId(second), 0);
}

TEST(RuleList, StoredTextMovesWithItsCellUntilTheCellIsWritten)
{
    RuleList list = keywordList({"a", "b", "c"});
    // The stored text is a second text kept per cell beside the shown one; it may hold characters
    // such as the emoji here.
    ASSERT_TRUE(list.setStoredText(2, kKeywordReplyColumn, "b😀"));
    // Row 4 is past the end of the three-row list, so nothing is stored.
    EXPECT_FALSE(list.setStoredText(4, kKeywordReplyColumn, "x"));
    list.selectRow(2);
    // Row 2 moves up to row 1, takes its stored reply text with it, and stays selected.
    moveListRow(list, MoveDirection::Up, true, kNumberColumn);
    // Writing the status cell of selected row 1 leaves its stored reply text alone, since that
    // lives in another column.
    setSelectedRowStatus(list, "x");
    EXPECT_EQ(list.storedText(1, kKeywordReplyColumn), "b😀");
    EXPECT_EQ(list.storedText(2, kKeywordReplyColumn), "");
    // Writing the reply cell drops its stored text, even when the written value equals the current
    // one.
    list.setCell(1, kKeywordReplyColumn, list.cell(1, kKeywordReplyColumn));
    EXPECT_EQ(list.storedText(1, kKeywordReplyColumn), "");
}

TEST(ListOperations, DeletingRowTwoOfFiveRenumbers)
{
    RuleList list = keywordList({"a", "b", "c", "d", "e"});
    list.selectRow(2);
    // Deleting the selected row renumbers the rest 1..4 and leaves nothing selected.
    runRowMenuAction(list, RowMenuAction::Delete);
    EXPECT_EQ(column(list, kNumberColumn), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(column(list, kKeywordColumn), (Texts{"a", "c", "d", "e"}));
    EXPECT_EQ(list.selectedRow(), 0);
    // Without a selected row nothing is deleted.
    runRowMenuAction(list, RowMenuAction::Delete);
    EXPECT_EQ(list.rowCount(), 4);
}

TEST(ListOperations, MovingRowThreeUpSwapsEveryCell)
{
    RuleList list = keywordList({"a", "b", "c", "d"});
    // Row 3 gets a disabled status and the third match label, so it differs from its neighbour in
    // more cells than keyword and reply.
    list.setCell(3, kStatusColumn, ruleTexts().disabled);
    list.setCell(3, kMatchLabelColumn, matchLabelAtComboPosition(3));
    const Texts moved = list.rowCells(3);
    const Texts neighbour = list.rowCells(2);
    list.selectRow(3);
    runRowMenuAction(list, RowMenuAction::MoveUp);

    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(column(list, kNumberColumn), (Texts{"1", "2", "3", "4"}));
    // Only index 1, the number column, differs after the swap, because renumbering rewrites it to
    // each row's new position.
    Texts expectedMoved = moved;
    expectedMoved[1] = "2";
    Texts expectedNeighbour = neighbour;
    expectedNeighbour[1] = "3";
    EXPECT_EQ(list.rowCells(2), expectedMoved);
    EXPECT_EQ(list.rowCells(3), expectedNeighbour);
}

TEST(ListOperations, MoveWithoutNeighbourOrSelectionDoesNothing)
{
    struct Case {
        int selected;
        MoveDirection direction;
        Texts keywords;
        int selectedAfter;
    };
    // A top row cannot move up, a bottom row cannot move down, and no selection (0) moves nothing;
    // the last case is a real move whose selection follows the row to 3.
    const std::vector<Case> cases = {
        {1, MoveDirection::Up, {"a", "b", "c"}, 1},
        {3, MoveDirection::Down, {"a", "b", "c"}, 3},
        {0, MoveDirection::Down, {"a", "b", "c"}, 0},
        {2, MoveDirection::Down, {"a", "c", "b"}, 3},
    };
    for (const Case& c : cases) {
        RuleList list = keywordList({"a", "b", "c"});
        list.selectRow(c.selected);
        moveListRow(list, c.direction, true, kNumberColumn);
        EXPECT_EQ(column(list, kKeywordColumn), c.keywords) << c.selected;
        EXPECT_EQ(list.selectedRow(), c.selectedAfter) << c.selected;
    }
}

TEST(ListOperations, MoveWithoutRenumberKeepsTheNumbers)
{
    RuleList list = keywordList({"a", "b"});
    list.selectRow(1);
    // Without renumbering, the numbers travel with their rows and read "2","1" until
    // renumberListColumn rewrites them from 1.
    moveListRow(list, MoveDirection::Down, false, kNumberColumn);
    EXPECT_EQ(column(list, kNumberColumn), (Texts{"2", "1"}));
    renumberListColumn(list, kNumberColumn);
    EXPECT_EQ(column(list, kNumberColumn), (Texts{"1", "2"}));
}

TEST(ListOperations, StatusOfTheSelectedRow)
{
    RuleList list = keywordList({"a", "b"});
    runRowMenuAction(list, RowMenuAction::Disable);  // nothing selected
    EXPECT_EQ(column(list, kStatusColumn), (Texts{ruleTexts().enabled, ruleTexts().enabled}));
    // With row 2 selected, Disable changes only that row's status, and Enable sets it back.
    list.selectRow(2);
    runRowMenuAction(list, RowMenuAction::Disable);
    EXPECT_EQ(column(list, kStatusColumn), (Texts{ruleTexts().enabled, ruleTexts().disabled}));
    runRowMenuAction(list, RowMenuAction::Enable);
    EXPECT_EQ(list.cell(2, kStatusColumn), ruleTexts().enabled);
}

TEST(ListOperations, ColumnHasTextIsByteExact)
{
    // The third keyword is empty, so the empty text has a cell to equal; comparison is against
    // whole cell bytes.
    const RuleList list = keywordList({"Hello", G("你好"), ""});
    EXPECT_TRUE(listColumnHasText(list, "Hello", kKeywordColumn));
    EXPECT_TRUE(listColumnHasText(list, G("你好"), kKeywordColumn));
    EXPECT_TRUE(listColumnHasText(list, "", kKeywordColumn));
    // A different case, a trailing space and a prefix all fail, because the text must equal an
    // entire cell.
    EXPECT_FALSE(listColumnHasText(list, "hello", kKeywordColumn));
    EXPECT_FALSE(listColumnHasText(list, "Hello ", kKeywordColumn));
    EXPECT_FALSE(listColumnHasText(list, "Hell", kKeywordColumn));
    // A list with no empty keyword gives no match for the empty text.
    EXPECT_FALSE(listColumnHasText(keywordList({"a"}), "", kKeywordColumn));
}

TEST(Locate, StepsThroughTheHitsAndWraps)
{
    // "key" in rows 2, 5 and 7.
    struct Case {
        int selected;
        int expected;
    };
    // Each case copies base, so a selection set in one case does not reach the next.
    const RuleList base = keywordList({"a", "key1", "b", "c", "key2", "d", "key3", "e"});
    // The search starts at the row after the selection, with 0 starting at row 1, and wraps past
    // the end: from 2 it finds 5, from 7 it wraps to 2, and from 8, past the last hit, it also
    // wraps to 2.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 5}, {3, 5}, {5, 7}, {7, 2}, {8, 2}};
    for (const Case& c : cases) {
        RuleList list = base;
        list.selectRow(c.selected);
        EXPECT_EQ(findRowContaining(list, kKeywordColumn, "key"), c.expected) << c.selected;
    }

    RuleList list = base;
    list.selectRow(5);
    // locateKeywordRule also selects the row it finds, so repeated calls step through the hits:
    // from 5 to 7, then wrapping to 2.
    EXPECT_EQ(locateKeywordRule(list, "key"), 7);
    EXPECT_EQ(list.selectedRow(), 7);
    EXPECT_EQ(locateKeywordRule(list, "key"), 2);
    EXPECT_EQ(list.selectedRow(), 2);
}

TEST(Locate, SingleHitAlwaysSelectsItsRow)
{
    RuleList list = keywordList({"a", "key", "b"});
    // With one hit the result is row 2 from every start, including row 2 itself, where the search
    // wraps all the way round back to it.
    for (int selected : {0, 1, 2, 3}) {
        list.selectRow(selected);
        EXPECT_EQ(locateKeywordRule(list, "key"), 2);
    }
}

TEST(Locate, NoHitKeepsTheSelection)
{
    RuleList list = keywordList({"a", "b"});
    list.selectRow(2);
    // A miss returns -1 and leaves the selection as it was.
    EXPECT_EQ(locateKeywordRule(list, "zzz"), -1);
    EXPECT_EQ(list.selectedRow(), 2);
    RuleList empty(kKeywordColumnCount);
    // An empty list has no row to find, even for the empty text.
    EXPECT_EQ(locateKeywordRule(empty, ""), -1);
}

TEST(Locate, EmptyTextStepsOverEmptyKeywords)
{
    RuleList list = keywordList({"a", "", "b", ""});
    // The empty text counts as a hit in each non-empty keyword and never in an empty one: from row
    // 1 it steps to row 3 ("b"), then wraps to row 1 ("a"), and a list of blank keywords has no
    // hit.
    list.selectRow(1);
    EXPECT_EQ(locateKeywordRule(list, ""), 3);
    EXPECT_EQ(locateKeywordRule(list, ""), 1);
    RuleList blanks = keywordList({"", ""});
    EXPECT_EQ(locateKeywordRule(blanks, ""), -1);
}

TEST(Locate, CaseSensitiveAndOnCharacterStarts)
{
    RuleList list = keywordList({"xabcy", "xABCy"});
    // Only the upper-case row 2 holds "ABC", so the search is case-sensitive.
    EXPECT_EQ(locateKeywordRule(list, "ABC"), 2);
    // GBK 0x81 0x41 ends in the byte of "A": no hit inside the character.
    RuleList gbkList = keywordList({"\x81\x41", G("中A")});
    // No row is selected, so the search starts at row 1 and passes over it.
    EXPECT_EQ(findRowContaining(gbkList, kKeywordColumn, "A"), 2);
}

TEST(RowMenu, ItemsShownForTheClickedRow)
{
    struct Case {
        int rows;
        int clicked;
        bool enabled;
        RowMenu expected;  // enable, disable, moveUp, moveDown
    };
    // Enable shows only for a disabled row and disable only for an enabled one; move up is hidden
    // on row 1 and move down on the last row, so a single row can move neither way.
    const std::vector<Case> cases = {
        {1, 1, true, {false, true, false, false}},
        {1, 1, false, {true, false, false, false}},
        {3, 1, true, {false, true, false, true}},
        {3, 2, false, {true, false, true, true}},
        {3, 3, true, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        // Every row has keyword "k"; only the clicked row is switched to disabled, and only when
        // the case asks for it.
        RuleList list = keywordList(Texts(static_cast<size_t>(c.rows), "k"));
        if (!c.enabled)
            list.setCell(c.clicked, kStatusColumn, ruleTexts().disabled);
        const std::optional<RowMenu> menu = openRowMenu(list, c.clicked);
        ASSERT_TRUE(menu.has_value());
        EXPECT_EQ(menu->enable, c.expected.enable) << c.rows << "/" << c.clicked;
        EXPECT_EQ(menu->disable, c.expected.disable) << c.rows << "/" << c.clicked;
        EXPECT_EQ(menu->moveUp, c.expected.moveUp) << c.rows << "/" << c.clicked;
        EXPECT_EQ(menu->moveDown, c.expected.moveDown) << c.rows << "/" << c.clicked;
        // Opening the menu also selects the clicked row.
        EXPECT_EQ(list.selectedRow(), c.clicked);
    }
}

TEST(RowMenu, NoMenuOnAnEmptyListOrOutsideTheRows)
{
    RuleList empty(kKeywordColumnCount);
    // No menu opens on an empty list, on row 0 or past the last row, and the selection stays on
    // row 1.
    EXPECT_FALSE(openRowMenu(empty, 1).has_value());
    RuleList list = keywordList({"a", "b"});
    list.selectRow(1);
    EXPECT_FALSE(openRowMenu(list, 0).has_value());
    EXPECT_FALSE(openRowMenu(list, 3).has_value());
    EXPECT_EQ(list.selectedRow(), 1);
}

TEST(ClearList, AsksOnlyWhenThereAreRows)
{
    RuleList keywords(kKeywordColumnCount);
    RuleList replies(kRandomReplyColumnCount);
    // An empty list gives no question, since there is nothing to confirm.
    EXPECT_FALSE(clearListQuestion(keywords).has_value());
    EXPECT_FALSE(clearListQuestion(replies).has_value());
    // appendRow() with no cells adds one all-empty row, which is enough to make the question
    // appear.
    keywords.appendRow();
    replies.appendRow();
    // The question text differs between the keyword-reply list and the random-reply list.
    EXPECT_EQ(clearListQuestion(keywords), G("确定要清空关键词回复列表吗？"));
    EXPECT_EQ(clearListQuestion(replies), G("确定要清空随机回复列表吗？"));
}
