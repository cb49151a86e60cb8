#pragma once
// Plain description of a grid: bands, columns, summary items and options. A grid is
// configured from it as a whole (DataGrid::setDefinition), which is also how "Default
// View" puts the design-time layout back; a form-definition reader fills it.

#include <QString>
#include <QStringList>
#include <Qt>

#include <vector>

namespace quorist::widgets {

enum class SummaryKind { Count, Sum, Min, Max, Average };

struct GridBandDef {
    QString caption;
    int width = 0; // informative: a band spans its columns
    Qt::Alignment alignment = Qt::AlignLeft;
    bool visible = true;
};

struct GridColumnDef {
    QString fieldName;             // field of the source model (case-blind)
    QString caption;               // header text; the field name when empty
    int width = 64;
    bool visible = true;
    int index = -1;                // shown position; -1 = definition order
    QString displayFormat;         // "#,", "#.00", "mm/dd/yy"...; empty = the field's own
    int bandIndex = 0;             // index into GridDefinition::bands
    Qt::Alignment alignment;       // none = by the field's type (numbers right, others left)
    int headerMaxLineCount = 1;    // header text may wrap to this many lines
    bool readOnly = true;          // editable only with GridOptions::editing
    QStringList pickList;          // a drop-down of these values when edited
    int groupIndex = -1;           // grouping level (0 first); -1 = not grouped
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool sorted = false;           // the design-time sort column
};

struct GridSummaryItemDef {
    QString fieldName;
    SummaryKind kind = SummaryKind::Count;
    QString format; // number format of the item's text, e.g. "Max Searches: #,"
};

struct GridOptions {
    bool showBands = false;
    bool showGroupPanel = false;
    bool headerSort = true;         // a header click sorts
    bool incrementalSearch = true;  // typing finds the next matching row in the focused column
    bool multiSelect = false;       // several rows selected at once (extended selection)
    bool filtering = false;         // filter drop-down per column
    bool filterCaseInsensitive = true;
    int filterDropDownRows = 20;    // rows shown at once in a filter drop-down
    bool editing = false;           // cells of non-read-only columns are edited in place
    QString keyField;               // carried for the definition reader; the grid keys rows by source row
};

struct GridDefinition {
    std::vector<GridBandDef> bands; // empty: one implicit band without caption
    std::vector<GridColumnDef> columns;
    // The one summary group of group rows: beginText + items joined by separator + endText.
    std::vector<GridSummaryItemDef> summaryItems;
    QString summaryBeginText = QStringLiteral("(");
    QString summaryEndText = QStringLiteral(")");
    QString summarySeparator = QStringLiteral(", ");
    GridOptions options;
};

// What the user can change and "Default View" puts back: shown order, widths, visibility,
// sort and grouping. Columns are named by field.
struct GridLayout {
    struct Column {
        QString fieldName;
        int visualIndex = 0;
        int width = 0;
        bool visible = true;
    };
    std::vector<Column> columns;
    QString sortField;   // empty = unsorted
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QStringList groupFields; // outermost first
    bool operator==(const GridLayout& o) const;
};

} // namespace quorist::widgets
