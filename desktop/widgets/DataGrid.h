#pragma once
// The data grid: a band row, a group panel and a tree view over a TableModel (MemData or
// QueryModel), configured from a GridDefinition. It sorts on header clicks, searches
// incrementally as the user types, groups by columns dragged into the group panel (group
// rows carry the summary text), filters rows through a drop-down per column, selects
// whole rows (several with multiSelect), reports the focused row, lets a hook colour
// cell text, and copies rows to the clipboard as tab-separated text with a header line.
//
// The grid does not own its source model; the source must outlive it or be unset first.

#include "widgets/GridDefinition.h"
#include "widgets/GridProxyModel.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QTreeView;

namespace quorist::widgets {

class TableModel;
class GroupPanel;
class BandHeader;
class GridHeaderView;
class GridTreeView;

class DataGrid final : public QWidget {
    Q_OBJECT
public:
    // Text colour of one cell (column = grid column index), asked as the cell is drawn;
    // an invalid QColor keeps the grid's colour. Applies to selected rows as well.
    using CellColorHook = GridProxyModel::CellColorHook;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setSource(TableModel* source);
    TableModel* source() const;

    // Replaces bands, columns, summary and options with the definition's (ungrouped, unsorted
    // and unfiltered unless the definition groups or sorts); the rows stay. This is also the
    // "Default View": call it again with the design-time definition.
    void setDefinition(const GridDefinition& definition);
    const GridDefinition& definition() const { return m_definition; }

    // Columns (index = position in the definition).
    int columnCount() const;
    int columnByField(const QString& fieldName) const; // case-blind, -1 when none
    void setColumnVisible(int column, bool visible);
    bool columnVisible(int column) const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    void moveColumn(int column, int toVisualIndex);
    int columnVisualIndex(int column) const;
    std::vector<int> shownColumns() const; // visible, not grouped, in shown order

    // Sorting (column -1 = no sort).
    void sortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Grouping. A grouped column leaves the header while grouped.
    void groupBy(int column, int level = -1); // level -1 = innermost; moves it when already grouped
    void ungroup(int column);
    void ungroupAll();
    std::vector<int> groupColumns() const;
    void expandAll();
    void collapseAll();

    // Filtering, by a column's shown text (case-blind per the definition).
    void setFilter(int column, const QString& value);
    void clearFilter(int column);
    void clearFilters();
    // The values a column's filter drop-down lists: "(All)" then the distinct texts.
    QStringList filterValues(int column) const;

    // Rows (source rows of the model).
    int shownRowCount() const;                  // data rows after filtering
    std::vector<int> shownRows() const;         // in shown order
    int focusedSourceRow() const;               // -1 when none or a group row has focus
    void setFocusedSourceRow(int sourceRow);    // expands its group; ignored when filtered out
    std::vector<int> selectedSourceRows() const; // data rows, in shown order
    void selectSourceRows(const std::vector<int>& rows);
    void selectAll();
    QString cellText(int sourceRow, int column) const;

    void setCellColorHook(CellColorHook hook);

    // Copying: a header line of captions, then one line per data row (in shown order, collapsed
    // groups included) of the shown texts, tab-separated, every line ended by "\n". Columns:
    // the grouped ones (outermost first, as their values appear in no other column), then the
    // shown ones in shown order; tabs and line breaks inside a text become blanks.
    QString copyText(bool selectedOnly) const;
    void copyAllToClipboard();
    void copySelectedToClipboard();
    // Selected rows when two or more are selected, otherwise all rows.
    void copyToClipboard();

    // Incremental search from the focused row in the focused column; true when found.
    bool incrementalSearch(const QString& text);

    // What the user changes in the layout, and putting it back.
    GridLayout saveLayout() const;
    void restoreLayout(const GridLayout& layout);

    QTreeView* view() const;

signals:
    // The focused row changed (stands for OnChangeNode): source row, -1 for a group row or none.
    void focusedRowChanged(int sourceRow);
    void doubleClicked(int sourceRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOrder(const std::vector<int>& logicalOrder);
    void afterGroupingChanged();
    void refreshHeaderVisibility();
    void updateTreePosition();
    // Room the tree column gives to the group levels' indentation, beyond its own width.
    int treeIndent() const;
    void updateBands();
    void updateFilterMarks();
    void onCurrentChanged();
    void onRebuilt(bool sourceReset);
    void onSortIndicatorChanged(int logical, Qt::SortOrder order);
    void openFilterMenu(int column, const QPoint& globalPos);
    int searchColumn() const;

    GridDefinition m_definition;
    GridProxyModel* m_proxy = nullptr;
    GridTreeView* m_view = nullptr;
    GridHeaderView* m_header = nullptr;
    GroupPanel* m_groupPanel = nullptr;
    BandHeader* m_bands = nullptr;
    std::vector<bool> m_columnVisible; // the definition's/user's visibility, grouping aside
    std::vector<int> m_widths;         // last width of each column, hidden ones too
    int m_lastFocusedRow = -1;
    bool m_settingIndicator = false;
    bool m_applying = false;
};

} // namespace quorist::widgets
