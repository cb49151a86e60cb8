// 200,000 rows into a memory table shown by the data grid, sorted and grouped by one column.
// Goal: under 2 s for fill + sort + group + first paint, peak memory under 300 MB.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"
#include "widgets/DataGrid.h"
#include "widgets/MemData.h"

#include <QApplication>
#include <QDateTime>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorist::widgets;

namespace {

// rowCount sets the loop length of fill, the reserve, the "rows" counters and the check at the end
// of BM_GridFillSortGroup. 200,000 rows spread evenly over the 2,000 keywords gives each keyword
// exactly 100 rows.
constexpr int rowCount = 200000;

// These are nine fields, with a length on each Text field. Columns in definition refer to them by
// name.
void defineFields(MemData& md)
{
    md.addFieldDef("RANKING", FieldType::Integer);
    md.addFieldDef("lastranking", FieldType::Integer);
    md.addFieldDef("DATECREATED", FieldType::DateTime);
    md.addFieldDef("KEYWORD", FieldType::Text, 100);
    md.addFieldDef("SEARCHCOUNT", FieldType::Integer);
    md.addFieldDef("Traffic", FieldType::Integer);
    md.addFieldDef("SITE", FieldType::Text, 100);
    md.addFieldDef("SITETYPE", FieldType::Text, 20);
    md.addFieldDef("ENGINE", FieldType::Text, 20);
}

// Rows like a year of rank history: 2,000 keywords, 25 sites, 4 engines.
void fill(MemData& md)
{
    static const QString engines[] = {"Google", "FAST", "AltaVista", "Inktomi"};
    std::vector<QString> keywords, sites;
    // 7919 is odd and not a multiple of 5, so it shares no factor with 2000. The phrase numbers
    // are therefore a reordering of 0 to 1999, each appearing once: i=1 gives 1919 and i=2 gives
    // 1838.
    for (int i = 0; i < 2000; ++i)
        keywords.push_back(QStringLiteral("keyword phrase %1").arg((i * 7919) % 2000));
    // Row i takes sites[(i / 7) % 25], so seven rows in a row share a site and the pattern repeats
    // every 175 rows.
    for (int i = 0; i < 25; ++i)
        sites.push_back(QStringLiteral("site%1.com").arg(i));
    std::vector<QDateTime> days; // a database date arrives as a date and a time of day
    for (int d = 0; d < 365; ++d)
        days.push_back(QDateTime(QDate(2024, 1, 1).addDays(d), QTime(0, 0), Qt::UTC));
    // fill runs again on the same table in BM_GridFillSortGroup, which then expects exactly
    // rowCount shown rows. So the table is closed and reopened inside the update bracket before
    // any row is appended.
    md.beginUpdate();
    md.Close();
    md.Open();
    md.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        md.Append();
        // The result runs from 1 to 100; i=3 gives 1 + 93 = 94. Even the largest product, 199,999
        // × 131 for SEARCHCOUNT, stays far below the int limit.
        md.setFieldValue("RANKING", 1 + (i * 31) % 100);
        md.setFieldValue("lastranking", 1 + (i * 17) % 100);
        md.setFieldValue("DATECREATED", days[i % 365]);
        md.setFieldValue("KEYWORD", keywords[i % keywords.size()]);
        md.setFieldValue("SEARCHCOUNT", (i * 131) % 50000);
        md.setFieldValue("Traffic", (i * 13) % 900);
        md.setFieldValue("SITE", sites[(i / 7) % sites.size()]);
        // Any nonzero remainder is true, so rows 1, 2, 4, 5… are "Main Site" and every third row,
        // starting at 0, is "Competitor".
        md.setFieldValue("SITETYPE", i % 3 ? "Main Site" : "Competitor");
        md.setFieldValue("ENGINE", engines[i % 4]);
        md.Post();
    }
    md.endUpdate();
}

GridDefinition definition()
{
    GridDefinition d;
    // There are four bands, matching bandIndex 0 to 3 in the columns below. The last two are given
    // width 0.
    d.bands = {{"Ranking Information", 272}, {"Estimated Monthly Traffic", 122}, {"Site Information", 0},
               {"Search", 0}};
    // An omitted format becomes an empty display format.
    auto col = [](const char* caption, const char* field, int width, int band, const char* format = "") {
        GridColumnDef c;
        c.caption = caption;
        c.fieldName = field;
        c.width = width;
        c.bandIndex = band;
        c.displayFormat = format;
        return c;
    };
    // The benchmarks address columns by position here. 0 is Now (RANKING), 3 is Keyword and 6 is
    // Site.
    d.columns = {col("Now", "RANKING", 45, 0), col("Prev", "lastranking", 45, 0),
                 col("Date", "DATECREATED", 62, 0, "mm/dd/yy"), col("Keyword", "KEYWORD", 122, 0),
                 col("Queries", "searchcount", 62, 1), col("Clicks", "Traffic", 63, 1, "#,"),
                 col("Site", "SITE", 96, 2), col("Type", "sitetype", 65, 2), col("Engine", "ENGINE", 57, 3)};
    d.summaryItems = {{"RANKING", SummaryKind::Min, "Top Rank: #"},
                      {"SEARCHCOUNT", SummaryKind::Max, "Max Searches: #,"},
                      {"Traffic", SummaryKind::Max, "Max Traffic: #,"}};
    // The chained assignment sets all four options to true.
    d.options.showBands = d.options.showGroupPanel = d.options.multiSelect = d.options.filtering = true;
    return d;
}

// The grid on the table, with the rank history layout, shown and painted once.
void showGrid(DataGrid& grid, MemData& md)
{
    // Showing then processing events lets the first show and paint finish before any timing
    // begins.
    grid.setSource(&md);
    grid.setDefinition(definition());
    grid.resize(900, 600);
    grid.show();
    QApplication::processEvents();
}

void BM_FillMemData(benchmark::State& state)
{
    // Each iteration builds a new table, so defining the fields is timed along with the fill. No
    // grid is involved.
    for (auto _ : state) {
        MemData md;
        defineFields(md);
        fill(md);
        benchmark::DoNotOptimize(md.RecordCount());
    }
    state.counters["rows"] = rowCount;
    // ru_maxrss is the highest mark of the whole process, so this also reflects any benchmark that
    // ran earlier in the same run.
    state.counters["peak_rss_MB"] = quorist::bench::PeakRssMb();
}
BENCHMARK(BM_FillMemData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole road: fill the table the grid shows, sort by Now, group by Keyword, paint.
void BM_GridFillSortGroup(benchmark::State& state)
{
    MemData md;
    defineFields(md);
    // The grid is shown on the empty table before the loop, so the timed part starts with the fill
    // it displays.
    DataGrid grid;
    showGrid(grid, md);
    for (auto _ : state) {
        fill(md);
        grid.sortBy(0, Qt::AscendingOrder);
        grid.groupBy(3);
        // repaint paints the viewport at once instead of scheduling it. processEvents then drains
        // whatever else was queued.
        grid.view()->viewport()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.shownRowCount());
        // Removing the grouping and sort is left out of the time, so each iteration starts from an
        // unsorted, ungrouped grid.
        state.PauseTiming();
        grid.ungroupAll();
        grid.sortBy(-1);
        state.ResumeTiming();
    }
    // This checks only the state left by the last iteration.
    if (grid.shownRowCount() != rowCount)
        state.SkipWithError("rows missing");
    state.counters["rows"] = rowCount;
    state.counters["peak_rss_MB"] = quorist::bench::PeakRssMb();
}
BENCHMARK(BM_GridFillSortGroup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Re-sorting and re-grouping rows already loaded (header click, drop on the group panel).
void BM_GridResortRegroup(benchmark::State& state)
{
    MemData md;
    defineFields(md);
    fill(md);
    DataGrid grid;
    showGrid(grid, md);
    int i = 0;
    for (auto _ : state) {
        // i=0 gives Descending, then Ascending, and so on, so every iteration reverses the
        // previous order.
        grid.sortBy(3, (i++ % 2) ? Qt::AscendingOrder : Qt::DescendingOrder); // text column
        grid.groupBy(6);
        // Grouping by Site makes 25 groups, and expanding them all puts every row into view.
        grid.expandAll();
        QApplication::processEvents();
        state.PauseTiming();
        grid.ungroupAll();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = quorist::bench::PeakRssMb();
}
BENCHMARK(BM_GridResortRegroup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Filtering by a drop-down value and listing a column's values for the drop-down.
void BM_GridFilter(benchmark::State& state)
{
    MemData md;
    defineFields(md);
    fill(md);
    DataGrid grid;
    showGrid(grid, md);
    for (auto _ : state) {
        // This lists the Keyword column's values, the drop-down's contents.
        const QStringList values = grid.filterValues(3);
        grid.setFilter(3, "KEYWORD PHRASE 7"); // case-blind: 100 rows
        QApplication::processEvents();
        benchmark::DoNotOptimize(values.size());
        state.PauseTiming();
        // This is read while the timer is paused and overwritten each pass, so it reports the last
        // iteration.
        state.counters["shown"] = grid.shownRowCount();
        grid.clearFilters();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = quorist::bench::PeakRssMb();
}
BENCHMARK(BM_GridFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return quorist::bench::RunWidgetBenchmarks(argc, argv);
}
