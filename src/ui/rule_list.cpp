/*
 * Keeps an ordered table of text cells, addressed from 1 by row and column, for the rule panels,
 * with a selected row where 0 means none. Each row carries an id taken from a counter and a stored
 * text per cell beside its shown text; setCell clears that stored text. Insert, delete and swap
 * keep the selection on the same row as positions shift. The free functions build the panel's
 * actions on top of the selection: moving, deleting, renumbering, setting the status, searching
 * and the row menu.
 */
#include "ui/rule_list.h"

#include "common/text.h"
#include "ui/rule_texts.h"

#include <utility>

namespace korvane {

RuleList::RuleList(int columnCount)
    : m_columnCount(columnCount < 1 ? 1 : columnCount)
{
}

const std::string& RuleList::cell(int row, int column) const
{
    // Any row or column out of range gives a reference to this shared empty string, so callers may
    // compare cells without checking bounds first.
    static const std::string empty;
    if (!isCell(row, column))
        return empty;
    return m_rows[static_cast<size_t>(row) - 1].cells[static_cast<size_t>(column) - 1];
}

bool RuleList::setCell(int row, int column, std::string text)
{
    if (!isCell(row, column))
        return false;
    Row& changed = m_rows[static_cast<size_t>(row) - 1];
    changed.cells[static_cast<size_t>(column) - 1] = std::move(text);
    // Any new shown text drops the cell's stored text, so the list then holds only what it shows.
    changed.stored[static_cast<size_t>(column) - 1].clear();
    return true;
}

const std::string& RuleList::storedText(int row, int column) const
{
    static const std::string empty;
    if (!isCell(row, column))
        return empty;
    return m_rows[static_cast<size_t>(row) - 1].stored[static_cast<size_t>(column) - 1];
}

bool RuleList::setStoredText(int row, int column, std::string utf8)
{
    if (!isCell(row, column))
        return false;
    m_rows[static_cast<size_t>(row) - 1].stored[static_cast<size_t>(column) - 1] = std::move(utf8);
    return true;
}

std::vector<std::string> RuleList::rowCells(int row) const
{
    if (!isRow(row))
        return {};
    return m_rows[static_cast<size_t>(row) - 1].cells;
}

RuleList::Row RuleList::makeRow(std::vector<std::string> cells)
{
    // Extra cells are dropped and missing ones are filled with empty text; the stored texts all
    // start empty.
    cells.resize(static_cast<size_t>(m_columnCount));
    // Ids come from a counter that clear() does not reset, so ids stay unique within a list even
    // after it is cleared.
    return Row{m_nextId++, std::move(cells), std::vector<std::string>(static_cast<size_t>(m_columnCount))};
}

int RuleList::appendRow(std::vector<std::string> cells)
{
    m_rows.push_back(makeRow(std::move(cells)));
    return rowCount();
}

bool RuleList::insertRow(int position, std::vector<std::string> cells)
{
    // Position rowCount()+1 appends the row; any position beyond that is refused.
    if (position < 1 || position > rowCount() + 1)
        return false;
    m_rows.insert(m_rows.begin() + (position - 1), makeRow(std::move(cells)));
    // The selection follows its row: with row 3 selected, an insert at 2 moves the selection to 4.
    if (m_selected >= position)
        ++m_selected;
    return true;
}

bool RuleList::deleteRow(int row)
{
    if (!isRow(row))
        return false;
    m_rows.erase(m_rows.begin() + (row - 1));
    // Deleting the selected row leaves no selection; deleting a row above the selection moves it
    // up one.
    if (m_selected == row)
        m_selected = 0;
    else if (m_selected > row)
        --m_selected;
    return true;
}

void RuleList::clear()
{
    m_rows.clear();
    m_selected = 0;
}

bool RuleList::swapRows(int a, int b)
{
    if (!isRow(a) || !isRow(b))
        return false;
    // Whole rows are swapped, ids and stored texts included, and the selection moves with the row
    // it was on.
    std::swap(m_rows[static_cast<size_t>(a) - 1], m_rows[static_cast<size_t>(b) - 1]);
    if (m_selected == a)
        m_selected = b;
    else if (m_selected == b)
        m_selected = a;
    return true;
}

void RuleList::selectRow(int row)
{
    m_selected = isRow(row) ? row : 0;
}

uint64_t RuleList::rowId(int row) const
{
    return isRow(row) ? m_rows[static_cast<size_t>(row) - 1].id : 0;
}

// A linear scan by id; returns 0 when no row has the id.
int RuleList::rowOfId(uint64_t id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void moveListRow(RuleList& list, MoveDirection direction, bool renumber, int column)
{
    const int row = list.selectedRow();
    // With no selection, or when the selected row is already at the top or bottom, nothing
    // changes.
    if (row < 1)
        return;
    const int target = direction == MoveDirection::Up ? row - 1 : row + 1;
    if (target < 1 || target > list.rowCount())
        return;
    // Both rows keep their identity, so an editor open on either still
    // finds it.
    list.swapRows(row, target);
    list.selectRow(target);
    if (renumber)
        renumberListColumn(list, column);
}

void renumberListColumn(RuleList& list, int column)
{
    // Rewriting the column through setCell also clears its stored texts.
    for (int row = 1; row <= list.rowCount(); ++row)
        list.setCell(row, column, std::to_string(row));
}

void deleteSelectedRow(RuleList& list)
{
    // With no selection, deleteRow(0) is refused and nothing happens; setSelectedRowStatus behaves
    // the same way.
    list.deleteRow(list.selectedRow());
}

void setSelectedRowStatus(RuleList& list, std::string_view status)
{
    list.setCell(list.selectedRow(), kStatusColumn, std::string(status));
}

bool listColumnHasText(const RuleList& list, std::string_view text, int column)
{
    for (int row = 1; row <= list.rowCount(); ++row) {
        if (list.cell(row, column) == text)
            return true;
    }
    return false;
}

// Returns the first matching row after the selection, else the first match overall, or -1 when no
// row matches. With matches at 2 and 5: selected 3 gives 5, selected 5 gives 2, no selection gives
// 2.
int findRowContaining(const RuleList& list, int column, std::string_view text)
{
    const int selected = list.selectedRow();
    int first = -1;
    for (int row = 1; row <= list.rowCount(); ++row) {
        if (findText(list.cell(row, column), text) < 1)
            continue;
        if (first < 0)
            first = row;
        if (selected >= 1 && row > selected)
            return row;
    }
    return first;
}

int locateKeywordRule(RuleList& list, std::string_view text)
{
    const int row = findRowContaining(list, kKeywordColumn, text);
    // The selection changes only when a row is found.
    if (row > 0)
        list.selectRow(row);
    return row;
}

std::optional<RowMenu> openRowMenu(RuleList& list, int clickedRow)
{
    if (clickedRow < 1 || clickedRow > list.rowCount())
        return std::nullopt;
    // The clicked row is selected first, so every menu action applies to it.
    list.selectRow(clickedRow);
    // Only a status that equals the enabled text offers Disable; any other text offers Enable.
    const bool enabled = list.cell(clickedRow, kStatusColumn) == ruleTexts().enabled;
    RowMenu menu;
    menu.enable = !enabled;
    menu.disable = enabled;
    menu.moveUp = clickedRow > 1;
    menu.moveDown = clickedRow < list.rowCount();
    return menu;
}

void runRowMenuAction(RuleList& list, RowMenuAction action)
{
    switch (action) {
    case RowMenuAction::Enable:
        setSelectedRowStatus(list, ruleTexts().enabled);
        break;
    case RowMenuAction::Disable:
        setSelectedRowStatus(list, ruleTexts().disabled);
        break;
    case RowMenuAction::Delete:
        deleteSelectedRow(list);
        // The number column is rewritten after a delete so the numbers stay 1, 2, 3 with no gap.
        renumberListColumn(list, kNumberColumn);
        break;
    case RowMenuAction::MoveUp:
        moveListRow(list, MoveDirection::Up, true, kNumberColumn);
        break;
    case RowMenuAction::MoveDown:
        moveListRow(list, MoveDirection::Down, true, kNumberColumn);
        break;
    }
}

std::optional<std::string> clearListQuestion(const RuleList& list)
{
    if (list.isEmpty())
        return std::nullopt;
    // A list with the keyword list's column count gets the keyword question; any other column
    // count gets the other one.
    return list.columnCount() == kKeywordColumnCount ? ruleTexts().clearKeywordsQuestion
                                                     : ruleTexts().clearRandomQuestion;
}

} // namespace korvane
