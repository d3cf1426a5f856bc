#pragma once

// The settings window's rule lists as plain data: rows of cell texts with a
// single selection, and the list operations both rule pages share.
//
// Rows and columns are numbered from 1. The keyword list has five columns
// (是否启用, 序号, 匹配类型, 关键词, 回复内容), the random-reply list three
// (是否启用, 序号, 回复内容). Column 2 of row i reads i after every operation
// here that adds, removes or moves rows. The window shows what the list
// holds and hands user actions to these functions; it decides nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr int kKeywordColumnCount = 5;
inline constexpr int kRandomReplyColumnCount = 3;

// Columns of both lists, and those of each.
inline constexpr int kStatusColumn = 1;
inline constexpr int kNumberColumn = 2;
inline constexpr int kMatchLabelColumn = 3;
inline constexpr int kKeywordColumn = 4;
inline constexpr int kKeywordReplyColumn = 5;
inline constexpr int kRandomReplyColumn = 3;

class RuleList final
{
public:
    explicit RuleList(int columnCount);

    int columnCount() const { return m_columnCount; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    // The text of a cell; empty outside the list.
    const std::string& cell(int row, int column) const;
    // Writes a cell; false (nothing written) outside the list. The cell's
    // stored text, if any, is forgotten: the cell now holds what was written.
    bool setCell(int row, int column, std::string text);

    // What a cell stands for when GBK cannot hold it (a rule another program
    // wrote with a character outside GBK): the text as the database holds it
    // (UTF-8), while the cell shows that character as "?". Empty for every
    // other cell. It moves with its row and goes when the cell is written.
    const std::string& storedText(int row, int column) const;
    bool setStoredText(int row, int column, std::string utf8);
    // All cells of a row (columnCount texts); empty outside the list.
    std::vector<std::string> rowCells(int row) const;

    // Appends a row with the given cells (missing ones empty, extra ones
    // dropped) and returns its number.
    int appendRow(std::vector<std::string> cells = {});
    // Inserts a row at position 1..rowCount()+1; false outside that range.
    bool insertRow(int position, std::vector<std::string> cells = {});
    // Deletes a row; false when there is no such row.
    bool deleteRow(int row);
    // Deletes every row.
    void clear();
    // Exchanges two rows with all their cells; the selection follows its
    // row. False when either is no row.
    bool swapRows(int a, int b);

    // The selected (current) row, or 0 when none is. The selection follows
    // its row when rows are inserted or deleted above it and goes when its
    // row is deleted.
    int selectedRow() const { return m_selected; }
    // Selects a row; a number outside the list clears the selection.
    void selectRow(int row);

    // Every row keeps an identity for its life in the list (moves keep it,
    // a row deleted and a row appended later never share one), so an editor
    // can tell whether the row it opened still exists.
    uint64_t rowId(int row) const;
    // The row number of an identity, or 0 when that row is gone.
    int rowOfId(uint64_t id) const;

private:
    struct Row {
        uint64_t id;
        std::vector<std::string> cells;
        std::vector<std::string> stored;  // per cell, empty for most
    };
    bool isCell(int row, int column) const { return isRow(row) && column >= 1 && column <= m_columnCount; }
    Row makeRow(std::vector<std::string> cells);
    bool isRow(int row) const { return row >= 1 && row <= rowCount(); }

    int m_columnCount;
    std::vector<Row> m_rows;
    int m_selected = 0;
    uint64_t m_nextId = 1;
};

enum class MoveDirection { Up = 1, Down = 2 };

// Moves the selected row one place up or down with all its cells and keeps
// it selected at its new place; renumbers the column when renumber is set.
// Nothing happens without a selected row or when the row has no neighbour
// on that side.
void moveListRow(RuleList& list, MoveDirection direction, bool renumber, int column);

// Writes 1..n into the column.
void renumberListColumn(RuleList& list, int column);

// Deletes the selected row (nothing without one); afterwards no row is
// selected.
void deleteSelectedRow(RuleList& list);

// Writes the status into column 1 of the selected row (nothing without one).
void setSelectedRowStatus(RuleList& list, std::string_view status);

// True when some row's cell in the column equals the text byte for byte.
bool listColumnHasText(const RuleList& list, std::string_view text, int column);

// The 定位 search: the rows whose cell in the column contains the text
// (case-sensitive, matches only at character starts; an empty text is in
// every non-empty cell). With a row selected, the first hit below it;
// otherwise, or when there is none below, the first hit. -1 without a hit.
int findRowContaining(const RuleList& list, int column, std::string_view text);

// 定位 on the keyword list: searches column 4 and selects the row found.
// -1 when nothing was found (the window shows ruleTexts().notLocated and
// the selection stays); otherwise the row, which the window scrolls to the
// top of the visible part.
int locateKeywordRule(RuleList& list, std::string_view text);

// The right-click menu of a row: which of its items show. 修改 and 删除
// always show.
struct RowMenu {
    bool enable = false;
    bool disable = false;
    bool moveUp = false;
    bool moveDown = false;
};

// Right-click on a row: selects it and tells which items to show. No menu
// (nothing selected) when the list is empty or the click hit no row.
std::optional<RowMenu> openRowMenu(RuleList& list, int clickedRow);

// The menu items that act on the list itself (修改 opens the editor).
enum class RowMenuAction { Enable, Disable, Delete, MoveUp, MoveDown };

// Runs a menu item on the selected row: status, delete or move, with column
// 2 renumbered after a delete or a move.
void runRowMenuAction(RuleList& list, RowMenuAction action);

// 清空: the question to ask ("确定要清空关键词回复列表吗？" for the keyword
// list, "确定要清空随机回复列表吗？" for the random-reply list), or nothing
// when the list is empty (then nothing happens). On OK the window calls
// list.clear().
std::optional<std::string> clearListQuestion(const RuleList& list);

} // namespace korvane
