/*
 * Presents the rows of a TableModel as a filtered, sorted and optionally grouped tree.
 * buildStructure puts the visible source rows, in display order, into m_rows and their inverse
 * into m_position. It then builds a tree of Nodes, each owning a contiguous range of m_rows. A
 * model index stores its parent Node as its internal pointer. Under a node that holds groups, a
 * row is a child group; otherwise the index stands for the data row at first + row. Each setting
 * change and source change runs a full model reset, and group captions are computed lazily and
 * cached in the nodes.
 */
#include "widgets/GridProxyModel.h"

#include "widgets/DisplayFormat.h"
#include "widgets/TableModel.h"

#include <algorithm>
#include <numeric>

namespace quorist::widgets {

// The root spans all of m_rows, and each group spans the consecutive rows that share its group
// value. Indexes point at Nodes, so nodes stay valid only until the next reset replaces the tree.
struct GridProxyModel::Node {
    Node* parent = nullptr;
    int level = -1; // -1 for the root
    int row = 0;    // position among the parent's children
    int first = 0;  // range in m_rows
    int last = 0;
    std::vector<std::unique_ptr<Node>> children;
    // Cached caption of a group node, filled by groupText (hence mutable). It is discarded only
    // when the tree is rebuilt.
    mutable QString text;
    mutable bool textReady = false;
};

GridProxyModel::GridProxyModel(QObject* parent)
    : QAbstractItemModel(parent), m_summaryBegin(QStringLiteral("(")), m_summaryEnd(QStringLiteral(")")),
      m_summarySeparator(QStringLiteral(", ")), m_root(std::make_unique<Node>())
{
}

GridProxyModel::~GridProxyModel() = default;

void GridProxyModel::setSource(TableModel* source)
{
    // Drops every connection from the previous source to this proxy, so its signals no longer
    // trigger rebuilds.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        // Our reset begins before the source changes, and rows, positions and tree are dropped at
        // once so nothing reads stale source rows. m_sourceResetting turns any rebuild requested
        // meanwhile into a no-op.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            beginResetModel();
            m_sourceResetting = true;
            m_rows.clear();
            m_position.clear();
            m_root = std::make_unique<Node>();
        });
        // The structure is built exactly once here, after the source has finished resetting.
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            buildStructure();
            m_sourceResetting = false;
            endResetModel();
            emit rebuilt(true);
        });
        // Inserted, removed or rearranged source rows all lead to a full rebuild of the tree.
        connect(source, &QAbstractItemModel::rowsInserted, this, [this] { rebuild(false); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { rebuild(true); });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(false); });
        connect(source, &QAbstractItemModel::dataChanged, this, &GridProxyModel::onSourceDataChanged);
        connect(source, &QObject::destroyed, this, [this] { rebuild(true); });
    }
    rebuild(true);
}

void GridProxyModel::setColumns(std::vector<Column> columns)
{
    // Column indexes of the old list mean nothing for the new one, so filters, sorting and
    // grouping are cleared with it.
    m_columns = std::move(columns);
    m_filters.assign(m_columns.size(), std::nullopt);
    m_sortColumn = -1;
    m_groupColumns.clear();
    rebuild(false);
}

int GridProxyModel::columnByField(const QString& fieldName) const
{
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridProxyModel::setSummary(std::vector<GridSummaryItemDef> items, QString begin, QString end, QString separator)
{
    m_summaryItems = std::move(items);
    m_summaryBegin = std::move(begin);
    m_summaryEnd = std::move(end);
    m_summarySeparator = std::move(separator);
    rebuild(false);
}

void GridProxyModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range or negative column turns sorting off.
    if (column >= static_cast<int>(m_columns.size()))
        column = -1;
    m_sortColumn = column < 0 ? -1 : column;
    m_sortOrder = order;
    rebuild(false);
}

void GridProxyModel::setGroupColumns(std::vector<int> columns)
{
    // Keeps in-range columns in their given order and drops repeats. With four columns, {2, 5, 2,
    // -1} becomes {2}.
    std::vector<int> valid;
    for (int c : columns)
        if (c >= 0 && c < static_cast<int>(m_columns.size()) && std::find(valid.begin(), valid.end(), c) == valid.end())
            valid.push_back(c);
    m_groupColumns = std::move(valid);
    rebuild(false);
}

void GridProxyModel::setFilter(int column, const QString& value)
{
    if (column < 0 || column >= static_cast<int>(m_filters.size()))
        return;
    // A filter is an exact match against the cell's display text. An empty value is still a
    // filter, one that keeps only empty cells.
    m_filters[column] = value;
    rebuild(false);
}

void GridProxyModel::clearFilter(int column)
{
    // Clearing a column with no filter does nothing, and no rebuild runs.
    if (column < 0 || column >= static_cast<int>(m_filters.size()) || !m_filters[column])
        return;
    m_filters[column].reset();
    rebuild(false);
}

void GridProxyModel::clearFilters()
{
    m_filters.assign(m_columns.size(), std::nullopt);
    rebuild(false);
}

bool GridProxyModel::hasFilter(int column) const
{
    return column >= 0 && column < static_cast<int>(m_filters.size()) && m_filters[column].has_value();
}

QString GridProxyModel::filterValue(int column) const { return hasFilter(column) ? *m_filters[column] : QString(); }

void GridProxyModel::setFilterCaseInsensitive(bool on)
{
    if (m_filterCaseInsensitive == on)
        return;
    m_filterCaseInsensitive = on;
    rebuild(false);
}

QString GridProxyModel::cellText(int sourceRow, int column) const
{
    if (!m_source || column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    const Column& c = m_columns[column];
    return m_source->displayText(sourceRow, c.field, c.displayFormat);
}

// Values offered for one column's filter: texts from rows that pass every other column's filter,
// ignoring this column's own filter so alternatives stay listed. The values are sorted and then
// deduplicated with the current case rule; case-insensitively, the stable sort keeps whichever of
// "abc" and "ABC" comes first in source order.
QStringList GridProxyModel::distinctValues(int column) const
{
    QStringList values;
    if (!m_source || column < 0 || column >= static_cast<int>(m_columns.size()))
        return values;
    const int n = m_source->recordCount();
    const auto cs = m_filterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < n; ++r) {
        bool pass = true;
        for (int c = 0; c < static_cast<int>(m_filters.size()) && pass; ++c)
            if (c != column && m_filters[c] && cellText(r, c).compare(*m_filters[c], cs) != 0)
                pass = false;
        if (pass)
            values.append(cellText(r, column));
    }
    std::stable_sort(values.begin(), values.end(),
                     [cs](const QString& a, const QString& b) { return a.compare(b, cs) < 0; });
    values.erase(std::unique(values.begin(), values.end(),
                             [cs](const QString& a, const QString& b) { return a.compare(b, cs) == 0; }),
                 values.end());
    return values;
}

// A row passes only if every set filter equals its cell text under the current case rule.
bool GridProxyModel::passesFilters(int sourceRow) const
{
    const auto cs = m_filterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int c = 0; c < static_cast<int>(m_filters.size()); ++c)
        if (m_filters[c] && cellText(sourceRow, c).compare(*m_filters[c], cs) != 0)
            return false;
    return true;
}

void GridProxyModel::rebuild(bool sourceReset)
{
    // During a source reset the modelReset handler builds the structure, so nothing is done here.
    if (m_sourceResetting)
        return; // the source's reset will rebuild
    beginResetModel();
    buildStructure();
    endResetModel();
    emit rebuilt(sourceReset);
}

void GridProxyModel::buildStructure()
{
    // Fields are resolved by name on each build. A missing field gives -1, and such a column is
    // left out of sorting and grouping.
    for (Column& c : m_columns)
        c.field = m_source ? m_source->fieldIndex(c.fieldName) : -1;
    m_filters.resize(m_columns.size());
    m_root = std::make_unique<Node>();
    m_rows.clear();
    m_position.clear();
    const int n = m_source ? m_source->recordCount() : 0;

    // When no filter is set, the per-row filter test is skipped entirely.
    const bool anyFilter = std::any_of(m_filters.begin(), m_filters.end(), [](const auto& f) { return f.has_value(); });
    m_rows.reserve(n);
    for (int r = 0; r < n; ++r)
        if (!anyFilter || passesFilters(r))
            m_rows.push_back(r);

    // Sort keys: the group columns (ascending), then the sort column.
    struct Key {
        int field;
        bool descending;
    };
    // Group keys come first and always sort ascending, so each group's rows end up contiguous,
    // which buildGroups relies on. The user's sort column only orders rows within a group.
    std::vector<Key> keys;
    for (int c : m_groupColumns)
        if (m_columns[c].field >= 0)
            keys.push_back({m_columns[c].field, false});
    if (m_sortColumn >= 0 && m_columns[m_sortColumn].field >= 0)
        keys.push_back({m_columns[m_sortColumn].field, m_sortOrder == Qt::DescendingOrder});
    if (!keys.empty()) {
        const TableModel* src = m_source;
        // A stable sort keeps source order among rows that compare equal on every key.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&keys, src](int a, int b) {
            for (const Key& k : keys) {
                const int c = src->compare(a, b, k.field);
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // Rows removed by a filter keep -1, which positionOfSourceRow and indexOfSourceRow report as
    // not shown.
    m_position.assign(n, -1);
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        m_position[m_rows[i]] = i;

    m_root->first = 0;
    m_root->last = static_cast<int>(m_rows.size());
    if (!m_groupColumns.empty())
        buildGroups(*m_root, 0);
}

// Splits node's range into runs of consecutive rows that compare equal on this level's field. Each
// run becomes a child, which splits in turn at the next level. For example, values A, A, B over
// [0,3) give children [0,2) and [2,3). A missing field yields one child covering the whole range,
// and an empty range yields none.
void GridProxyModel::buildGroups(Node& node, int level)
{
    const int field = m_columns[m_groupColumns[level]].field;
    auto addChild = [&](int first, int last) {
        auto child = std::make_unique<Node>();
        child->parent = &node;
        child->level = level;
        child->row = static_cast<int>(node.children.size());
        child->first = first;
        child->last = last;
        if (level + 1 < static_cast<int>(m_groupColumns.size()))
            buildGroups(*child, level + 1);
        node.children.push_back(std::move(child));
    };
    if (node.first >= node.last)
        return;
    int start = node.first;
    for (int i = node.first + 1; i < node.last; ++i) {
        if (field >= 0 && m_source->compare(m_rows[i - 1], m_rows[i], field) != 0) {
            addChild(start, i);
            start = i;
        }
    }
    addChild(start, node.last);
}

bool GridProxyModel::holdsGroups(const Node* node) const
{
    // True when the node's children are groups, not data rows. The root has level -1, so without
    // grouping its rows are data rows, and a node at the last group level holds data rows.
    return node->level + 1 < static_cast<int>(m_groupColumns.size());
}

// Count is the row count of the range, nulls included. Min and Max skip null cells, compare with
// the source's ordering and return the winning row's value. Any other kind adds up the valid
// values; Average divides by their number and is invalid when there are none. A sum over an
// integer field is truncated to qlonglong.
QVariant GridProxyModel::summaryValue(const Node& node, const GridSummaryItemDef& item, int field) const
{
    if (item.kind == SummaryKind::Count)
        return QVariant::fromValue<qlonglong>(node.last - node.first);
    if (field < 0)
        return {};
    const FieldType type = m_source->fieldType(field);
    if (item.kind == SummaryKind::Min || item.kind == SummaryKind::Max) {
        int best = -1;
        for (int i = node.first; i < node.last; ++i) {
            const int r = m_rows[i];
            if (m_source->isNull(r, field))
                continue;
            if (best < 0) {
                best = r;
                continue;
            }
            const int c = m_source->compare(r, best, field);
            if (item.kind == SummaryKind::Min ? c < 0 : c > 0)
                best = r;
        }
        return best < 0 ? QVariant() : m_source->value(best, field);
    }
    double sum = 0;
    int count = 0;
    for (int i = node.first; i < node.last; ++i) {
        const QVariant v = m_source->value(m_rows[i], field);
        if (!v.isValid())
            continue;
        sum += v.toDouble();
        ++count;
    }
    if (item.kind == SummaryKind::Average)
        return count ? QVariant(sum / count) : QVariant();
    if (type == FieldType::Integer)
        return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(sum));
    return sum;
}

QString GridProxyModel::groupText(const Node& node) const
{
    if (node.textReady)
        return node.text;
    const int column = m_groupColumns[node.level];
    const Column& c = m_columns[column];
    // Every row of a group shares the group value, so the first row's text stands for the group.
    QString text = (c.caption.isEmpty() ? c.fieldName : c.caption) + QStringLiteral(" : ");
    if (node.first < node.last)
        text += cellText(m_rows[node.first], column);
    if (!m_summaryItems.empty() && m_source) {
        QStringList items;
        for (const GridSummaryItemDef& item : m_summaryItems) {
            const int field = m_source->fieldIndex(item.fieldName);
            const QVariant v = summaryValue(node, item, field);
            // Formatting type: Count is always an integer and Average always a float. Other kinds
            // use the field's type, and an unknown field formats as an integer.
            FieldType type = field >= 0 ? m_source->fieldType(field) : FieldType::Integer;
            if (item.kind == SummaryKind::Count)
                type = FieldType::Integer;
            else if (item.kind == SummaryKind::Average)
                type = FieldType::Float;
            items.append(formatValue(v, type, item.format));
        }
        text += QStringLiteral("  ") + m_summaryBegin + items.join(m_summarySeparator) + m_summaryEnd;
    }
    node.text = text;
    node.textReady = true;
    return text;
}

// Returns the group node an index stands for, or null for a data row, an invalid index, or a row
// past the parent's children.
GridProxyModel::Node* GridProxyModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    auto* p = static_cast<Node*>(index.internalPointer());
    if (!p || !holdsGroups(p) || index.row() >= static_cast<int>(p->children.size()))
        return nullptr;
    return p->children[index.row()].get();
}

int GridProxyModel::sourceRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    auto* p = static_cast<Node*>(index.internalPointer());
    if (!p || holdsGroups(p))
        return -1;
    // Data row indexes are relative to their node's range; for example, row 2 under a node
    // starting at 10 maps to m_rows[12].
    const int pos = p->first + index.row();
    return pos >= 0 && pos < p->last ? m_rows[pos] : -1;
}

bool GridProxyModel::isGroup(const QModelIndex& index) const { return nodeOf(index) != nullptr; }

int GridProxyModel::groupLevel(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    return n ? n->level : -1;
}

int GridProxyModel::positionOfSourceRow(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < static_cast<int>(m_position.size()) ? m_position[sourceRow] : -1;
}

// Walks down the group levels by binary search. Children are ordered by first and cover their
// parent's range, so the containing child is the last one whose first is not above pos. For
// example, with children starting at 0, 4 and 9, pos 6 selects the child at 4, and the index gets
// row 2.
QModelIndex GridProxyModel::indexOfSourceRow(int sourceRow, int column) const
{
    const int pos = positionOfSourceRow(sourceRow);
    if (pos < 0)
        return {};
    Node* node = m_root.get();
    while (holdsGroups(node)) {
        auto& ch = node->children;
        auto it = std::upper_bound(ch.begin(), ch.end(), pos,
                                   [](int p, const std::unique_ptr<Node>& n) { return p < n->first; });
        if (it == ch.begin())
            return {};
        node = std::prev(it)->get();
    }
    return createIndex(pos - node->first, column, node);
}

std::vector<QModelIndex> GridProxyModel::groupIndexes() const
{
    std::vector<QModelIndex> out;
    // Lists group indexes depth-first, each group before its subgroups.
    auto walk = [&](auto&& self, const Node& node) -> void {
        if (!holdsGroups(&node))
            return;
        for (const auto& child : node.children) {
            out.push_back(createIndex(child->row, 0, const_cast<Node*>(&node)));
            self(self, *child);
        }
    };
    walk(walk, *m_root);
    return out;
}

QModelIndex GridProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    // Only column 0 of a group carries children.
    if (!node || (parent.isValid() && parent.column() != 0))
        return {};
    const int count = holdsGroups(node) ? static_cast<int>(node->children.size()) : node->last - node->first;
    if (row >= count)
        return {};
    return createIndex(row, column, node);
}

QModelIndex GridProxyModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // The parent index of an item is the index of the node stored in its internal pointer. That
    // node sits at p->row under p->parent, and items of the root have no parent.
    auto* p = static_cast<Node*>(child.internalPointer());
    if (!p || p == m_root.get() || !p->parent)
        return {};
    return createIndex(p->row, 0, p->parent);
}

int GridProxyModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!node)
        return 0;
    return holdsGroups(node) ? static_cast<int>(node->children.size()) : node->last - node->first;
}

int GridProxyModel::columnCount(const QModelIndex&) const { return static_cast<int>(m_columns.size()); }

bool GridProxyModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant GridProxyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    // A group index answers only the grouping roles; display and the others stay empty and are
    // drawn from GroupTextRole.
    if (const Node* node = nodeOf(index)) {
        switch (role) {
        case GroupTextRole:
            return groupText(*node);
        case IsGroupRole:
            return true;
        case SourceRowRole:
            return -1;
        default:
            return {};
        }
    }
    const int row = sourceRow(index);
    if (row < 0 || index.column() >= columnCount())
        return {};
    const Column& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(row, index.column());
    case Qt::EditRole:
        return c.field >= 0 ? m_source->value(row, c.field) : QVariant();
    case Qt::TextAlignmentRole:
        // An explicit column alignment overrides the source's alignment for that field.
        if (c.alignment != Qt::Alignment())
            return QVariant::fromValue(c.alignment);
        return c.field >= 0 ? m_source->data(m_source->index(row, c.field), Qt::TextAlignmentRole) : QVariant();
    case Qt::ForegroundRole:
        // The hook sees the source row and the proxy column; an invalid colour leaves the default
        // text colour.
        if (m_colorHook) {
            const QColor color = m_colorHook(*m_source, row, index.column());
            if (color.isValid())
                return color;
        }
        return {};
    case SourceRowRole:
        return row;
    case IsGroupRole:
        return false;
    case PickListRole:
        return c.pickList;
    default:
        return {};
    }
}

bool GridProxyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flag test rejects invalid indexes, group rows, read-only columns and unresolved fields
    // before the source is written.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = sourceRow(index);
    const Column& c = m_columns[index.column()];
    m_source->setValue(row, c.field, value);
    return true;
}

Qt::ItemFlags GridProxyModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (nodeOf(index))
        return f;
    f |= Qt::ItemNeverHasChildren;
    const int column = index.column();
    // Editing requires the proxy to be editable, the column not read-only and its field resolved.
    if (m_editable && column < columnCount() && !m_columns[column].readOnly && m_columns[column].field >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column& c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.caption.isEmpty() ? c.fieldName : c.caption;
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter;
        // Word wrap lets a caption take more than one header line.
        if (c.headerMaxLineCount > 1)
            a |= Qt::Alignment(Qt::TextWordWrap);
        return QVariant::fromValue(a);
    }
    default:
        return {};
    }
}

void GridProxyModel::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_sourceResetting || !topLeft.isValid())
        return;
    // The source's columns are field indexes, and columns here are matched through their resolved
    // field.
    const int firstField = topLeft.column(), lastField = bottomRight.column();
    auto touched = [&](int column) {
        const int f = column >= 0 && column < columnCount() ? m_columns[column].field : -1;
        return f >= firstField && f <= lastField;
    };
    // A change to the sort field, a group field or a filtered field can move rows, move them
    // between groups or hide them. With grouping on, a change to any summary field alters group
    // captions. Each of these cases needs a rebuild.
    bool structural = touched(m_sortColumn);
    for (int c : m_groupColumns)
        structural = structural || touched(c);
    for (int c = 0; c < static_cast<int>(m_filters.size()); ++c)
        structural = structural || (m_filters[c] && touched(c));
    if (!m_groupColumns.empty() && m_source) {
        for (const auto& item : m_summaryItems) {
            const int f = m_source->fieldIndex(item.fieldName);
            structural = structural || (f >= firstField && f <= lastField);
        }
    }
    if (structural) {
        rebuild(false);
        return;
    }
    // Otherwise only changed rows that are still shown are refreshed, each across all of its
    // columns.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QModelIndex first = indexOfSourceRow(r, 0);
        if (first.isValid())
            emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
    }
}

} // namespace quorist::widgets
