// The graph window on a real embedded database: the statements and the title, the four
// series and their points, showing and hiding, the view's zoom, scroll and reset, copying
// the chart, and a database error on the way.

#include "ChartAxisLabels.h"
#include "ChartInput.h"
#include "DesktopTestSupport.h"
#include "ScreenshotSupport.h"

#include "desktop/RankChartView.h"
#include "desktop/TfrmGraphs.h"

#include <QChart>
#include <QClipboard>
#include <QDateTime>
#include <QCategoryAxis>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QValueAxis>

#include <algorithm>
#include <set>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::RankChartView;
using quorist::desktop::TfrmGraphs;

namespace {

TEST(GraphStatements, TemplatesAndEngineReplacement)
{
    EXPECT_EQ(TfrmGraphs::RankGraphTemplate(-1, 42),
              "select kr.datecreated,min(kr.ranking) from keywords k join KEYWORDRANKINGS kr on "
              "(kr.keywordid=k.keywordid) join sites s on s.siteid=kr.siteid where k.keywordid=42 and "
              "kr.engineid=:engineid and s.sitetype<>'Competitor' group by kr.datecreated order by kr.datecreated");
    EXPECT_EQ(TfrmGraphs::RankGraphTemplate(7, 42),
              "select kr.datecreated,min(kr.ranking) from keywords k join KEYWORDRANKINGS kr on "
              "(kr.keywordid=k.keywordid and kr.siteid=7) where k.keywordid=42 and kr.engineid=:engineid group by "
              "kr.datecreated order by kr.datecreated");
    EXPECT_NE(TfrmGraphs::RankGraphTemplate(0, -5).find("kr.siteid=0) where k.keywordid=-5 "), std::string::npos);
    // Every occurrence, case-sensitively, as plain text.
    EXPECT_EQ(TfrmGraphs::EngineStatement("a=:engineid or b=:engineid and c=:ENGINEID", 3),
              "a=3 or b=3 and c=:ENGINEID");
    EXPECT_EQ(TfrmGraphs::EngineStatement(TfrmGraphs::RankGraphTemplate(-1, 1), 4).find(":engineid"),
              std::string::npos);
}

class GraphsTest : public DesktopTest {
protected:
    void SetUp() override
    {
        makeDataModule();
        own = addSite("o'brien.com", "Main Site");
        second = addSite("second.com", "Affiliate", "N"); // removed, still one of the user's own
        rival = addSite("rival.com", "Competitor");
        keywordId = keyword("joe's pizza");
        other = keyword("other");
        // day: days ago
        rank(own, 1, 5, 3);
        rank(own, 1, 3, 2);
        rank(own, 1, 8, 2); // same site, day and engine: the better position counts
        rank(own, 1, 500, 1); // a lookup's position beyond 100 joins the Google line
        rank(own, 2, 12, 2);
        rank(own, 3, 20, 1);
        rank(own, 4, 40, 3);
        rank(own, 4, 35, 1);
        rank(second, 1, 2, 3); // better than own.com on day 3 for the own sites together
        rank(rival, 1, 1, 2);  // competitors never join the own sites' lines
        rank(rival, 3, 1, 1);
        addRanking(other, own, 1, 9, 1);
    }

    int keyword(const std::string& text)
    {
        db.exec("insert into keywords(clientid,keyword) values (0,'" + EscapeQuotes(text) + "')");
        return static_cast<int>(db.scalar("select max(keywordid) from keywords").asInteger());
    }
    void rank(int siteId, int engine, int ranking, int daysAgo)
    {
        addRanking(keywordId, siteId, engine, ranking, daysAgo);
    }

    // A series as "days ago:position" pairs.
    static std::vector<std::string> points(const QLineSeries* series)
    {
        std::vector<std::string> out;
        for (const QPointF& p : series->points()) {
            const QDate day = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p.x())).date();
            out.push_back(std::to_string(day.daysTo(QDate::currentDate())) + ":" +
                          std::to_string(static_cast<int>(p.y())));
        }
        return out;
    }
    using Points = std::vector<std::string>;

    // A keyword with two months of rankings of the own site, positions 1 to 500 on all engines.
    int wideKeyword()
    {
        const int wide = keyword("wide");
        for (int day = 60; day >= 0; day -= 3)
            addRanking(wide, own, 1 + day % 4, 1 + (day * 499) / 60, day);
        return wide;
    }

    int own = 0, second = 0, rival = 0, keywordId = 0, other = 0;
};

TEST_F(GraphsTest, ASiteGraphShowsTheWindowWithFourEngineLines)
{
    TfrmGraphs graphs(*dm);
    EXPECT_EQ(graphs.windowTitle(), "Graphs");
    EXPECT_EQ(graphs.size(), QSize(696, 480));
    EXPECT_FALSE(graphs.isVisible());
    EXPECT_FALSE(graphs.qryRankGraph.active());
    RankChartView& chart = *graphs.DBChart1;
    EXPECT_EQ(chart.Series1->name(), "Google");
    EXPECT_EQ(chart.Series2->name(), "AltaVista");
    EXPECT_EQ(chart.Series3->name(), "Fast");
    EXPECT_EQ(chart.Series4->name(), "Inktomi");
    EXPECT_EQ(chart.Series1->color(), QColor(255, 0, 0));
    EXPECT_EQ(chart.Series2->color(), QColor(0, 255, 0));
    EXPECT_EQ(chart.Series3->color(), QColor(128, 0, 128));
    EXPECT_EQ(chart.Series4->color(), QColor(0, 64, 128));
    EXPECT_TRUE(chart.LeftAxis->isReverse());
    EXPECT_EQ(chart.LeftAxis->titleText(), "Search Engine Ranking");
    EXPECT_EQ(chart.chart()->legend()->alignment(), Qt::AlignBottom);

    graphs.ShowRankGraph(own, keywordId);
    EXPECT_TRUE(graphs.isVisible());
    EXPECT_EQ(chart.title(), "Ranking History for 'o'brien.com' for 'joe's pizza'");
    EXPECT_EQ(points(chart.Series1), (Points{"3:5", "2:3", "1:500"}));
    EXPECT_EQ(points(chart.Series2), (Points{"1:20"})); // AltaVista: engine 3
    EXPECT_EQ(points(chart.Series3), (Points{"2:12"})); // Fast: engine 2
    EXPECT_EQ(points(chart.Series4), (Points{"3:40", "1:35"}));
    EXPECT_EQ(graphs.qryRankGraph.sql(), TfrmGraphs::EngineStatement(TfrmGraphs::RankGraphTemplate(own, keywordId), 1));
    EXPECT_EQ(graphs.qryFast.sql(), TfrmGraphs::EngineStatement(TfrmGraphs::RankGraphTemplate(own, keywordId), 2));
    EXPECT_EQ(graphs.qryAltavista.sql(), TfrmGraphs::EngineStatement(TfrmGraphs::RankGraphTemplate(own, keywordId), 3));
    EXPECT_EQ(graphs.qryInktomi.sql(), TfrmGraphs::EngineStatement(TfrmGraphs::RankGraphTemplate(own, keywordId), 4));

    // The axes hold every point; position 1 is at the top.
    EXPECT_LE(chart.LeftAxis->min(), 3);
    EXPECT_GE(chart.LeftAxis->max(), 500);
    const auto day = [](qreal ms) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).date(); };
    EXPECT_LE(day(chart.BottomAxis->min()), QDate::currentDate().addDays(-3));
    EXPECT_GE(day(chart.BottomAxis->max()), QDate::currentDate().addDays(-1));

    // Closing hides the window; graphing again shows the same window, refilled.
    graphs.btnClose->click();
    EXPECT_FALSE(graphs.isVisible());
    graphs.ShowRankGraph(rival, keywordId);
    EXPECT_TRUE(graphs.isVisible());
    EXPECT_EQ(chart.title(), "Ranking History for 'rival.com' for 'joe's pizza'");
    EXPECT_EQ(points(chart.Series1), (Points{"2:1"}));
    EXPECT_EQ(points(chart.Series2), (Points{"1:1"}));
    EXPECT_TRUE(points(chart.Series3).empty());
    EXPECT_TRUE(points(chart.Series4).empty());
}

TEST_F(GraphsTest, OwnSitesTogetherLeaveTheWindowHiddenAndNameOnlyTheKeyword)
{
    TfrmGraphs graphs(*dm);
    int changes = 0;
    QObject::connect(&graphs, &TfrmGraphs::queriesChanged, [&] { ++changes; });
    graphs.ShowRankGraph(-1, keywordId);
    EXPECT_FALSE(graphs.isVisible());
    EXPECT_EQ(changes, 1);
    RankChartView& chart = *graphs.DBChart1;
    EXPECT_EQ(chart.title(), "Ranking History for 'joe's pizza'");
    // The removed own site counts, the competitor does not.
    EXPECT_EQ(points(chart.Series1), (Points{"3:2", "2:3", "1:500"}));
    EXPECT_EQ(points(chart.Series2), (Points{"1:20"}));
    EXPECT_EQ(points(chart.Series3), (Points{"2:12"}));
    EXPECT_EQ(points(chart.Series4), (Points{"3:40", "1:35"}));
}

TEST_F(GraphsTest, MissingSiteOrKeywordIsLeftOutOfTheTitle)
{
    TfrmGraphs graphs(*dm);
    RankChartView& chart = *graphs.DBChart1;
    graphs.ShowRankGraph(9999, keywordId);
    EXPECT_EQ(chart.title(), "Ranking History for 'joe's pizza'");
    for (QLineSeries* s : {chart.Series1, chart.Series2, chart.Series3, chart.Series4})
        EXPECT_EQ(s->count(), 0);
    graphs.ShowRankGraph(own, 9999);
    EXPECT_EQ(chart.title(), "Ranking History for 'o'brien.com'");
    graphs.ShowRankGraph(-1, 9999);
    EXPECT_EQ(chart.title(), "Ranking History");
    // A keyword without rankings: four empty series and a title naming it.
    const int lonely = keyword("lonely");
    graphs.ShowRankGraph(-1, lonely);
    EXPECT_EQ(chart.title(), "Ranking History for 'lonely'");
    for (QLineSeries* s : {chart.Series1, chart.Series2, chart.Series3, chart.Series4})
        EXPECT_EQ(s->count(), 0);
    EXPECT_TRUE(graphs.qryInktomi.active());
}

TEST_F(GraphsTest, TitleShowsSiteAndKeywordTextsAsStoredEvenWithMarkupCharacters)
{
    // The chart draws its title as rich text: the texts from the database must not become markup.
    const int markup = keyword("cats & <b>dogs</b> &amp; x<y");
    TfrmGraphs graphs(*dm);
    graphs.resize(1200, 480); // room for the whole title
    graphs.show();
    graphs.ShowRankGraph(-1, markup);
    QCoreApplication::processEvents();
    const QString expected = QStringLiteral("Ranking History for 'cats & <b>dogs</b> &amp; x<y'");
    EXPECT_EQ(graphs.DBChart1->title(), expected);
    QStringList drawn;
    for (QGraphicsItem* item : graphs.DBChart1->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            drawn << text->toPlainText();
    EXPECT_TRUE(drawn.contains(expected)) << drawn.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(GraphsTest, ResetViewUndoesZoomAndScroll)
{
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(own, keywordId);
    QApplication::processEvents();
    RankChartView& chart = *graphs.DBChart1;
    const auto ranges = [&] {
        return std::make_tuple(chart.BottomAxis->min(), chart.BottomAxis->max(), chart.LeftAxis->min(),
                               chart.LeftAxis->max());
    };
    const auto automatic = ranges();

    // Left drag: zoom into the dragged rectangle.
    const QRectF plot = chart.chart()->plotArea();
    const QPoint from = chart.mapFromScene(plot.topLeft() + QPointF(20, 20));
    const QPoint to = chart.mapFromScene(plot.center());
    dragOnChart(chart, Qt::LeftButton, from, to);
    waitForZoomEnd(chart);
    const auto zoomed = ranges();
    EXPECT_NE(zoomed, automatic);
    EXPECT_LT(chart.LeftAxis->max() - chart.LeftAxis->min(), std::get<3>(automatic) - std::get<2>(automatic));

    // Right drag: scroll, the zoom kept.
    dragOnChart(chart, Qt::RightButton, to, to + QPoint(-40, 30));
    const auto scrolled = ranges();
    EXPECT_NE(scrolled, zoomed);
    EXPECT_NEAR(chart.LeftAxis->max() - chart.LeftAxis->min(), std::get<3>(zoomed) - std::get<2>(zoomed), 1e-6);
    // Dragging to the left brings later days into view.
    EXPECT_GT(chart.BottomAxis->min(), std::get<0>(zoomed));

    graphs.btnResetView->click();
    EXPECT_EQ(ranges(), automatic);
}

// The axes as drawn: dates only on whole days and positions only on whole numbers, each
// label at the place of the value it names and none twice; every point inside the frame.
TEST_F(GraphsTest, AxesLabelWholeDaysAndWholePositionsOnce)
{
    struct Ranking {
        int daysAgo, engine, position;
    };
    struct Case {
        const char* name;
        std::vector<Ranking> rankings;
        std::vector<int> dates;            // days ago of the date labels, left to right
        std::vector<std::string> positions; // top to bottom
    };
    const Case cases[] = {
        {"one day, one position", {{0, 1, 100}}, {0}, {"100"}},
        {"one day, two engines", {{0, 1, 4}, {0, 2, 6}}, {0}, {"4", "5", "6"}},
        {"two days", {{1, 1, 3}, {0, 1, 7}}, {1, 0}, {"3", "4", "5", "6", "7"}},
        {"two days, one position", {{1, 1, 12}, {0, 3, 12}}, {1, 0}, {"12"}},
    };
    TfrmGraphs graphs(*dm);
    RankChartView& chart = *graphs.DBChart1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = keyword(c.name);
        for (const Ranking& r : c.rankings)
            addRanking(k, own, r.engine, r.position, r.daysAgo);
        graphs.ShowRankGraph(own, k);
        const ChartAxisLabels labels = readAxisLabels(chart);
        std::vector<std::string> dates;
        for (int daysAgo : c.dates)
            dates.push_back(dateLabel(QDate::currentDate().addDays(-daysAgo)));
        EXPECT_EQ(labels.dates, dates);
        EXPECT_EQ(labels.positions, c.positions);
        EXPECT_TRUE(labels.misplaced.empty()) << ::testing::PrintToString(labels.misplaced);
        EXPECT_TRUE(labels.pointsOnFrame.empty()) << ::testing::PrintToString(labels.pointsOnFrame);
    }

    // A wide range: two months, positions 1 to 500. Then zoomed in, and scrolled.
    graphs.ShowRankGraph(own, wideKeyword());
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const ChartAxisLabels labels = expectWholeLabels(chart);
        EXPECT_GE(labels.dates.size(), 3u);
        EXPECT_LE(labels.dates.size(), 8u);
        EXPECT_GE(labels.positions.size(), 3u);
        EXPECT_LE(labels.positions.size(), 10u);
        return labels;
    };
    EXPECT_TRUE(check("automatic").pointsOnFrame.empty());
    const QRectF plot = chart.chart()->plotArea();
    chart.chart()->zoomIn(QRectF(plot.topLeft() + QPointF(plot.width() * 0.3, plot.height() * 0.2),
                                 QSizeF(plot.width() * 0.2, plot.height() * 0.05)));
    check("zoomed");
    chart.chart()->scroll(-37, 23);
    check("scrolled");
    graphs.btnResetView->click();
    check("reset");
}

// The drawn axis labels with their places in the scene, and the grid lines that cross the plot
// area away from its edges.
struct DrawnAxes {
    QRectF plot;
    std::vector<std::pair<std::string, QRectF>> dates, positions;
    int innerGridLines = 0;
};

DrawnAxes drawnAxes(RankChartView& view)
{
    QApplication::processEvents();
    const QRectF plot = view.chart()->plotArea();
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d\\d$"));
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    DrawnAxes out;
    out.plot = plot;
    for (QGraphicsItem* item : view.scene()->items()) {
        if (!item->isVisible())
            continue;
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            const QString label = text->toPlainText();
            const QRectF at = text->mapToScene(text->boundingRect()).boundingRect();
            if (date.match(label).hasMatch())
                out.dates.emplace_back(label.toStdString(), at);
            else if (whole.match(label).hasMatch())
                out.positions.emplace_back(label.toStdString(), at);
        } else if (auto* line = dynamic_cast<QGraphicsLineItem*>(item)) {
            const QLineF l(line->mapToScene(line->line().p1()), line->mapToScene(line->line().p2()));
            const bool across = (std::abs(l.dx()) < 0.5 && std::abs(l.dy()) >= plot.height() - 1 &&
                                 l.x1() > plot.left() + 1 && l.x1() < plot.right() - 1) ||
                                (std::abs(l.dy()) < 0.5 && std::abs(l.dx()) >= plot.width() - 1 &&
                                 l.y1() > plot.top() + 1 && l.y1() < plot.bottom() - 1);
            out.innerGridLines += across;
        }
    }
    // Left to right, top to bottom.
    std::sort(out.dates.begin(), out.dates.end(),
              [](const auto& a, const auto& b) { return a.second.x() < b.second.x(); });
    std::sort(out.positions.begin(), out.positions.end(),
              [](const auto& a, const auto& b) { return a.second.y() < b.second.y(); });
    return out;
}

// Zoomed into less than a day and less than one position, the axes still name the day and the
// position shown, once each, in the middle of the view, and no grid line crosses the view at a
// value that no label names. A view whose ends fall on midnights and whole positions shows no
// label cut by the plot's edge.
TEST_F(GraphsTest, ZoomedAxesNameTheDayAndPositionShownAndCutNoLabel)
{
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(own, keywordId);
    RankChartView& chart = *graphs.DBChart1;
    const auto midnight = [](int daysAgo) {
        return static_cast<qreal>(QDate::currentDate().addDays(-daysAgo).startOfDay().toMSecsSinceEpoch());
    };
    constexpr qreal Hour = 3600.0 * 1000;

    chart.BottomAxis->setRange(midnight(2) + 7 * Hour, midnight(2) + 15 * Hour);
    chart.LeftAxis->setRange(3.1, 3.7);
    DrawnAxes drawn = drawnAxes(chart);
    QRectF plot = drawn.plot;
    ASSERT_EQ(drawn.dates.size(), 1u);
    EXPECT_EQ(drawn.dates[0].first, dateLabel(QDate::currentDate().addDays(-2)));
    EXPECT_NEAR(drawn.dates[0].second.center().x(), plot.center().x(), 2);
    ASSERT_EQ(drawn.positions.size(), 1u);
    EXPECT_EQ(drawn.positions[0].first, "3");
    EXPECT_NEAR(drawn.positions[0].second.center().y(), plot.center().y(), 2);
    EXPECT_EQ(drawn.innerGridLines, 0);

    chart.BottomAxis->setRange(midnight(3), midnight(1));
    chart.LeftAxis->setRange(3, 10);
    drawn = drawnAxes(chart);
    plot = drawn.plot;
    std::vector<std::string> dates, positions;
    for (const auto& [label, at] : drawn.dates) {
        dates.push_back(label);
        EXPECT_GE(at.left(), plot.left() - 1) << label;
        EXPECT_LE(at.right(), plot.right() + 1) << label;
    }
    for (const auto& [label, at] : drawn.positions) {
        positions.push_back(label);
        EXPECT_GE(at.top(), plot.top() - 1) << label;
        EXPECT_LE(at.bottom(), plot.bottom() + 1) << label;
    }
    EXPECT_EQ(dates, std::vector<std::string>{dateLabel(QDate::currentDate().addDays(-2))});
    EXPECT_EQ(positions, (std::vector<std::string>{"4", "5", "6", "7", "8", "9"}));
    const std::vector<std::string> misplaced = readAxisLabels(chart).misplaced;
    EXPECT_TRUE(misplaced.empty()) << ::testing::PrintToString(misplaced);
    EXPECT_EQ(drawn.innerGridLines, 1 + 6); // one per label
}

// A left drag moves the axes smoothly to the dragged rectangle: the ranges pass through values
// between the old and the new. On every frame of the way the labels are those of the range
// then shown, in their places.
TEST_F(GraphsTest, AZoomMovesTheAxesSmoothlyWithTheirLabelsInPlace)
{
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(own, wideKeyword());
    RankChartView& chart = *graphs.DBChart1;
    QApplication::processEvents();
    const auto span = [](const QValueAxis* axis) { return axis->max() - axis->min(); };
    const qreal days = span(chart.BottomAxis), positions = span(chart.LeftAxis);

    zoomOnChart(chart, 0.3, 0.2, 0.1, 0.05);
    ASSERT_TRUE(chart.isZooming());
    std::set<qreal> onTheWay;
    while (chart.isZooming()) {
        SCOPED_TRACE(::testing::Message() << "frame " << onTheWay.size());
        onTheWay.insert(span(chart.BottomAxis));
        expectWholeLabels(chart);
        if (HasFailure())
            break;
        QTest::qWait(5);
    }
    const qreal zoomedDays = span(chart.BottomAxis);
    EXPECT_NEAR(zoomedDays, days * 0.1, days * 0.01);
    EXPECT_NEAR(span(chart.LeftAxis), positions * 0.05, positions * 0.01);
    const auto between = std::count_if(onTheWay.begin(), onTheWay.end(),
                                       [&](qreal s) { return s < days && s > zoomedDays; });
    EXPECT_GE(between, 3) << "the axes jumped";
    expectWholeLabels(chart);
}

// An impatient user on the graph window: zooms, each before the last one's movement ends,
// scrolls, Reset View, refills for other keywords and window resizes, with events processed in
// between. Nothing of the chart breaks (the sanitizer build reports any damage to memory), and
// once the axes rest they are labelled as always.
TEST_F(GraphsTest, QuickZoomsScrollsResetsRefillsAndResizesKeepTheChartWhole)
{
    TfrmGraphs graphs(*dm);
    const int wide = wideKeyword();
    graphs.ShowRankGraph(own, wide);
    RankChartView& chart = *graphs.DBChart1;
    QApplication::processEvents();
    const int whileMoving = impatientZooms(chart, 48, [&](int round) {
        switch (round % 8) {
        case 2:
            graphs.btnResetView->click();
            break;
        case 4:
            graphs.resize(round % 16 == 4 ? QSize(520, 380) : QSize(900, 640));
            break;
        case 6:
            graphs.ShowRankGraph(own, round % 16 == 6 ? keywordId : wide);
            break;
        }
    });
    // Every zoom but those right after a scroll, a reset or a reload (which end the movement)
    // began while the axes still moved to the last one.
    EXPECT_GE(whileMoving, 16);
    waitForZoomEnd(chart);
    EXPECT_FALSE(chart.isZooming());
    expectWholeLabels(chart);
    graphs.btnResetView->click();
    expectWholeLabels(chart);
}

TEST_F(GraphsTest, CopyPutsTheChartOnTheClipboardAsAnImage)
{
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(own, keywordId);
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    graphs.btnClipboardBitmap->click();
    const QImage image = QApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), graphs.DBChart1->size());
    // Some red of the Google line and the white background.
    bool red = false, white = false;
    for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); x += 1) {
            const QColor c = image.pixelColor(x, y);
            red = red || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
            white = white || c == Qt::white;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(white);
}

TEST_F(GraphsTest, ADatabaseErrorLeavesTheQueriesClosedAndTheSeriesEmpty)
{
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(own, keywordId);
    ASSERT_GT(graphs.DBChart1->Series1->count(), 0);
    dm->dbMain.disconnect();
    int changes = 0;
    QObject::connect(&graphs, &TfrmGraphs::queriesChanged, [&] { ++changes; });
    EXPECT_THROW(graphs.ShowRankGraph(own, keywordId), std::exception);
    EXPECT_EQ(changes, 1);
    for (const db::Query* q : {&graphs.qryRankGraph, &graphs.qryAltavista, &graphs.qryFast, &graphs.qryInktomi})
        EXPECT_FALSE(q->active());
    for (QLineSeries* s : {graphs.DBChart1->Series1, graphs.DBChart1->Series2, graphs.DBChart1->Series3,
                           graphs.DBChart1->Series4})
        EXPECT_EQ(s->count(), 0);
}

} // namespace

namespace {

class GraphsScreenshot : public GraphsTest {};

TEST_F(GraphsScreenshot, Screenshot)
{
    const QString file = screenshotPath("graph.png");
    if (file.isEmpty())
        GTEST_SKIP() << "QUORIST_SCREENSHOT_DIR not set";
    // Two months of a keyword on the four engines, sampled every other day.
    const int inn = addSite("lakesideinn.com", "Main Site");
    const int lake = keyword("lake hotels");
    for (int day = 60; day >= 0; day -= 2) {
        const int trend = day / 4; // the site climbs over the two months
        addRanking(lake, inn, 1, 3 + trend + (day % 6 == 0 ? 2 : 0), day);
        addRanking(lake, inn, 2, 9 + trend / 2 + (day % 8 == 0 ? 3 : 0), day);
        addRanking(lake, inn, 3, 6 + (trend * 3) / 2 - (day % 10 == 0 ? 2 : 0), day);
        if (day % 4 == 0)
            addRanking(lake, inn, 4, 14 + trend + (day % 12 == 0 ? 4 : 0), day);
    }
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(inn, lake);
    graphs.raise();
    QApplication::processEvents();
    QThread::msleep(1200); // let the window be drawn on the display
    QApplication::processEvents();
    ASSERT_TRUE(saveWindowPicture(graphs, file));
}

// A keyword after its first pass: one day of rankings on every engine.
TEST_F(GraphsScreenshot, FirstDayScreenshot)
{
    const QString file = screenshotPath("graph-first-day.png");
    if (file.isEmpty())
        GTEST_SKIP() << "QUORIST_SCREENSHOT_DIR not set";
    const int inn = addSite("lakesideinn.com", "Main Site");
    const int lake = keyword("lake hotels");
    addRanking(lake, inn, 1, 12, 0);
    addRanking(lake, inn, 2, 18, 0);
    addRanking(lake, inn, 3, 9, 0);
    addRanking(lake, inn, 4, 25, 0);
    TfrmGraphs graphs(*dm);
    graphs.ShowRankGraph(inn, lake);
    graphs.raise();
    QApplication::processEvents();
    ASSERT_TRUE(saveWindowPicture(graphs, file));
}

} // namespace
