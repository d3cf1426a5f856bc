#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class QTreeView;

namespace korvane {

class RuleList;

// A rule list (keyword rules or random replies) shown in its report list unit. The RuleList
// holds the rows and the selection; the unit shows them. A selection made in the unit (click,
// keys) goes to the RuleList; after an operation on the RuleList, refresh() shows the result.
class RuleListView final : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width;
    };

    // Sets the unit up with the columns in order (setupKeywordList, setupRandomReplyList).
    RuleListView(QTreeView* unit, RuleList& list, std::vector<Column> columns);

    // Shows the list's rows and its selected row again.
    void refresh();
    // Shows the list's selected row again (the rows are unchanged).
    void showSelectedRow();
    // The row at a point of the unit's viewport (from 1), or 0 for none.
    int rowAt(const QPoint& viewportPoint) const;
    // Makes the row the current row and scrolls it to the top of the visible part, as far as the
    // scroll range allows.
    void scrollRowToTop(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void showSelection();
    void takeSelection();

    QTreeView* m_unit;
    RuleList& m_list;
    std::vector<Column> m_columns;
    bool m_showing = false;
};

} // namespace korvane
