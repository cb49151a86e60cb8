// The Rank History page opened on a year of history: 200,000 ranking rows of client 0 in an
// embedded database (50 keywords, 4 sites, 4 engines, 250 sampling days over 365 days).
// Measured: showing the page with "Show History" checked, from the statement to the painted
// grid (the statement runs, every row is read with its Traffic into the grid's model, the
// window paints). Goal: under 2 s and a peak memory under 300 MB.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"
#include "desktop/LookupPage.h"
#include "desktop/RankHistoryPage.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmMain.h"
#include "shared/IniFile.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"
#include "widgets/DataGrid.h"
#include "widgets/QueryModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

using namespace quorist;

namespace {

constexpr int RowCount = 200000;

void populate(test::TempDatabase& db)
{
    for (int s = 0; s < 4; ++s)
        db.exec("insert into sites(clientid,site,sitetype) values (0,'site" + std::to_string(s) + ".com','" +
                (s == 3 ? "Affiliate" : "Main Site") + "')");
    for (int k = 0; k < 50; ++k)
        db.exec("insert into keywords(clientid,keyword,searchcount,lastrankdate) values (0,'keyword phrase " +
                std::to_string(k) + "'," + std::to_string(100 + 997 * k) + ",cast('today' as date))");
    // 250 sampling days spread over the last 365; positions 1 to 120 (above 100 give no traffic).
    db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking,lastranking,datecreated) "
            "with recursive d(n) as (select 0 from rdb$database union all select n+1 from d where n<249) "
            "select k.keywordid, s.siteid, e.engineid, "
            "1+mod(k.keywordid*7+s.siteid*13+e.engineid*3+d.n,120), mod(d.n,50), "
            "cast('today' as date)-cast(d.n*73/50 as integer) "
            "from keywords k cross join sites s cross join keywordengines e cross join d");
}

void BM_RankHistoryPageYearOfHistory(benchmark::State& state)
{
    test::TempHome home;
    test::TempDatabase db;
    populate(db);
    const long long stored = db.scalar("select count(*) from keywordrankings").asInteger();
    if (stored != RowCount) {
        state.SkipWithError("the database does not hold 200,000 rankings");
        return;
    }
    home.writeSettings("[settings]\nDatabase=" + db.path() + "\n");
    desktop::TdmMain dm{IniFile()};
    auto window = std::make_unique<desktop::TfrmMain>(dm, [](QDialog&) { return 0; });
    window->resize(1000, 700);
    window->show();
    QApplication::processEvents();
    desktop::RankHistoryPage& page = *window->tabRankHistory;
    page.cbShowRankingHistory->setChecked(true); // a year; no refresh until the page is shown
    const double before = quorist::bench::CurrentRssMb();

    for (auto _ : state) {
        window->setActivePage(window->tabRankHistory); // fills the page
        window->repaint();
        page.dxDBGrid2->view()->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        if (page.dxDBGrid2->shownRowCount() != RowCount)
            state.SkipWithError("rows missing from the grid");
        window->setActivePage(window->tabLookup);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = RowCount;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = quorist::bench::CurrentRssMb();
    state.counters["peak_rss_MB"] = quorist::bench::PeakRssMb();
}
BENCHMARK(BM_RankHistoryPageYearOfHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return quorist::bench::RunWidgetBenchmarks(argc, argv);
}
