// The Rank History page on a real embedded database: the statement built from the filter box
// and the three check boxes, what it keeps, the Traffic estimate, group summaries, copying,
// graphing the current row, and Default View bringing back the designed grid.

#include "DesktopTestSupport.h"
#include "ScreenshotSupport.h"

#include "desktop/RankChartView.h"
#include "desktop/RankHistoryPage.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"
#include "widgets/DataGrid.h"
#include "widgets/GridProxyModel.h"
#include "widgets/QueryModel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <set>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::RankHistoryPage;
using quorist::desktop::TfrmMain;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

namespace {

// The fixed start of every Rank History statement, to which RankHistorySql appends conditions. It
// joins client 0's sites to their keywords, rankings and engine short names. Client 0 is fixed
// here, so other clients' rows never match.
const std::string Select =
    "select kr.seqid,kr.datecreated,kr.ranking,kr.lastranking,kr.engineid, k.keyword,k.searchcount,k.keywordid, "
    "s.site, s.siteid,s.sitetype,e.shortname as engine from sites s join keywords k on k.clientid=s.clientid join "
    "KEYWORDRANKINGS kr on (kr.keywordid=k.keywordid and kr.siteid=s.siteid) join keywordengines e on "
    "e.engineid=kr.engineid where s.clientid=0";

// Conditions are appended in a fixed order: keyword, then competitor exclusion (followed by two
// blanks), then the date window. The window is 6 days back without history and 365 with it. The
// filter goes in as typed with only single quotes doubled, so "o'brien" gives
// k.keyword='o''brien'. Blanks are kept, and % and _ stay LIKE wildcards.
TEST(RankHistoryStatement, IsBuiltFromTheFilterAndTheCheckBoxes)
{
    struct Case {
        std::string filter;
        bool exact, hide, history;
        std::string tail;
    };
    const Case cases[] = {
        {"", false, false, false, " and kr.datecreated>'TODAY'-6"},
        {"", true, true, true, " and s.sitetype <> 'Competitor'  and kr.datecreated>'TODAY'-365"},
        {"shoes", false, true, false, " and k.keyword like '%shoes%' and s.sitetype <> 'Competitor'  and kr.datecreated>'TODAY'-6"},
        {"shoes", true, false, true, " and k.keyword='shoes' and kr.datecreated>'TODAY'-365"},
        {"o'brien", true, false, false, " and k.keyword='o''brien' and kr.datecreated>'TODAY'-6"},
        {"it's a 'test'", false, false, false, " and k.keyword like '%it''s a ''test''%' and kr.datecreated>'TODAY'-6"},
        {"  ", false, false, false, " and k.keyword like '%  %' and kr.datecreated>'TODAY'-6"},
        {"50%_off", false, false, false, " and k.keyword like '%50%_off%' and kr.datecreated>'TODAY'-6"},
        {" Shoes ", true, false, false, " and k.keyword=' Shoes ' and kr.datecreated>'TODAY'-6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RankHistoryPage::RankHistorySql(c.filter, c.exact, c.hide, c.history), Select + c.tail)
            << "filter [" << c.filter << "]";
}

// The first group gives worked values. 1000 searches at position 1 show 3 at position 7 but 7 on
// engine 2. At position 100, 2858 searches still show 1 while 2857 show 0, so the cut-off between
// them is exact. Elsewhere in this file, 15 clicks show 7, 26 show 13 and 1399 show 699.
TEST(RankHistoryTraffic, FollowsTheClickFormulaAndTheDisplayFactor)
{
    struct Case {
        std::int64_t searches, ranking, engine;
        std::int32_t traffic;
    };
    // Positions outside 1..100, engines 0 and 5, and zero searches all give 0. Position 1000 on
    // engine 3 also gives 0.
    const Case cases[] = {
        {100, 1, 1, 6},     {1000, 7, 1, 3},   {2970, 1, 1, 207}, {1000, 1, 2, 7},
        {10000, 100, 1, 3}, {2858, 100, 1, 1}, {2857, 100, 1, 0},
        // Outside the tables: no clicks.
        {100000, 101, 1, 0}, {100000, 1000, 3, 0}, {100000, 0, 1, 0}, {100000, -1, 1, 0},
        {100000, 1, 0, 0},   {100000, 1, 5, 0},    {0, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RankHistoryPage::RankHistoryTraffic(c.searches, c.ranking, c.engine), c.traffic)
            << c.searches << " searches, position " << c.ranking << ", engine " << c.engine;
}

// The fixture sets up client 0's sites of each type plus old.com, added with "N" and called
// removed. It also adds a site and a "shoes" keyword for client 1, whose rows must never show.
// Rankings are placed 0, 30 and 400 days back to test the 6- and 365-day windows.
class RankHistoryTest : public DesktopTest {
protected:
    void SetUp() override
    {
        // Fixed to US English so group summaries format numbers with comma thousands separators,
        // as in "2,970".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The data module must exist before page() builds the window on it.
        makeDataModule();
        own = addSite("own.com", "Main Site");
        rival = addSite("rival.com", "Competitor");
        partner = addSite("partner.com", "Affiliate");
        removed = addSite("old.com", "Main Site", "N");
        const int otherSite = addSite("other.com", "Main Site", "Y", 1);

        shoes = keyword("shoes", 2970);
        cheap = keyword("cheap shoes", 1000);
        store = keyword("shoes store", 100);
        obrien = keyword("o'brien tools", 10000);
        blanks = keyword("a  b", 500);
        underscore = keyword("abc_def", 10);
        lookalike = keyword("abcxdef", 10);
        const int otherKeyword = keyword("shoes", 5000, 1);

        // Today: every keyword for the own site on Google.
        for (int k : {shoes, cheap, store, obrien, blanks, underscore, lookalike})
            addRanking(k, own, 1, 1, 0);
        addRanking(shoes, rival, 1, 2, 0);
        addRanking(shoes, partner, 3, 4, 0);
        // old.com's row still shows by default: nothing in the statement looks at that site's "N".
        addRanking(shoes, removed, 1, 9, 0);
        addRanking(cheap, own, 2, 1, 0); // engine 2, 1000 searches: 15 clicks, Traffic 7
        // Engine 4 at position 101 lies beyond the tables, so Traffic is 0.
        addRanking(store, own, 4, 101, 0);
        // A month and more than a year ago.
        addRanking(shoes, own, 1, 5, 30);
        addRanking(shoes, rival, 1, 6, 30);
        addRanking(shoes, own, 1, 7, 400);
        // Client 1's rows never appear.
        addRanking(otherKeyword, otherSite, 1, 1, 0);
    }

    // Inserts a client's keyword ranked today and returns the largest keywordid as its id.
    // EscapeQuotes keeps "o'brien tools" valid in the statement.
    int keyword(const std::string& text, int searches, int client = 0)
    {
        db.exec("insert into keywords(clientid,keyword,searchcount,lastrankdate) values (" + std::to_string(client) +
                ",'" + EscapeQuotes(text) + "'," + std::to_string(searches) + ",cast('today' as date))");
        return static_cast<int>(db.scalar("select max(keywordid) from keywords").asInteger());
    }

    // Builds the main window only on first use, so a test can change the database before the page
    // first loads. The callable given answers 0 for every QDialog it is handed.
    RankHistoryPage& page()
    {
        if (!window) {
            window = std::make_unique<TfrmMain>(*dm, [](QDialog&) { return 0; });
            window->resize(1000, 700);
            window->setActivePage(window->tabRankHistory); // shows and fills the page
        }
        return *window->tabRankHistory;
    }

    // The rows the page holds, as "keyword|site|days ago" (days ago from the row's date).
    std::multiset<std::string> rows()
    {
        const auto& model = *page().dsRankHistory;
        std::multiset<std::string> out;
        const int k = model.fieldIndex("KEYWORD"), s = model.fieldIndex("SITE"), d = model.fieldIndex("DATECREATED");
        for (int r = 0; r < model.recordCount(); ++r)
            out.insert(model.value(r, k).toString().toStdString() + "|" + model.value(r, s).toString().toStdString() +
                       "|" + std::to_string(model.value(r, d).toDateTime().date().daysTo(QDate::currentDate())));
        return out;
    }

    // Sets all four controls, then clicks Refresh, so the rows always reflect this exact
    // combination.
    void setFilter(const QString& text, bool exact, bool hide, bool history)
    {
        RankHistoryPage& p = page();
        p.edKeywordFilter->setText(text);
        p.cbExactKeyword->setChecked(exact);
        p.cbHideCompetitors->setChecked(hide);
        p.cbShowRankingHistory->setChecked(history);
        p.btnRefreshRankings->click();
    }

    // Returns the model row, which grid sorting or grouping does not change, of the first record
    // with this keyword and site, or -1 when there is none. "cheap shoes" and "shoes store" each
    // have two own.com rows, and only the first is found.
    int sourceRowOf(const std::string& keywordText, const std::string& siteName)
    {
        const auto& model = *page().dsRankHistory;
        const int k = model.fieldIndex("KEYWORD"), s = model.fieldIndex("SITE");
        for (int r = 0; r < model.recordCount(); ++r)
            if (model.value(r, k).toString().toStdString() == keywordText &&
                model.value(r, s).toString().toStdString() == siteName)
                return r;
        return -1;
    }

    int own = 0, rival = 0, partner = 0, removed = 0;
    int shoes = 0, cheap = 0, store = 0, obrien = 0, blanks = 0, underscore = 0, lookalike = 0;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(RankHistoryTest, ShowingThePageFillsItWithTheDesignedGrid)
{
    RankHistoryPage& p = page();
    EXPECT_EQ(p.edKeywordFilter->text(), "");
    EXPECT_FALSE(p.cbExactKeyword->isChecked());
    EXPECT_TRUE(p.cbHideCompetitors->isChecked());
    EXPECT_FALSE(p.cbShowRankingHistory->isChecked());
    EXPECT_EQ(p.btnRankHistoryGraph->text(), "&Graph this keyword and site");
    EXPECT_EQ(p.btnRankClipboard->text(), "&Copy rank data to the clipboard");
    EXPECT_EQ(p.btnRankingDefaultView->text(), "&Default View");
    EXPECT_EQ(p.btnRankClipboard->toolTip(),
              "Copies selected rows, or entire rank dataview to the clipboard (for excel, etc.)");

    // Today's rows of client 0's own, affiliate and removed sites; no competitor, no history.
    EXPECT_EQ(rows(), (std::multiset<std::string>{"shoes|own.com|0", "cheap shoes|own.com|0", "shoes store|own.com|0",
                                                  "o'brien tools|own.com|0", "a  b|own.com|0", "abc_def|own.com|0",
                                                  "abcxdef|own.com|0", "shoes|partner.com|0", "shoes|old.com|0",
                                                  "cheap shoes|own.com|0", "shoes store|own.com|0"}));

    widgets::DataGrid& grid = *p.dxDBGrid2;
    EXPECT_EQ(grid.source(), p.dsRankHistory);
    EXPECT_EQ(grid.columnCount(), 9);
    EXPECT_TRUE(grid.definition().options.multiSelect);
    const int date = grid.columnByField("DATECREATED");
    const int row = sourceRowOf("o'brien tools", "own.com");
    EXPECT_EQ(grid.cellText(row, date), QDate::currentDate().toString("MM/dd/yy"));
    // Traffic of every row as the grid shows it.
    const int clicks = grid.columnByField("Traffic");
    EXPECT_EQ(grid.cellText(sourceRowOf("shoes", "own.com"), clicks), "207");
    // Worked example: 10000 searches at position 1 on engine 1 give 1399 clicks, which show as
    // Traffic 699 (see the inline comment).
    EXPECT_EQ(grid.cellText(row, clicks), "699"); // 10000 x 0.20 x 0.70 in single-precision table values: 1399 clicks
}

TEST_F(RankHistoryTest, TheFilterAndTheCheckBoxesChooseTheRows)
{
    using Rows = std::multiset<std::string>;
    struct Case {
        QString filter;
        bool exact, hide, history;
        Rows expected;
    };
    // Partial "shoes" with competitors hidden matches three keywords, two of them with two own.com
    // rows, plus partner.com and old.com: 7 rows.
    const Case cases[] = {
        // A part of the keyword anywhere: at the start, the middle, the end.
        {"shoes", false, true, false,
         Rows{"shoes|own.com|0", "cheap shoes|own.com|0", "cheap shoes|own.com|0", "shoes store|own.com|0",
              "shoes store|own.com|0", "shoes|partner.com|0", "shoes|old.com|0"}},
        {"eap sh", false, true, false, Rows{"cheap shoes|own.com|0", "cheap shoes|own.com|0"}},
        // The exact keyword only.
        {"shoes", true, true, false, Rows{"shoes|own.com|0", "shoes|partner.com|0", "shoes|old.com|0"}},
        {"shoe", true, true, false, Rows{}},
        // Competitors appear when not hidden.
        {"shoes", true, false, false,
         Rows{"shoes|own.com|0", "shoes|partner.com|0", "shoes|old.com|0", "shoes|rival.com|0"}},
        // A year of history (the 400-day-old row stays out).
        {"shoes", true, false, true,
         Rows{"shoes|own.com|0", "shoes|partner.com|0", "shoes|old.com|0", "shoes|rival.com|0", "shoes|own.com|30",
              "shoes|rival.com|30"}},
        // Apostrophes, blanks and the database's wildcards.
        {"o'brien", false, true, false, Rows{"o'brien tools|own.com|0"}},
        {"o'brien tools", true, true, false, Rows{"o'brien tools|own.com|0"}},
        {"  ", false, true, false, Rows{"a  b|own.com|0"}},
        {"abc_def", false, true, false, Rows{"abc_def|own.com|0", "abcxdef|own.com|0"}},
        {"abc_def", true, true, false, Rows{"abc_def|own.com|0"}},
        {"%", true, true, false, Rows{}},
        // Used as typed: no trimming, no case folding.
        {"SHOES", false, true, false, Rows{}},
        {QString(150, 'x'), true, true, false, Rows{}},
    };
    // setFilter clicks Refresh itself, so each case's rows come from a fresh statement.
    for (const Case& c : cases) {
        setFilter(c.filter, c.exact, c.hide, c.history);
        EXPECT_EQ(rows(), c.expected) << "filter [" << c.filter.toStdString() << "] exact " << c.exact << " hide "
                                      << c.hide << " history " << c.history;
    }
    EXPECT_TRUE(dialogs.asked().empty());
}

// Each check box click refreshes at once with the current filter text. Exact "shoes" gives 3 rows,
// and showing competitors adds rival.com for 4. History adds the two 30-day rows for 6, since the
// 400-day row lies beyond 365. Turning history off gives 4 again, hiding competitors gives 3, and
// partial matching gives 7.
TEST_F(RankHistoryTest, ClickingACheckBoxRefreshesAtOnceEitherWay)
{
    RankHistoryPage& p = page();
    p.edKeywordFilter->setText("shoes");
    p.cbExactKeyword->click(); // checked: exact from now on
    EXPECT_EQ(rows().size(), 3u);
    p.cbHideCompetitors->click(); // cleared
    EXPECT_EQ(rows().count("shoes|rival.com|0"), 1u);
    p.cbShowRankingHistory->click(); // checked
    EXPECT_EQ(rows().size(), 6u);
    p.cbShowRankingHistory->click(); // cleared
    EXPECT_EQ(rows().size(), 4u);
    p.cbHideCompetitors->click(); // checked
    EXPECT_EQ(rows().count("shoes|rival.com|0"), 0u);
    p.cbExactKeyword->click(); // cleared
    EXPECT_EQ(rows().size(), 7u);
    // Typing alone does not refresh.
    p.edKeywordFilter->setText("o'brien");
    EXPECT_EQ(rows().size(), 7u);
}

TEST_F(RankHistoryTest, TrafficOfARowWithoutSearchCountOrBeyondPosition100IsZero)
{
    // The update runs before page(), so the first fill already sees the NULL count.
    db.exec("update keywords set searchcount=NULL where keywordid=" + std::to_string(obrien));
    RankHistoryPage& p = page();
    const auto& model = *p.dsRankHistory;
    const int traffic = model.fieldIndex("Traffic");
    const int ranking = model.fieldIndex("RANKING");
    const int engine = model.fieldIndex("ENGINEID");
    std::map<std::string, qlonglong> byRow;
    for (int r = 0; r < model.recordCount(); ++r)
        byRow[model.value(r, model.fieldIndex("KEYWORD")).toString().toStdString() + "/" +
              model.value(r, engine).toString().toStdString() + "/" + model.value(r, ranking).toString().toStdString()] =
            model.value(r, traffic).toLongLong();
    EXPECT_EQ(byRow.at("o'brien tools/1/1"), 0);
    EXPECT_EQ(byRow.at("shoes store/4/101"), 0);
    EXPECT_EQ(byRow.at("cheap shoes/2/1"), 7);
    EXPECT_EQ(byRow.at("shoes store/1/1"), 6);
    EXPECT_EQ(byRow.at("shoes/3/4"), 13); // 26 clicks
}

// Grouping by keyword gives each group a text of caption, two blanks, then the summary, and the
// map splits at those blanks. For "shoes", the rows at positions 1, 4 and 9 give Top Rank 1, and
// the own.com row gives Max Traffic 207. For "shoes store", position 101 gives Traffic 0, so the
// maximum is 6.
TEST_F(RankHistoryTest, GroupRowsCarryTheSummary)
{
    RankHistoryPage& p = page();
    widgets::DataGrid& grid = *p.dxDBGrid2;
    grid.groupBy(grid.columnByField("KEYWORD"));
    const auto* proxy = qobject_cast<const widgets::GridProxyModel*>(grid.view()->model());
    ASSERT_NE(proxy, nullptr);
    std::map<QString, QString> texts;
    for (const QModelIndex& g : proxy->groupIndexes()) {
        const QString text = proxy->data(g, widgets::GridProxyModel::GroupTextRole).toString();
        texts[text.section(QStringLiteral("  "), 0, 0)] = text.section(QStringLiteral("  "), 1);
    }
    EXPECT_EQ(texts["Keyword : shoes"], "(Top Rank: 1, Max Searches: 2,970, Max Traffic: 207)");
    EXPECT_EQ(texts["Keyword : o'brien tools"], "(Top Rank: 1, Max Searches: 10,000, Max Traffic: 699)");
    EXPECT_EQ(texts["Keyword : shoes store"], "(Top Rank: 1, Max Searches: 100, Max Traffic: 6)");
}

// With no row or a single row selected, Copy takes a header line and every shown row. Only with
// two or more selected does it copy just those rows.
TEST_F(RankHistoryTest, CopyTakesTheSelectedRowsOnlyWhenTwoOrMoreAreSelected)
{
    RankHistoryPage& p = page();
    widgets::DataGrid& grid = *p.dxDBGrid2;
    const auto lines = [] { return QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts); };
    const int all = grid.shownRowCount();
    ASSERT_EQ(all, 11);

    grid.selectSourceRows({});
    p.btnRankClipboard->click();
    EXPECT_EQ(lines().size(), all + 1); // a header line, then every row
    EXPECT_TRUE(lines().front().startsWith("Now\tPrev\tDate\tKeyword\tQueries\tClicks\tSite\tType\tEngine"))
        << lines().front().toStdString();

    grid.selectSourceRows({sourceRowOf("o'brien tools", "own.com")});
    p.btnRankClipboard->click();
    EXPECT_EQ(lines().size(), all + 1);

    grid.selectSourceRows({sourceRowOf("o'brien tools", "own.com"), sourceRowOf("a  b", "own.com")});
    p.btnRankClipboard->click();
    const QStringList two = lines();
    ASSERT_EQ(two.size(), 3);
    EXPECT_TRUE(two[1].contains("o'brien tools") || two[2].contains("o'brien tools"));
    EXPECT_TRUE(two[1].contains("a  b") || two[2].contains("a  b"));
}

// Graphs the focused row's site and keyword. The title shows them as stored, with the apostrophe
// not doubled.
TEST_F(RankHistoryTest, GraphButtonGraphsTheCurrentRowsKeywordAndSite)
{
    desktop::TfrmGraphs graphs(*dm);
    RankHistoryPage& p = page();
    window->setGraphWindow(&graphs);
    widgets::DataGrid& grid = *p.dxDBGrid2;
    grid.setFocusedSourceRow(sourceRowOf("shoes", "partner.com"));
    p.btnRankHistoryGraph->click();
    EXPECT_TRUE(graphs.isVisible());
    EXPECT_EQ(graphs.DBChart1->title(), "Ranking History for 'partner.com' for 'shoes'");
    EXPECT_EQ(graphs.qryAltavista.recordCount(), 1); // partner.com's engine-3 row

    // A focused group row stands for its first row.
    p.edKeywordFilter->setText("o'brien");
    p.btnRefreshRankings->click();
    grid.groupBy(grid.columnByField("SITE"));
    grid.view()->setCurrentIndex(grid.view()->model()->index(0, 0));
    p.btnRankHistoryGraph->click();
    EXPECT_EQ(graphs.DBChart1->title(), "Ranking History for 'own.com' for 'o'brien tools'");
    // graphs is a local and is destroyed at the end of this test while the window lives on, so the
    // window's pointer to it is cleared first.
    window->setGraphWindow(nullptr);
}

TEST_F(RankHistoryTest, DefaultViewBringsBackTheDesignedLayoutWithTheSameRows)
{
    RankHistoryPage& p = page();
    widgets::DataGrid& grid = *p.dxDBGrid2;
    const widgets::GridLayout designed = grid.saveLayout();
    const std::vector<int> designedOrder = grid.shownColumns();
    ASSERT_EQ(designedOrder.size(), 9u);

    // A keyword filter in force, then the user's layout.
    setFilter("shoes", false, false, true);
    std::vector<int> filtered = grid.shownRows();
    std::sort(filtered.begin(), filtered.end());
    ASSERT_EQ(filtered.size(), 10u);
    // Saved to show that Default View resets only the grid, not the statement.
    const std::string statement = p.qryRankHistory.sql();

    grid.groupBy(grid.columnByField("KEYWORD"));
    grid.groupBy(grid.columnByField("SITE"));
    grid.sortBy(grid.columnByField("Traffic"), Qt::DescendingOrder);
    grid.moveColumn(grid.columnByField("RANKING"), 6);
    grid.setColumnWidth(grid.columnByField("ENGINE"), 200);
    ASSERT_EQ(grid.groupColumns().size(), 2u);
    // Grouping, sorting, moving and resizing must have changed the layout, or the reset below
    // would prove nothing.
    ASSERT_FALSE(grid.saveLayout() == designed);

    p.btnRankingDefaultView->click();
    EXPECT_TRUE(dialogs.asked().empty());

    EXPECT_EQ(grid.saveLayout(), designed);
    EXPECT_TRUE(grid.groupColumns().empty());
    EXPECT_EQ(grid.sortColumn(), -1);
    EXPECT_EQ(grid.shownColumns(), designedOrder);
    const char* captions[] = {"Now", "Prev", "Date", "Keyword", "Queries", "Clicks", "Site", "Type", "Engine"};
    // The designed widths, in the same order as the captions above.
    const int widths[] = {45, 45, 62, 122, 62, 63, 96, 65, 57};
    for (int i = 0; i < 9; ++i) {
        const int column = grid.shownColumns()[i];
        EXPECT_EQ(grid.view()->model()->headerData(column, Qt::Horizontal).toString(), captions[i]);
        EXPECT_EQ(grid.columnWidth(column), widths[i]) << captions[i];
    }
    EXPECT_EQ(grid.definition().bands.size(), 4u);
    EXPECT_EQ(grid.source(), p.dsRankHistory);

    // The same statement and the same filtered rows.
    EXPECT_EQ(p.qryRankHistory.sql(), statement);
    std::vector<int> after = grid.shownRows();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, filtered);
    EXPECT_EQ(p.edKeywordFilter->text(), "shoes");
}

// With the database disconnected, Refresh shows one error. It leaves both the model and the grid
// empty rather than keeping the earlier rows.
TEST_F(RankHistoryTest, ADatabaseErrorIsShownAndLeavesThePageEmpty)
{
    RankHistoryPage& p = page();
    ASSERT_GT(p.dsRankHistory->recordCount(), 0);
    dm->dbMain.disconnect();
    p.btnRefreshRankings->click();
    EXPECT_EQ(dialogs.texts(Kind::Error).size(), 1u);
    EXPECT_EQ(p.dsRankHistory->recordCount(), 0);
    EXPECT_EQ(p.dxDBGrid2->shownRowCount(), 0);
}

} // namespace

namespace {

// Reuses the Rank History fixture. The test is skipped unless screenshotPath gives a file name.
class RankHistoryScreenshot : public RankHistoryTest {};

TEST_F(RankHistoryScreenshot, Screenshot)
{
    const QString file = screenshotPath("rankhistory.png");
    if (file.isEmpty())
        GTEST_SKIP() << "QUORIST_SCREENSHOT_DIR not set";
    // The last two days of the keywords of a lakeside inn, on the four engines.
    const int inn = addSite("lakesideinn.com", "Main Site");
    const int cabins = addSite("lakesidecabins.net", "Affiliate");
    const char* keywords[] = {"lake hotels", "lakeside cabins", "cabin rentals", "lake resort weekend"};
    const int searches[] = {14850, 5940, 8910, 2970};
    // Positions come from fixed formulas, so the picture is the same on every run. The inn's
    // positions fall in 1..23, with k=0, engine 1, day 0 at 1+3=4. cabins ranks only where
    // k+engine is even, at 8..47, with k=0, engine 2, day 0 at 8+2=10.
    for (int k = 0; k < 4; ++k) {
        const int id = keyword(keywords[k], searches[k]);
        for (int day = 0; day < 2; ++day)
            for (int engine = 1; engine <= 4; ++engine) {
                addRanking(id, inn, engine, 1 + (k * 7 + engine * 3 + day) % 23, day);
                if ((k + engine) % 2 == 0)
                    addRanking(id, cabins, engine, 8 + (k * 5 + engine + day * 2) % 40, day);
            }
    }
    // Prev then differs from Now by 0 to 4, taken from each row's seqid.
    db.exec("update keywordrankings set lastranking=ranking+mod(seqid,5)");
    // Drops the fixture rows of own.com, partner.com and old.com. rival.com's rows stay, but
    // competitors are hidden by default.
    db.exec("delete from keywordrankings where siteid in (" + std::to_string(own) + "," + std::to_string(partner) +
            "," + std::to_string(removed) + ")");
    RankHistoryPage& p = page();
    window->show();
    window->selectSideBarItem(TfrmMain::ItemRankHistory);
    p.btnRefreshRankings->click();
    widgets::DataGrid& grid = *p.dxDBGrid2;
    grid.groupBy(grid.columnByField("KEYWORD"));
    grid.sortBy(grid.columnByField("DATECREATED"), Qt::DescendingOrder);
    // Collapses every group, then opens the first two. The current row is placed on the first
    // group's first row before the picture is saved.
    grid.collapseAll();
    const auto* proxy = qobject_cast<const widgets::GridProxyModel*>(grid.view()->model());
    grid.view()->expand(proxy->index(0, 0));
    grid.view()->expand(proxy->index(1, 0));
    grid.view()->setCurrentIndex(proxy->index(0, 0, proxy->index(0, 0)));
    ASSERT_TRUE(saveWindowPicture(*window, file));
}

} // namespace
