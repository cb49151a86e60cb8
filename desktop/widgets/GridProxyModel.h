#pragma once
// The grid's view of a TableModel: maps grid columns to source fields, filters rows
// (case-blind, by the shown text), sorts them and groups them into a tree of group rows
// over data rows. The whole structure is rebuilt in one pass (one sort) after every
// change of the source, the filter, the sort or the grouping; nothing is kept per row but
// one int in the sorted row vector.
//
// Tree: the root's children are the top-level group nodes (or the data rows when nothing
// is grouped); a group node of the last level holds data rows. An index's internal
// pointer is its parent node, so data rows need no node of their own.

#include "widgets/GridDefinition.h"
#include "widgets/TableModel.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorist::widgets {

class GridProxyModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        SourceRowRole = Qt::UserRole + 100, // int: source row of a data row, -1 for group rows
        IsGroupRole,                        // bool
        GroupTextRole,                      // QString: "Caption : value (summary)" of a group row
        PickListRole,                       // QStringList: the column's pick list
    };

    struct Column {
        QString fieldName;
        QString caption;
        QString displayFormat;
        Qt::Alignment alignment; // none = the source's (by field type)
        bool readOnly = true;
        QStringList pickList;
        int headerMaxLineCount = 1;
        int field = -1; // resolved source field, -1 when the source lacks it
    };

    using CellColorHook = std::function<QColor(const TableModel& source, int sourceRow, int column)>;

    explicit GridProxyModel(QObject* parent = nullptr);
    ~GridProxyModel() override;

    void setSource(TableModel* source);
    TableModel* source() const { return m_source; }

    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }
    int columnByField(const QString& fieldName) const; // case-blind, -1 when none

    void setSummary(std::vector<GridSummaryItemDef> items, QString begin, QString end, QString separator);
    void setEditable(bool on) { m_editable = on; }
    void setCellColorHook(CellColorHook hook) { m_colorHook = std::move(hook); }

    // Sort: column -1 = source order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Grouping, outermost first; groups are ordered ascending by their value.
    void setGroupColumns(std::vector<int> columns);
    const std::vector<int>& groupColumns() const { return m_groupColumns; }

    // Filters: rows whose shown text equals the value, ignoring case (when set so).
    void setFilter(int column, const QString& value);
    void clearFilter(int column);
    void clearFilters();
    bool hasFilter(int column) const;
    QString filterValue(int column) const;
    void setFilterCaseInsensitive(bool on);
    // Distinct shown texts of a column over all source rows, sorted case-blind.
    QStringList distinctValues(int column) const;

    // Mapping.
    int sourceRow(const QModelIndex& index) const; // -1 for group rows and invalid indexes
    bool isGroup(const QModelIndex& index) const;
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const; // invalid when filtered out
    // Source rows of every data row in shown order (filtered, grouped, sorted).
    const std::vector<int>& shownRows() const { return m_rows; }
    int positionOfSourceRow(int sourceRow) const; // index into shownRows(), -1 when not shown
    QString cellText(int sourceRow, int column) const;
    // Depth of a group row (0 = outermost), -1 for data rows.
    int groupLevel(const QModelIndex& index) const;
    // Group rows, for tests and expansion: every group node index in shown order.
    std::vector<QModelIndex> groupIndexes() const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Emitted after each rebuild (a model reset of this proxy); sourceReset tells whether
    // the source itself was reset (new content) rather than re-sorted, re-grouped or filtered.
    void rebuilt(bool sourceReset);

private:
    struct Node;
    void rebuild(bool sourceReset = false);
    void buildStructure();
    void buildGroups(Node& node, int level);
    bool holdsGroups(const Node* node) const;
    QVariant summaryValue(const Node& node, const GridSummaryItemDef& item, int field) const;
    QString groupText(const Node& node) const;
    Node* nodeOf(const QModelIndex& index) const; // the group node an index stands for, or nullptr
    bool passesFilters(int sourceRow) const;
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QPointer<TableModel> m_source;
    std::vector<Column> m_columns;
    std::vector<GridSummaryItemDef> m_summaryItems;
    QString m_summaryBegin, m_summaryEnd, m_summarySeparator;
    bool m_editable = false;
    CellColorHook m_colorHook;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_groupColumns;
    std::vector<std::optional<QString>> m_filters; // per column
    bool m_filterCaseInsensitive = true;
    std::vector<int> m_rows;        // shown source rows
    std::vector<int> m_position;    // source row -> index into m_rows, -1 when not shown
    bool m_sourceResetting = false;
    std::unique_ptr<Node> m_root;
};

} // namespace quorist::widgets
