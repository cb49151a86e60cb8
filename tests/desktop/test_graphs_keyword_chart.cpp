// The Manage Keywords page's chart: fed by the graph window's four queries, graphing the
// current keyword for the own sites on a row change and from its check box, never before the
// graph window exists.

#include "ChartAxisLabels.h"
#include "ChartInput.h"
#include "DesktopTestSupport.h"
#include "ScreenshotSupport.h"

#include "desktop/KeywordChart.h"
#include "desktop/ManageKeywordsPage.h"
#include "desktop/RankChartView.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"
#include "widgets/DataGrid.h"
#include "widgets/QueryModel.h"

#include <QCheckBox>
#include <QLineSeries>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::ManageKeywordsPage;
using quorist::desktop::RankChartView;
using quorist::desktop::TfrmGraphs;
using quorist::desktop::TfrmMain;

namespace {

class KeywordChartTest : public DesktopTest {
protected:
    void SetUp() override
    {
        makeDataModule();
        db.exec("insert into sites(clientid,sitetype,site) values (0,'Main Site','own.com')");
        db.exec("insert into sites(clientid,sitetype,site) values (0,'Competitor','rival.com')");
        own = static_cast<int>(db.scalar("select min(siteid) from sites").asInteger());
        rival = own + 1;
        // Listed by keyword: alpha, bravo, charlie.
        for (const char* k : {"bravo", "alpha", "charlie"})
            db.exec(std::string("insert into keywords(clientid,keyword,lastrankdate) values (0,'") + k +
                    "',cast('today' as date))");
        alpha = id("alpha");
        bravo = id("bravo");
        charlie = id("charlie");
        rank(alpha, own, 1, 3);
        rank(bravo, own, 1, 7);
        rank(bravo, own, 2, 8);
        rank(bravo, rival, 1, 1);
        rank(charlie, own, 4, 20);

        window = std::make_unique<TfrmMain>(*dm, [](QDialog&) { return 0; });
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (window)
            window->setGraphWindow(nullptr);
    }

    int id(const std::string& keyword)
    {
        return static_cast<int>(db.scalar("select keywordid from keywords where keyword='" + keyword + "'").asInteger());
    }
    void rank(int keyword, int site, int engine, int ranking)
    {
        db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking,lastranking) values (" +
                std::to_string(keyword) + "," + std::to_string(site) + "," + std::to_string(engine) + "," +
                std::to_string(ranking) + ",0)");
    }

    ManageKeywordsPage& page() { return *window->tabManageKeywords; }
    RankChartView& chart() { return *static_cast<RankChartView*>(page().DBChart1); }
    void focus(int keywordId)
    {
        auto& model = *page().dsKeywordList;
        const int field = model.fieldIndex("KEYWORDID");
        for (int r = 0; r < model.recordCount(); ++r)
            if (model.value(r, field).toInt() == keywordId)
                page().dxGridKeywordList->setFocusedSourceRow(r);
        ASSERT_EQ(page().currentKeywordId(), keywordId);
    }
    static std::vector<int> ys(const QLineSeries* s)
    {
        std::vector<int> out;
        for (const QPointF& p : s->points())
            out.push_back(static_cast<int>(p.y()));
        return out;
    }
    void attachGraphs()
    {
        graphs = std::make_unique<TfrmGraphs>(*dm);
        QObject::connect(graphs.get(), &TfrmGraphs::queriesChanged, [this] { ++refills; });
        window->setGraphWindow(graphs.get());
    }

    int own = 0, rival = 0, alpha = 0, bravo = 0, charlie = 0;
    int refills = 0;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TfrmGraphs> graphs;
};

TEST_F(KeywordChartTest, NothingIsGraphedBeforeTheGraphWindowExists)
{
    EXPECT_TRUE(page().cbManageShowGraphs->isChecked());
    EXPECT_TRUE(chart().isVisibleTo(&page()));
    EXPECT_EQ(page().currentKeywordId(), alpha);
    focus(bravo);
    EXPECT_EQ(page().LastGraphKeywordId, -1);
    EXPECT_EQ(chart().Series1->count(), 0);
    EXPECT_EQ(chart().title(), "Ranking History");

    // Once it exists, the current keyword is graphed, then each row change graphs its own.
    attachGraphs();
    EXPECT_EQ(page().LastGraphKeywordId, bravo);
    EXPECT_EQ(refills, 1);
    focus(charlie);
    EXPECT_EQ(page().LastGraphKeywordId, charlie);
    EXPECT_EQ(refills, 2);
    EXPECT_FALSE(graphs->isVisible());
    EXPECT_EQ(ys(chart().Series4), (std::vector<int>{20}));
    EXPECT_EQ(graphs->DBChart1->title(), "Ranking History for 'charlie'");
    EXPECT_EQ(chart().title(), "Ranking History"); // the page's chart keeps its fixed title
}

// The start-up fills the keyword list, then makes the graph window: the chart then shows the
// first keyword, the current one, without any row change.
TEST_F(KeywordChartTest, TheStartUpGraphsTheCurrentKeywordOnceTheGraphWindowExists)
{
    ASSERT_EQ(page().currentKeywordId(), alpha);
    attachGraphs();
    EXPECT_EQ(page().LastGraphKeywordId, alpha);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(ys(chart().Series1), (std::vector<int>{3}));
    EXPECT_EQ(chart().Series2->count() + chart().Series3->count() + chart().Series4->count(), 0);
    EXPECT_FALSE(graphs->isVisible());
    EXPECT_EQ(graphs->DBChart1->title(), "Ranking History for 'alpha'");
}

TEST_F(KeywordChartTest, ARowChangeGraphsOnlyAnotherKeyword)
{
    attachGraphs();
    focus(bravo);
    EXPECT_EQ(page().LastGraphKeywordId, bravo);
    EXPECT_EQ(ys(chart().Series1), (std::vector<int>{7})); // the competitor's 1 stays out
    EXPECT_EQ(ys(chart().Series3), (std::vector<int>{8})); // Fast: engine 2
    EXPECT_EQ(ys(chart().Series1), ys(graphs->DBChart1->Series1));
    const int before = refills;
    // Filling the list again keeps the row on the same keyword: nothing is reloaded.
    page().reopenKeywordList();
    EXPECT_EQ(page().currentKeywordId(), bravo);
    EXPECT_EQ(refills, before);
    focus(alpha);
    EXPECT_EQ(refills, before + 1);
    EXPECT_EQ(ys(chart().Series1), (std::vector<int>{3}));
    EXPECT_EQ(chart().Series3->count(), 0);
}

TEST_F(KeywordChartTest, TheCheckBoxHidesAndGraphsAgain)
{
    attachGraphs();
    focus(bravo);
    page().cbManageShowGraphs->setChecked(false);
    EXPECT_FALSE(chart().isVisibleTo(&page()));
    const int before = refills;
    focus(charlie); // unchecked: nothing graphed
    EXPECT_EQ(refills, before);
    EXPECT_EQ(page().LastGraphKeywordId, bravo);

    page().cbManageShowGraphs->setChecked(true);
    EXPECT_TRUE(chart().isVisibleTo(&page()));
    EXPECT_EQ(page().LastGraphKeywordId, charlie);
    EXPECT_EQ(ys(chart().Series4), (std::vector<int>{20}));
    // Back to the keyword graphed before the box was cleared: graphed again.
    focus(bravo);
    EXPECT_EQ(page().LastGraphKeywordId, bravo);
    EXPECT_EQ(ys(chart().Series1), (std::vector<int>{7}));
}

TEST_F(KeywordChartTest, EveryRefillOfTheGraphWindowRedrawsThePagesChart)
{
    attachGraphs();
    focus(bravo);
    // The Rank History page graphs one site: the page's chart shows the same lines.
    graphs->ShowRankGraph(rival, bravo);
    EXPECT_TRUE(graphs->isVisible());
    EXPECT_EQ(ys(chart().Series1), (std::vector<int>{1}));
    EXPECT_EQ(chart().Series3->count(), 0);
}

// The main window goes while the graph window stays: its pages go after it, and the keyword
// list losing its rows on the way graphs nothing (the chart would graph through the window).
TEST_F(KeywordChartTest, ClosingTheMainWindowGraphsNothing)
{
    attachGraphs();
    focus(bravo);
    const int before = refills;
    window.reset();
    EXPECT_EQ(refills, before);
    EXPECT_EQ(graphs->DBChart1->title().toStdString(), "Ranking History for 'bravo'");
}

// The page's chart labels its axes as the graph window's does: a keyword's first day shows
// its date once and its one position once, and the points stay inside the frame.
TEST_F(KeywordChartTest, AxesLabelWholeDaysAndWholePositionsOnce)
{
    attachGraphs();
    const std::string today = dateLabel(QDate::currentDate());
    const std::string yesterday = dateLabel(QDate::currentDate().addDays(-1));
    const auto expectLabels = [&](const std::vector<std::string>& dates, const std::vector<std::string>& positions) {
        const ChartAxisLabels labels = readAxisLabels(chart());
        EXPECT_EQ(labels.dates, dates);
        EXPECT_EQ(labels.positions, positions);
        EXPECT_TRUE(labels.misplaced.empty()) << ::testing::PrintToString(labels.misplaced);
        EXPECT_TRUE(labels.pointsOnFrame.empty()) << ::testing::PrintToString(labels.pointsOnFrame);
    };
    focus(bravo); // one day, two engines
    expectLabels({today}, {"7", "8"});
    focus(alpha); // one day, one position
    expectLabels({today}, {"3"});
    addRanking(charlie, own, 4, 20, 1); // two days, one position
    focus(charlie);
    expectLabels({yesterday, today}, {"20"});

    // A wide range: five months, positions 1 to 400.
    for (int day = 150; day >= 2; day -= 4)
        addRanking(charlie, own, 1, 1 + (day * 399) / 150, day);
    focus(alpha);
    focus(charlie);
    const ChartAxisLabels labels = expectWholeLabels(chart());
    EXPECT_GE(labels.dates.size(), 3u);
    EXPECT_GE(labels.positions.size(), 2u);
    EXPECT_TRUE(labels.pointsOnFrame.empty()) << ::testing::PrintToString(labels.pointsOnFrame);
}

// An impatient user on the page's chart: zooms, each before the last one's movement ends, mixed
// with scrolls, row changes of the keyword list (each reloads the chart and resets its view)
// and resizes of the main window, with events processed in between. Nothing of the chart breaks
// (the sanitizer build reports any damage to memory), and at rest the axes are labelled as always.
TEST_F(KeywordChartTest, QuickZoomsScrollsRowChangesAndResizesKeepTheChartWhole)
{
    for (int day = 90; day >= 1; day -= 3) {
        addRanking(bravo, own, 1 + day % 4, 1 + (day * 299) / 90, day);
        addRanking(charlie, own, 1 + day % 3, 100 - day, day);
    }
    attachGraphs();
    focus(charlie);
    QApplication::processEvents();
    const int keywords[] = {bravo, alpha, charlie};
    const int whileMoving = impatientZooms(chart(), 48, [&](int round) {
        if (round % 4 == 3)
            focus(keywords[(round / 4) % 3]);
        if (round % 6 == 5)
            window->resize(round % 12 == 5 ? QSize(700, 500) : QSize(1000, 720));
    });
    // Every zoom but those right after a scroll, a reset or a reload (which end the movement)
    // began while the axes still moved to the last one.
    EXPECT_GE(whileMoving, 16);
    waitForZoomEnd(chart());
    EXPECT_FALSE(chart().isZooming());
    // Reloaded, the chart shows the keyword's whole range labelled as always.
    focus(alpha);
    focus(charlie);
    const ChartAxisLabels labels = expectWholeLabels(chart());
    EXPECT_GE(labels.dates.size(), 3u);
    EXPECT_GE(labels.positions.size(), 2u);
}

} // namespace

namespace {

// Not a check: the Manage Keywords page for a keyword with one day of rankings, written only
// when QUORIST_SCREENSHOT_DIR names a folder.
TEST_F(KeywordChartTest, FirstDayScreenshot)
{
    const QString file = screenshotPath("keyword-chart-first-day.png");
    if (file.isEmpty())
        GTEST_SKIP() << "QUORIST_SCREENSHOT_DIR not set";
    rank(alpha, own, 2, 5);
    rank(alpha, own, 3, 2);
    attachGraphs();
    focus(bravo);
    focus(alpha);
    window->raise();
    QApplication::processEvents();
    ASSERT_TRUE(saveWindowPicture(*window, file));
}

} // namespace
