/*
 * Shows a TableModel through a GridProxyModel in a GridTreeView, with a group panel and a band row
 * stacked above it. The proxy does sorting, grouping and filtering. This class turns definitions,
 * layouts and user actions into proxy and header calls and reports rows by source row number.
 * m_widths keeps each column's own width without the tree indentation. m_applying stops header
 * resizes made by this code from being recorded as user widths. Focus is remembered in
 * m_lastFocusedRow and restored after each proxy rebuild.
 */
#include "widgets/DataGrid.h"

#include "widgets/BandHeader.h"
#include "widgets/GridHeaderView.h"
#include "widgets/GridItemDelegate.h"
#include "widgets/GridTreeView.h"
#include "widgets/GroupPanel.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace quorist::widgets {

namespace {
// The first entry of a filter list, which clears the column's filter.
const QString allEntry = QStringLiteral("(All)");
// Stands in for empty values in a filter list.
const QString blanksEntry = QStringLiteral("(Blanks)");

// Tabs and line breaks become spaces, so copied text keeps one row per line and one cell per tab.
QString cleanCell(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}
} // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    m_proxy = new GridProxyModel(this);
    m_view = new GridTreeView(this);
    m_header = new GridHeaderView(m_view);
    m_view->setHeader(m_header);
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new GridItemDelegate(m_view));
    // Cells cannot be edited until a definition with editing turns it on.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupPanel = new GroupPanel(this);
    m_bands = new BandHeader(m_header, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_bands);
    layout->addWidget(m_view);
    // The group panel and band row stay hidden until a definition's options show them.
    m_groupPanel->hide();
    m_bands->hide();

    // setDefinition replaces this handler according to its incrementalSearch option.
    m_view->setSearchHandler([this](const QString& text) { return incrementalSearch(text); });
    // The filter catches the view's resize, show and move events so the band row can follow them.
    m_view->installEventFilter(this);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::onCurrentChanged);
    connect(m_proxy, &GridProxyModel::rebuilt, this, &DataGrid::onRebuilt);
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = m_proxy->sourceRow(index);
        // Only rows that map to a source row are reported; negative results are skipped.
        if (row >= 0)
            emit doubleClicked(row);
    });
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, &DataGrid::onSortIndicatorChanged);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Stores the width the user dragged, without the tree indentation. With an indentation of
        // 20, dragging the tree column to 120 stores 100. Resizes made while m_applying is set are
        // not stored, and neither are sizes of 0.
        if (!m_applying && size > 0 && logical < static_cast<int>(m_widths.size()))
            m_widths[logical] = qMax(1, size - (logical == m_view->treePosition() ? treeIndent() : 0));
        updateBands();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        // A moved section can change which column is shown first, and that column carries the
        // tree.
        updateTreePosition();
        updateBands();
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, &DataGrid::updateBands);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::updateBands);
    connect(m_header, &GridHeaderView::filterButtonClicked, this, &DataGrid::openFilterMenu);
    connect(m_header, &GridHeaderView::ungroupDropped, this, &DataGrid::ungroup);
    connect(m_groupPanel, &GroupPanel::groupRequested, this, &DataGrid::groupBy);
    connect(m_groupPanel, &GroupPanel::ungroupRequested, this, &DataGrid::ungroup);
}

DataGrid::~DataGrid()
{
    // QWidget deletes the view, header and proxy after this body has run; the signals they
    // send while going must not reach a grid that is already half destroyed.
    m_view->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void DataGrid::setSource(TableModel* source) { m_proxy->setSource(source); }

TableModel* DataGrid::source() const { return m_proxy->source(); }

QTreeView* DataGrid::view() const { return m_view; }

void DataGrid::setDefinition(const GridDefinition& definition)
{
    // The stored options are read later, for header sorting and for the filter list height.
    m_definition = definition;
    const GridOptions& o = definition.options;
    const int n = static_cast<int>(definition.columns.size());

    std::vector<GridProxyModel::Column> columns;
    columns.reserve(n);
    for (const GridColumnDef& d : definition.columns) {
        GridProxyModel::Column c;
        c.fieldName = d.fieldName;
        c.caption = d.caption;
        c.displayFormat = d.displayFormat;
        c.alignment = d.alignment;
        c.readOnly = d.readOnly;
        c.pickList = d.pickList;
        c.headerMaxLineCount = d.headerMaxLineCount;
        columns.push_back(std::move(c));
    }
    // The header resizes from here until applyOrder are the grid's own, so they are not recorded
    // as user widths.
    m_applying = true;
    m_proxy->setSummary(definition.summaryItems, definition.summaryBeginText, definition.summaryEndText,
                        definition.summarySeparator);
    m_proxy->setEditable(o.editing);
    m_proxy->setFilterCaseInsensitive(o.filterCaseInsensitive);
    m_proxy->setColumns(std::move(columns));

    m_view->setSelectionMode(o.multiSelect ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(o.editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::SelectedClicked
                                      : QAbstractItemView::NoEditTriggers);
    // With incremental search off, the handler never finds anything, so typing selects no row.
    m_view->setSearchHandler(o.incrementalSearch ? std::function<bool(const QString&)>(
                                 [this](const QString& text) { return incrementalSearch(text); })
                                                 : std::function<bool(const QString&)>(
                                                     [](const QString&) { return false; }));
    m_header->setSortIndicatorShown(o.headerSort);
    m_header->setSectionsClickable(true);
    m_header->setFirstSectionMovable(true);
    m_header->setFilterButtons(o.filtering);
    m_header->setDragToGroup(o.showGroupPanel);
    m_groupPanel->setVisible(o.showGroupPanel);
    m_bands->setVisible(o.showBands);

    m_columnVisible.assign(n, true);
    m_widths.assign(n, 64);
    // Orders the columns by their index, and a column with a negative index uses its own position.
    // For indexes 2, -1 and 0 the keys are 2, 1 and 0, so the order is column 2, column 1, column
    // 0. stable_sort keeps equal keys in definition order.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int ia = definition.columns[a].index >= 0 ? definition.columns[a].index : a;
        const int ib = definition.columns[b].index >= 0 ? definition.columns[b].index : b;
        return ia < ib;
    });
    for (int c = 0; c < n; ++c) {
        // Each section is shown first so its width can be set. Hiding is done later by
        // afterGroupingChanged through refreshHeaderVisibility.
        m_header->setSectionHidden(c, false);
        m_columnVisible[c] = definition.columns[c].visible;
        m_widths[c] = definition.columns[c].width;
        m_header->resizeSection(c, definition.columns[c].width);
    }
    applyOrder(order);
    m_applying = false;

    QStringList bandCaptions;
    std::vector<Qt::Alignment> bandAlignments;
    for (const GridBandDef& b : definition.bands) {
        // A hidden band keeps its slot with an empty caption, so the bandIndex of each column
        // still points to the right band.
        bandCaptions.append(b.visible ? b.caption : QString());
        bandAlignments.push_back(b.alignment);
    }
    std::vector<int> columnBands;
    for (const GridColumnDef& d : definition.columns)
        columnBands.push_back(d.bandIndex);
    m_bands->setBands(bandCaptions, bandAlignments, columnBands);

    // A header whose captions may wrap gets room for its longest allowed caption.
    int lines = 1;
    for (const GridColumnDef& d : definition.columns)
        if (d.visible)
            lines = qMax(lines, d.headerMaxLineCount);
    // With a line spacing of 15 and at most 3 lines, the minimum height is 51. A minimum of 0 lets
    // the header size itself.
    m_header->setMinimumHeight(lines > 1 ? m_header->fontMetrics().lineSpacing() * lines + 6 : 0);

    std::vector<std::pair<int, int>> groups;
    for (int c = 0; c < n; ++c)
        if (definition.columns[c].groupIndex >= 0)
            groups.emplace_back(definition.columns[c].groupIndex, c);
    std::stable_sort(groups.begin(), groups.end());
    std::vector<int> groupColumns;
    for (const auto& g : groups)
        groupColumns.push_back(g.second);
    m_proxy->setGroupColumns(groupColumns);

    int sortColumn = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    // Only the first column marked sorted counts. With none marked, sortColumn stays -1 and the
    // grid is unsorted.
    for (int c = 0; c < n && sortColumn < 0; ++c)
        if (definition.columns[c].sorted) {
            sortColumn = c;
            order_ = definition.columns[c].sortOrder;
        }
    sortBy(sortColumn, order_);
    // Must come after setGroupColumns, because it hides the grouped and invisible columns and sets
    // the tree indentation.
    afterGroupingChanged();
    updateFilterMarks();
}

void DataGrid::applyOrder(const std::vector<int>& logicalOrder)
{
    // Moves each listed column into visual slot v. Later moves only shift sections after v, so the
    // earlier slots stay in place. Columns missing from the list end up after the listed ones.
    for (int v = 0; v < static_cast<int>(logicalOrder.size()); ++v) {
        const int from = m_header->visualIndex(logicalOrder[v]);
        if (from >= 0 && from != v)
            m_header->moveSection(from, v);
    }
    updateTreePosition();
}

int DataGrid::columnCount() const { return static_cast<int>(m_proxy->columns().size()); }

int DataGrid::columnByField(const QString& fieldName) const { return m_proxy->columnByField(fieldName); }

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount())
        return;
    m_columnVisible[column] = visible;
    refreshHeaderVisibility();
}

bool DataGrid::columnVisible(int column) const
{
    return column >= 0 && column < columnCount() && m_columnVisible[column];
}

void DataGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnCount() || width <= 0)
        return;
    m_widths[column] = width;
    // The tree column gets the indentation added on top of the given width.
    m_header->resizeSection(column, width + (column == m_view->treePosition() ? treeIndent() : 0));
}

int DataGrid::columnWidth(int column) const
{
    return column >= 0 && column < columnCount() ? m_widths[column] : 0;
}

void DataGrid::moveColumn(int column, int toVisualIndex)
{
    if (column < 0 || column >= columnCount())
        return;
    // The target slot is clamped to the range of columns.
    m_header->moveSection(m_header->visualIndex(column), qBound(0, toVisualIndex, columnCount() - 1));
}

int DataGrid::columnVisualIndex(int column) const { return m_header->visualIndex(column); }

std::vector<int> DataGrid::shownColumns() const
{
    std::vector<int> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && !m_header->isSectionHidden(logical))
            out.push_back(logical);
    }
    return out;
}

void DataGrid::refreshHeaderVisibility()
{
    const auto& groups = m_proxy->groupColumns();
    m_applying = true;
    for (int c = 0; c < columnCount(); ++c) {
        const bool grouped = std::find(groups.begin(), groups.end(), c) != groups.end();
        // A grouped column is hidden even if it is visible, since its values appear in the group
        // rows.
        const bool hide = !m_columnVisible[c] || grouped;
        if (m_header->isSectionHidden(c) != hide) {
            m_header->setSectionHidden(c, hide);
            if (!hide)
                m_header->resizeSection(c, m_widths[c]);
        }
    }
    m_applying = false;
    updateTreePosition();
    updateBands();
}

void DataGrid::updateTreePosition()
{
    int tree = -1;
    // The tree column is the first shown column in visual order.
    for (int v = 0; v < m_header->count() && tree < 0; ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && !m_header->isSectionHidden(logical))
            tree = logical;
    }
    if (tree >= 0 && m_view->treePosition() != tree)
        m_view->setTreePosition(tree);
    // Rows of grouped data are indented in the tree column; that column widens by the
    // indentation, so its own width stays for its values, however narrow it is.
    const bool applying = m_applying;
    m_applying = true;
    const int indent = treeIndent();
    for (int c = 0; c < columnCount() && c < static_cast<int>(m_widths.size()); ++c) {
        if (m_header->isSectionHidden(c))
            continue;
        const int size = m_widths[c] + (c == tree ? indent : 0);
        if (m_header->sectionSize(c) != size)
            m_header->resizeSection(c, size);
    }
    m_applying = applying;
}

int DataGrid::treeIndent() const
{
    const auto groups = static_cast<int>(m_proxy->groupColumns().size());
    if (groups == 0)
        return 0;
    // Covers one indentation per group level, plus one more when the root is decorated. With an
    // indentation of 20, two groups and a decorated root, that is 60.
    return m_view->indentation() * (groups + (m_view->rootIsDecorated() ? 1 : 0));
}

void DataGrid::updateBands()
{
    // isVisibleTo still lets the offset update while the grid itself is not yet shown.
    if (!m_bands->isVisible() && !m_bands->isVisibleTo(this))
        return;
    // The offset is the left edge of the header viewport in the band widget's coordinates.
    const int offset = m_header->viewport()->mapTo(this, QPoint(0, 0)).x() - m_bands->x();
    m_bands->setOffset(offset);
    m_bands->update();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                              || event->type() == QEvent::Move))
        updateBands();
    return QWidget::eventFilter(watched, event);
}

// Sorting

void DataGrid::sortBy(int column, Qt::SortOrder order)
{
    // An index past the last column means no sort. A negative index is passed on as it is.
    if (column >= columnCount())
        column = -1;
    // The flag makes onSortIndicatorChanged ignore the change this code makes itself.
    m_settingIndicator = true;
    m_header->setSortIndicator(column, order);
    m_settingIndicator = false;
    m_proxy->sort(column, order);
}

void DataGrid::onSortIndicatorChanged(int logical, Qt::SortOrder order)
{
    // Header clicks sort only when the definition allows header sorting.
    if (m_settingIndicator || !m_definition.options.headerSort)
        return;
    m_proxy->sort(logical, order);
}

int DataGrid::sortColumn() const { return m_proxy->sortColumn(); }

Qt::SortOrder DataGrid::sortOrder() const { return m_proxy->sortOrder(); }

// Grouping

void DataGrid::groupBy(int column, int level)
{
    if (column < 0 || column >= columnCount())
        return;
    std::vector<int> groups = m_proxy->groupColumns();
    // A column already grouped moves to the new level. With groups [2, 5], groupBy(5, 0) gives [5,
    // 2]. A level out of range appends the column as the last level.
    groups.erase(std::remove(groups.begin(), groups.end(), column), groups.end());
    if (level < 0 || level > static_cast<int>(groups.size()))
        level = static_cast<int>(groups.size());
    groups.insert(groups.begin() + level, column);
    m_proxy->setGroupColumns(groups);
    afterGroupingChanged();
}

void DataGrid::ungroup(int column)
{
    std::vector<int> groups = m_proxy->groupColumns();
    const auto it = std::remove(groups.begin(), groups.end(), column);
    // A column that is not grouped changes nothing.
    if (it == groups.end())
        return;
    groups.erase(it, groups.end());
    m_proxy->setGroupColumns(groups);
    afterGroupingChanged();
}

void DataGrid::ungroupAll()
{
    if (m_proxy->groupColumns().empty())
        return;
    m_proxy->setGroupColumns({});
    afterGroupingChanged();
}

std::vector<int> DataGrid::groupColumns() const { return m_proxy->groupColumns(); }

void DataGrid::afterGroupingChanged()
{
    const auto& groups = m_proxy->groupColumns();
    QStringList captions;
    for (int c : groups) {
        const auto& col = m_proxy->columns()[c];
        // A column without a caption is named by its field.
        captions.append(col.caption.isEmpty() ? col.fieldName : col.caption);
    }
    m_groupPanel->setGroups(groups, captions);
    // Must come before refreshHeaderVisibility, because treeIndent depends on the root decoration.
    m_view->setRootIsDecorated(!groups.empty());
    refreshHeaderVisibility();
}

void DataGrid::expandAll() { m_view->expandAll(); }

void DataGrid::collapseAll() { m_view->collapseAll(); }

// Filtering

void DataGrid::setFilter(int column, const QString& value)
{
    m_proxy->setFilter(column, value);
    updateFilterMarks();
}

void DataGrid::clearFilter(int column)
{
    m_proxy->clearFilter(column);
    updateFilterMarks();
}

void DataGrid::clearFilters()
{
    m_proxy->clearFilters();
    updateFilterMarks();
}

void DataGrid::updateFilterMarks()
{
    for (int c = 0; c < columnCount(); ++c)
        m_header->setFilterActive(c, m_proxy->hasFilter(c));
}

QStringList DataGrid::filterValues(int column) const
{
    QStringList out{allEntry};
    for (const QString& v : m_proxy->distinctValues(column))
        out.append(v.isEmpty() ? blanksEntry : v);
    return out;
}

void DataGrid::openFilterMenu(int column, const QPoint& globalPos)
{
    auto* list = new QListWidget(this);
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->addItems(filterValues(column));
    // The list shows at least 1 row and at most as many as it has. With 30 values and a setting of
    // 8, it is 8 rows tall.
    const int rows = qMin(list->count(), qMax(1, m_definition.options.filterDropDownRows));
    const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : fontMetrics().height() + 4;
    // The list is as wide as the column, or as the widest entry plus 30 if that is wider.
    list->resize(qMax(m_header->sectionSize(column), list->sizeHintForColumn(0) + 30),
                 rows * rowHeight + 2 * list->frameWidth());
    list->move(globalPos);
    connect(list, &QListWidget::itemClicked, this, [this, list, column](QListWidgetItem* item) {
        const QString text = item->text();
        // The first entry clears the filter. The blanks entry filters for an empty value.
        if (item == list->item(0))
            clearFilter(column);
        else
            setFilter(column, text == blanksEntry ? QString(QLatin1String("")) : text);
        list->close();
    });
    list->show();
}

// Rows

int DataGrid::shownRowCount() const { return static_cast<int>(m_proxy->shownRows().size()); }

std::vector<int> DataGrid::shownRows() const { return m_proxy->shownRows(); }

int DataGrid::focusedSourceRow() const { return m_proxy->sourceRow(m_view->currentIndex()); }

void DataGrid::setFocusedSourceRow(int sourceRow)
{
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    // Keeps the current column if it is shown, otherwise uses the first shown column.
    if (column < 0 || m_header->isSectionHidden(column)) {
        const auto shown = shownColumns();
        column = shown.empty() ? 0 : shown.front();
    }
    const QModelIndex index = m_proxy->indexOfSourceRow(sourceRow, column);
    if (!index.isValid())
        return;
    // Expands the enclosing groups so the row can be seen.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_view->expand(p);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

std::vector<int> DataGrid::selectedSourceRows() const
{
    std::vector<int> positions;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection()) {
        // Ranges can repeat a row, for example when it is selected in pieces. So rows go through
        // their shown positions, which are sorted and deduplicated. The result lists each row
        // once, in shown order.
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const int row = m_proxy->sourceRow(m_proxy->index(r, 0, range.parent()));
            if (row >= 0)
                positions.push_back(m_proxy->positionOfSourceRow(row));
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<int> rows;
    rows.reserve(positions.size());
    for (int p : positions)
        if (p >= 0)
            rows.push_back(m_proxy->shownRows()[p]);
    return rows;
}

void DataGrid::selectSourceRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = m_proxy->indexOfSourceRow(row, 0);
        if (!index.isValid())
            continue;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            m_view->expand(p);
        // Selects the full width of the row. Rows that are not shown are skipped.
        selection.select(index, index.siblingAtColumn(columnCount() - 1));
    }
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::selectAll() { m_view->selectAll(); }

QString DataGrid::cellText(int sourceRow, int column) const { return m_proxy->cellText(sourceRow, column); }

void DataGrid::setCellColorHook(CellColorHook hook)
{
    m_proxy->setCellColorHook(std::move(hook));
    // Repaints so the new colours show at once.
    m_view->viewport()->update();
}

// Copying

QString DataGrid::copyText(bool selectedOnly) const
{
    // Grouped columns first (their values are not in the shown columns), then the shown ones.
    std::vector<int> columns = m_proxy->groupColumns();
    for (int c : shownColumns())
        if (std::find(columns.begin(), columns.end(), c) == columns.end())
            columns.push_back(c);
    QString text;
    QStringList cells;
    for (int c : columns)
        cells.append(cleanCell(m_proxy->headerData(c, Qt::Horizontal).toString()));
    // A header line comes first, then one line per row, each ending in a line break.
    text += cells.join(u'\t') + u'\n';
    const std::vector<int> rows = selectedOnly ? selectedSourceRows() : m_proxy->shownRows();
    for (int row : rows) {
        cells.clear();
        for (int c : columns)
            cells.append(cleanCell(m_proxy->cellText(row, c)));
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void DataGrid::copyAllToClipboard() { QApplication::clipboard()->setText(copyText(false)); }

void DataGrid::copySelectedToClipboard() { QApplication::clipboard()->setText(copyText(true)); }

void DataGrid::copyToClipboard()
{
    // Two or more selected rows copy just the selection. Otherwise every shown row is copied.
    QApplication::clipboard()->setText(copyText(selectedSourceRows().size() >= 2));
}

// Incremental search

int DataGrid::searchColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    // Searches the current column if it is shown, otherwise the first shown column.
    if (current.isValid() && !m_header->isSectionHidden(current.column()))
        return current.column();
    const auto shown = shownColumns();
    return shown.empty() ? -1 : shown.front();
}

bool DataGrid::incrementalSearch(const QString& text)
{
    const int column = searchColumn();
    const auto& rows = m_proxy->shownRows();
    const int n = static_cast<int>(rows.size());
    if (column < 0 || n == 0 || text.isEmpty())
        return false;
    // Starts at the focused row, or 0 without one, and wraps around. With 10 rows and a start of
    // 7, it checks positions 7, 8, 9, then 0 to 6. The focused row is checked first.
    const int start = qMax(0, m_proxy->positionOfSourceRow(focusedSourceRow()));
    for (int i = 0; i < n; ++i) {
        const int row = rows[(start + i) % n];
        // A match is a case-insensitive prefix of the cell text.
        if (m_proxy->cellText(row, column).startsWith(text, Qt::CaseInsensitive)) {
            const QModelIndex index = m_proxy->indexOfSourceRow(row, column);
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                m_view->expand(p);
            m_view->selectionModel()->setCurrentIndex(index,
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_view->scrollTo(index);
            return true;
        }
    }
    return false;
}

// Layout

GridLayout DataGrid::saveLayout() const
{
    GridLayout layout;
    // Columns are saved in logical order, each with its visual index, width and visibility.
    for (int c = 0; c < columnCount(); ++c)
        layout.columns.push_back({m_proxy->columns()[c].fieldName, m_header->visualIndex(c), m_widths[c],
                                  static_cast<bool>(m_columnVisible[c])});
    if (sortColumn() >= 0) {
        layout.sortField = m_proxy->columns()[sortColumn()].fieldName;
        layout.sortOrder = sortOrder();
    }
    for (int c : m_proxy->groupColumns())
        layout.groupFields.append(m_proxy->columns()[c].fieldName);
    return layout;
}

void DataGrid::restoreLayout(const GridLayout& layout)
{
    std::vector<std::pair<int, int>> order; // visual index, column
    m_applying = true;
    for (const GridLayout::Column& lc : layout.columns) {
        const int c = columnByField(lc.fieldName);
        // Fields the grid does not have are skipped.
        if (c < 0)
            continue;
        order.emplace_back(lc.visualIndex, c);
        // A saved width of 0 or less keeps the current width.
        if (lc.width > 0) {
            m_widths[c] = lc.width;
            m_header->resizeSection(c, lc.width);
        }
        m_columnVisible[c] = lc.visible;
    }
    m_applying = false;
    // Columns are ordered by saved visual index. Columns not in the layout follow in logical
    // order.
    std::stable_sort(order.begin(), order.end());
    std::vector<int> logical;
    for (const auto& o : order)
        logical.push_back(o.second);
    for (int c = 0; c < columnCount(); ++c)
        if (std::find(logical.begin(), logical.end(), c) == logical.end())
            logical.push_back(c);
    applyOrder(logical);

    std::vector<int> groups;
    for (const QString& f : layout.groupFields) {
        const int c = columnByField(f);
        if (c >= 0)
            groups.push_back(c);
    }
    m_proxy->setGroupColumns(groups);
    // An empty sort field means no sort.
    sortBy(layout.sortField.isEmpty() ? -1 : columnByField(layout.sortField), layout.sortOrder);
    // Applies the restored visibility and grouping to the header.
    afterGroupingChanged();
}

// Focus

void DataGrid::onCurrentChanged()
{
    const int row = focusedSourceRow();
    // Reports only real changes of the focused source row.
    if (row == m_lastFocusedRow)
        return;
    m_lastFocusedRow = row;
    emit focusedRowChanged(row);
}

void DataGrid::onRebuilt(bool sourceReset)
{
    QModelIndex target;
    // After a rebuild that is not a source reset, focus goes back to the previous row if it is
    // still shown. Otherwise it goes to the first row.
    if (!sourceReset && m_lastFocusedRow >= 0)
        target = m_proxy->indexOfSourceRow(m_lastFocusedRow, qMax(0, searchColumn()));
    if (target.isValid()) {
        for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
            m_view->expand(p);
    } else {
        target = m_proxy->index(0, qMax(0, searchColumn()));
    }
    if (target.isValid())
        m_view->selectionModel()->setCurrentIndex(target,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called directly so a change of focused row is reported even when no current index could be
    // set.
    onCurrentChanged();
}

} // namespace quorist::widgets
