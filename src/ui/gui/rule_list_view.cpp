/*
 * Lets a tree view show a RuleList as a flat table. The list counts rows from 1 and Qt counts them
 * from 0, so each method adds or subtracts one at that boundary. The selection travels both ways:
 * takeSelection passes the view's selection on to the list, and showSelection shows the list's
 * selection in the view. m_showing stops the second from echoing back into the first. refresh
 * resets the whole model and keeps the scroll position, so callers change the list first and
 * refresh after.
 */
#include "ui/gui/rule_list_view.h"

#include "platform/gui/qt_text.h"
#include "ui/rule_list.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTreeView>

namespace korvane {

RuleListView::RuleListView(QTreeView* unit, RuleList& list, std::vector<Column> columns)
    : QAbstractTableModel(unit), m_unit(unit), m_list(list), m_columns(std::move(columns))
{
    // The model has to be set first, because the view only has a selection model once it has a
    // model, and the connect at the end of the constructor needs that selection model.
    m_unit->setModel(this);
    m_unit->header()->setStretchLastSection(false);
    m_unit->header()->setSectionsMovable(false);
    m_unit->header()->setSectionsClickable(false);
    m_unit->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_unit->setColumnWidth(static_cast<int>(i), m_columns[i].width);
    // Every selection change in the view, from mouse or keys, reaches takeSelection.
    connect(m_unit->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RuleListView::takeSelection);
}

void RuleListView::refresh()
{
    // The rows are shown again where they were, as far as the list still reaches.
    const int scrolled = m_unit->verticalScrollBar()->value();
    // Setting the selection below raises selectionChanged; with the flag set, takeSelection
    // ignores it, so the list's selection is not written back over itself.
    m_showing = true;
    beginResetModel();
    endResetModel();
    showSelection();
    m_showing = false;
    // Lays the rows out now, so that the scroll range already covers the new row count when the
    // old value is put back.
    m_unit->doItemsLayout();
    // The scroll bar clamps a value past its new maximum; for example, a shortened list ends up
    // scrolled to its last rows.
    m_unit->verticalScrollBar()->setValue(scrolled);
}

void RuleListView::showSelectedRow()
{
    m_showing = true;
    showSelection();
    m_showing = false;
}

void RuleListView::showSelection()
{
    const int row = m_list.selectedRow();
    QItemSelectionModel* selection = m_unit->selectionModel();
    // Row 0 means no selection. Otherwise list row 3, for example, selects view row 2 as a whole
    // row.
    if (row < 1) {
        selection->clear();
        return;
    }
    selection->setCurrentIndex(index(row - 1, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RuleListView::takeSelection()
{
    if (m_showing)
        return;
    const QModelIndexList rows = m_unit->selectionModel()->selectedRows();
    // Only exactly one selected row is passed on; no selection, or several rows, become 0, which
    // means none.
    m_list.selectRow(rows.size() == 1 ? rows.constFirst().row() + 1 : 0);
}

int RuleListView::rowAt(const QPoint& viewportPoint) const
{
    const QModelIndex at = m_unit->indexAt(viewportPoint);
    // View row 0 is list row 1; a point below the last row, or on no row, gives 0.
    return at.isValid() ? at.row() + 1 : 0;
}

void RuleListView::scrollRowToTop(int row)
{
    // Rows outside 1..rowCount, including 0, leave the list and the view unchanged.
    if (row < 1 || row > m_list.rowCount())
        return;
    // The list's selection changes first, then the view shows it, then the view scrolls, so the
    // row that is scrolled to is also the one highlighted.
    m_list.selectRow(row);
    showSelectedRow();
    m_unit->scrollTo(index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

int RuleListView::rowCount(const QModelIndex& parent) const
{
    // A flat table: no item has child rows.
    return parent.isValid() ? 0 : m_list.rowCount();
}

int RuleListView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RuleListView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // A text GBK cannot hold shows as it is stored, not with "?".
    const std::string& stored = m_list.storedText(index.row() + 1, index.column() + 1);
    if (!stored.empty())
        return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    return qtText(m_list.cell(index.row() + 1, index.column() + 1));
}

QVariant RuleListView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(m_columns.size()))
        return {};
    // Out-of-range sections and vertical headers get an empty QVariant, so the view shows nothing
    // there.
    return m_columns[static_cast<size_t>(section)].title;
}

} // namespace korvane
