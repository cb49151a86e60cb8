// DataGrid over a MemData: formats, sorting, grouping with summaries, filtering, selection
// and copying, focus reports, the cell colour hook, incremental search, bands and layouts.

#include "WidgetTestApp.h"
#include "desktop/FormStream.h"
#include "widgets/BandHeader.h"
#include "widgets/DataGrid.h"
#include "widgets/GridHeaderView.h"
#include "widgets/GridProxyModel.h"
#include "widgets/GroupPanel.h"
#include "widgets/MemData.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>

// Declared in Qt's namespace so that gtest finds it by argument-dependent lookup and prints
// QString values as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace quorist::widgets;

namespace {

using quorist::test::app;

// Columns in definition order.
enum Col { Now, Prev, Date, Keyword, Queries, Clicks, Site, Type, Engine, Selected };

GridDefinition rankDefinition()
{
    GridDefinition d;
    d.bands = {{"Ranking Information", 272}, {"Estimated Monthly Traffic", 122}, {"Site Information", 0},
               {"Search", 0}};
    auto col = [](QString caption, QString field, int width, int band, QString format = {}) {
        GridColumnDef c;
        c.caption = caption;
        c.fieldName = field;
        c.width = width;
        c.bandIndex = band;
        c.displayFormat = format;
        return c;
    };
    d.columns = {col("Now", "RANKING", 45, 0),        col("Prev", "lastranking", 45, 0),
                 col("Date", "DATECREATED", 62, 0, "mm/dd/yy"), col("Keyword", "KEYWORD", 122, 0),
                 col("Queries", "searchcount", 62, 1, "#,"), col("Clicks", "Traffic", 63, 1, "#,"),
                 col("Site", "SITE", 96, 2),           col("Type", "sitetype", 65, 2),
                 col("Engine", "ENGINE", 57, 3),       col("Sel", "selectedSite", 20, 3)};
    // With Sel hidden, only the nine columns Now to Engine are shown, which is why the loops below
    // stop before Selected.
    d.columns[Selected].visible = false;
    d.summaryItems = {{"RANKING", SummaryKind::Min, "Top Rank: #"},
                      {"SEARCHCOUNT", SummaryKind::Max, "Max Searches: #,"},
                      {"Traffic", SummaryKind::Max, "Max Traffic: #,"}};
    d.options.showBands = true;
    d.options.showGroupPanel = true;
    d.options.multiSelect = true;
    d.options.filtering = true;
    d.options.filterDropDownRows = 20;
    return d;
}

struct Row {
    int ranking;
    // A QVariant, so row 0 can hold a null Prev.
    QVariant last;
    QString keyword;
    int searches;
    int traffic;
    QString site;
    QString type;
    QString engine;
    int selected;
};

// Base classes are constructed before members, so app() runs before md and grid; QWidgets cannot
// be created before the application exists.
struct WithApp {
    WithApp() { app(); }
};

class GridTest : public ::testing::Test, private WithApp {
protected:
    GridTest()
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
        md.addFieldDef("selectedSite", FieldType::Integer);
        md.Open();
        // Rows by source index: 0 shoes, 1 boots, 2 shoes, 3 Boots, 4 hats; the expected row lists
        // below refer to these indices.
        const std::vector<Row> rows = {
            {3, QVariant(), "shoes", 1234, 10, "a.com", "Main Site", "Google", 1},
            {1, 4, "boots", 500, 56, "b.com", "Competitor", "FAST", 0},
            {7, 7, "shoes", 2000, 3, "b.com", "Competitor", "Google", 0},
            {2, 1, "Boots", 0, 0, "a.com", "Main Site", "Google", 1},
            {12, 15, "hats", 1500000, 250, "a.com", "Main Site", "FAST", 1},
        };
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            append(rows[i], QDateTime(QDate(2024, 3, 1 + i), QTime(0, 0)));
        grid.setSource(&md);
        grid.setDefinition(rankDefinition());
        grid.resize(900, 400);
        // Shown, with pending events processed, so that the header and view have real geometry for
        // the click and pixel tests.
        grid.show();
        QApplication::processEvents();
    }

    void append(const Row& r, const QDateTime& when)
    {
        md.Append();
        md.setFieldValue("RANKING", r.ranking);
        md.setFieldValue("lastranking", r.last);
        md.setFieldValue("DATECREATED", when);
        md.setFieldValue("KEYWORD", r.keyword);
        md.setFieldValue("SEARCHCOUNT", r.searches);
        md.setFieldValue("Traffic", r.traffic);
        md.setFieldValue("SITE", r.site);
        md.setFieldValue("SITETYPE", r.type);
        md.setFieldValue("ENGINE", r.engine);
        md.setFieldValue("selectedSite", r.selected);
        md.Post();
    }

    // Assumes that the view's model is the grid's GridProxyModel.
    GridProxyModel* proxy() const { return static_cast<GridProxyModel*>(grid.view()->model()); }
    QHeaderView* header() const { return grid.view()->header(); }

    void mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        // The button that changed is LeftButton in both events; only the buttons held, which the
        // caller passes, tell a press from a release.
        QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    void click(QWidget* target, QPoint pos)
    {
        mouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    }
    QPoint sectionCentre(int column) const
    {
        return QPoint(header()->sectionViewportPosition(column) + header()->sectionSize(column) / 3,
                      header()->height() / 2);
    }
    void type(const QString& text)
    {
        for (QChar c : text) {
            // Key code 0 with text only: the incremental search reads the event's text.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(grid.view(), &press);
        }
    }

    MemData md;
    DataGrid grid;
};

TEST_F(GridTest, CellsShowTheColumnsDisplayFormats)
{
    EXPECT_EQ(grid.cellText(0, Queries), "1,234");
    EXPECT_EQ(grid.cellText(4, Queries), "1,500,000");
    // Row 3 has 0 searches, and zero under "#," shows nothing.
    EXPECT_EQ(grid.cellText(3, Queries), ""); // 0 under "#,"
    EXPECT_EQ(grid.cellText(0, Prev), "");    // null
    EXPECT_EQ(grid.cellText(0, Date), "03/01/24");
    EXPECT_EQ(grid.cellText(0, Now), "3");
    const QModelIndex first = proxy()->index(0, Queries);
    EXPECT_EQ(first.data().toString(), "1,234");
    // Numbers are right-aligned.
    EXPECT_EQ(first.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(header()->model()->headerData(Clicks, Qt::Horizontal).toString(), "Clicks");
    EXPECT_TRUE(header()->isSectionHidden(Selected));
}

TEST_F(GridTest, SortsByNumbersAndCaseBlindTextKeepingTiesInSourceOrder)
{
    grid.sortBy(Now, Qt::AscendingOrder);
    // Rankings by row are 3, 1, 7, 2, 12, so ascending order gives rows 1 (1), 3 (2), 0 (3), 2
    // (7), 4 (12).
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{1, 3, 0, 2, 4}));
    grid.sortBy(Now, Qt::DescendingOrder);
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{4, 2, 0, 3, 1}));
    grid.sortBy(Keyword, Qt::AscendingOrder);
    // "boots" (row 1) and "Boots" (row 3) tie when case is ignored and stay in source order, then
    // hats (4), then the two "shoes" rows 0 and 2.
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{1, 3, 4, 0, 2}));
    grid.sortBy(Prev, Qt::AscendingOrder); // null first
    EXPECT_EQ(grid.shownRows().front(), 0);
    // A column of -1 removes the sort and returns the source order.
    grid.sortBy(-1);
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(GridTest, HeaderClickSortsAndClickingAgainReverses)
{
    click(header()->viewport(), sectionCentre(Queries));
    EXPECT_EQ(grid.sortColumn(), int(Queries));
    EXPECT_EQ(grid.sortOrder(), Qt::AscendingOrder);
    // Queries by row are 1234, 500, 2000, 0 and 1500000, so ascending order gives 3, 1, 0, 2, 4;
    // the second click reverses it.
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{3, 1, 0, 2, 4}));
    click(header()->viewport(), sectionCentre(Queries));
    EXPECT_EQ(grid.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{4, 2, 0, 1, 3}));
}

TEST_F(GridTest, GroupsByTwoColumnsWithSummariesAtEachLevel)
{
    grid.groupBy(Keyword);
    grid.groupBy(Site);
    EXPECT_EQ(grid.groupColumns(), (std::vector<int>{Keyword, Site}));
    EXPECT_TRUE(header()->isSectionHidden(Keyword)); // grouped columns leave the header
    EXPECT_TRUE(header()->isSectionHidden(Site));

    GridProxyModel* p = proxy();
    // "boots" and "Boots" fall into one group, which leaves three keyword groups. Its summary
    // takes the minimum rank of 1 and 2, and the maximum of 500 and 0 searches and of 56 and 0
    // clicks.
    ASSERT_EQ(p->rowCount(), 3);
    const auto groupText = [&](const QModelIndex& i) { return i.data(GridProxyModel::GroupTextRole).toString(); };
    const QModelIndex boots = p->index(0, 0);
    EXPECT_EQ(groupText(boots), "Keyword : Boots  (Top Rank: 1, Max Searches: 500, Max Traffic: 56)");
    EXPECT_EQ(groupText(p->index(1, 0)), "Keyword : hats  (Top Rank: 12, Max Searches: 1,500,000, Max Traffic: 250)");
    EXPECT_EQ(groupText(p->index(2, 0)), "Keyword : shoes  (Top Rank: 3, Max Searches: 2,000, Max Traffic: 10)");

    ASSERT_EQ(p->rowCount(boots), 2);
    // Boots under a.com is row 3 alone, with 0 searches and 0 clicks; zero under "#," is empty, so
    // both maxima show nothing.
    EXPECT_EQ(groupText(p->index(0, 0, boots)), "Site : a.com  (Top Rank: 2, Max Searches: , Max Traffic: )");
    EXPECT_EQ(groupText(p->index(1, 0, boots)), "Site : b.com  (Top Rank: 1, Max Searches: 500, Max Traffic: 56)");
    const QModelIndex bootsA = p->index(0, 0, boots);
    ASSERT_EQ(p->rowCount(bootsA), 1);
    EXPECT_EQ(p->sourceRow(p->index(0, Now, bootsA)), 3);
    EXPECT_EQ(p->parent(p->index(0, Now, bootsA)), bootsA);
    EXPECT_EQ(p->parent(bootsA), boots);
    // Data rows in depth-first order: Boots/a.com 3, Boots/b.com 1, hats/a.com 4, shoes/a.com 0,
    // shoes/b.com 2.
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{3, 1, 4, 0, 2}));
    // Three keyword groups plus five site groups: two under Boots, one under hats and two under
    // shoes.
    EXPECT_EQ(p->groupIndexes().size(), 3u + 5u);

    // Data rows sort inside their groups.
    grid.ungroup(Site);
    grid.sortBy(Now, Qt::DescendingOrder);
    // With only the Keyword level left, descending Now order applies inside each group: Boots 3
    // (2) before 1 (1), hats 4, and shoes 2 (7) before 0 (3).
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{3, 1, 4, 2, 0}));
    grid.ungroupAll();
    EXPECT_FALSE(header()->isSectionHidden(Keyword));
    EXPECT_EQ(proxy()->rowCount(), 5);
}

TEST_F(GridTest, GroupPanelTakesDroppedHeadersAndTheHeaderTakesThemBack)
{
    auto* panel = grid.findChild<GroupPanel*>();
    ASSERT_TRUE(panel && panel->isVisible());
    // The payload is "h:" for a column dragged from the header or "p:" for a button dragged from
    // the panel, followed by the column number; the result is true only when both the enter event
    // and the drop event are accepted.
    auto drop = [](QWidget* target, const QByteArray& data, QPoint pos) {
        QMimeData mime;
        mime.setData(GroupPanel::mimeType(), data);
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter); // makes the target the drop target
        QDropEvent e(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        return enter.isAccepted() && e.isAccepted();
    };
    EXPECT_TRUE(drop(panel, "h:" + QByteArray::number(Engine), QPoint(5, 5)));
    EXPECT_EQ(grid.groupColumns(), (std::vector<int>{Engine}));
    // x = 2 lies left of the Engine button, so Keyword is put in front of it.
    drop(panel, "h:" + QByteArray::number(Keyword), QPoint(2, 5)); // before the Engine button
    EXPECT_EQ(grid.groupColumns(), (std::vector<int>{Keyword, Engine}));
    drop(panel, "p:" + QByteArray::number(Keyword), QPoint(panel->width() - 5, 5)); // moved after Engine
    EXPECT_EQ(grid.groupColumns(), (std::vector<int>{Engine, Keyword}));
    // Dropping a panel button back on the header ungroups that column and shows it again.
    EXPECT_TRUE(drop(header()->viewport(), "p:" + QByteArray::number(Engine), QPoint(10, 5)));
    EXPECT_EQ(grid.groupColumns(), (std::vector<int>{Keyword}));
    EXPECT_FALSE(header()->isSectionHidden(Engine));
}

TEST_F(GridTest, FiltersAreCaseBlindAndCombine)
{
    // Values appear once each when case is ignored, sorted, with "(All)" first; "boots" stands for
    // both "boots" and "Boots".
    EXPECT_EQ(grid.filterValues(Keyword), (QStringList{"(All)", "boots", "hats", "shoes"}));
    grid.setFilter(Keyword, "BOOTS");
    // "BOOTS" matches rows 1 and 3 when case is ignored.
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{1, 3}));
    // Site's values are taken from the rows the Keyword filter leaves: row 1 (b.com) and row 3
    // (a.com).
    EXPECT_EQ(grid.filterValues(Site), (QStringList{"(All)", "a.com", "b.com"}));
    grid.setFilter(Engine, "google");
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{3}));
    // An empty value matches blank cells, but row 3, the only one left, has Prev 1.
    grid.setFilter(Prev, ""); // blanks
    EXPECT_TRUE(grid.shownRows().empty());
    // Prev's own filter is left out when its values are listed, so row 3's 1 appears.
    EXPECT_EQ(grid.filterValues(Prev), (QStringList{"(All)", "1"})); // under the other filters
    grid.clearFilter(Prev);
    grid.clearFilter(Engine);
    grid.groupBy(Site);
    // The Keyword filter still holds rows 1 and 3; grouped by Site, a.com (row 3) comes before
    // b.com (row 1).
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{3, 1})); // filtering and grouping together
    grid.clearFilters();
    EXPECT_EQ(grid.shownRowCount(), 5);
}

TEST_F(GridTest, FilterButtonOpensADropDownOfTwentyRowsThatFilters)
{
    // The 30 appends happen between beginUpdate and endUpdate.
    md.beginUpdate();
    for (int i = 0; i < 30; ++i)
        append({50, 1, QString("kw%1").arg(i, 2, 10, QChar('0')), 1, 1, "c.com", "Other", "Google", 0},
               QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    md.endUpdate();
    // 8 px from the right edge of the Keyword section, which is where the filter button is.
    const int x = header()->sectionViewportPosition(Keyword) + header()->sectionSize(Keyword) - 8;
    click(header()->viewport(), QPoint(x, header()->height() / 2));
    EXPECT_EQ(grid.sortColumn(), -1); // the button does not sort
    auto* popup = qobject_cast<QListWidget*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    // "(All)", the three keywords and kw00 to kw29.
    EXPECT_EQ(popup->count(), 1 + 33);
    EXPECT_EQ(popup->item(0)->text(), "(All)");
    // Thirty-four entries, but the list is only 20 rows high plus its frame, so scrolling is
    // needed to reach the rest.
    EXPECT_EQ(popup->height(), 20 * popup->sizeHintForRow(0) + 2 * popup->frameWidth());
    // MatchFixedString ignores case, so "HATS" finds "hats".
    QListWidgetItem* hats = popup->findItems("HATS", Qt::MatchFixedString).value(0);
    ASSERT_NE(hats, nullptr);
    popup->scrollToItem(hats);
    click(popup->viewport(), popup->visualItemRect(hats).center());
    QApplication::processEvents();
    // Choosing a value filters at once, leaving row 4 only, and closes the popup.
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{4}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// What is drawn inside r of a picture: for each pixel row, how many pixels stand out darkly
// from the header's light face, and how many of those are blue.
struct Mark {
    std::vector<int> rows;
    int pixels = 0;
    int blue = 0;
    QRect box; // around all of them
};

bool dark(const QImage& picture, int x, int y)
{
    // A gray level below 170 counts as ink against the light header.
    return qGray(picture.pixel(x, y)) < 170;
}

// Pixel rows with no ink are not recorded, so rows lists only the lines that have ink, top to
// bottom. box is built up as the union of 1×1 rects, and a pixel counts as blue when its blue part
// is more than 80 above its red part.
Mark markIn(const QImage& picture, const QRect& r)
{
    Mark m;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!dark(picture, x, y))
                continue;
            ++n;
            m.box |= QRect(x, y, 1, 1);
            if (qBlue(picture.pixel(x, y)) > qRed(picture.pixel(x, y)) + 80)
                ++m.blue;
        }
        if (n > 0)
            m.rows.push_back(n);
        m.pixels += n;
    }
    return m;
}

TEST_F(GridTest, EveryFilterableColumnShowsADropDownArrowThatTurnsBlueWhileItsFilterIsOn)
{
    auto* h = qobject_cast<GridHeaderView*>(header());
    ASSERT_NE(h, nullptr);
    // Sorting by Date puts a sort mark in the header, and the Engine filter should turn only
    // Engine's arrow blue.
    grid.sortBy(Date, Qt::AscendingOrder); // the sort mark keeps out of the button
    grid.setFilter(Engine, "google");
    // Runs under each style the platform provides.
    for (const QString& key : QStyleFactory::keys()) {
        SCOPED_TRACE(key.toStdString());
        std::unique_ptr<QStyle> style(QStyleFactory::create(key));
        h->setStyle(style.get());
        const QImage picture = h->viewport()->grab().toImage();
        h->setStyle(nullptr);
        // Checks that the picture's pixels line up one for one with the viewport's coordinates,
        // which filterButtonRect uses.
        ASSERT_EQ(picture.size(), h->viewport()->size());
        for (int c = Now; c < Selected; ++c) {
            SCOPED_TRACE(c);
            const QRect button = h->filterButtonRect(c);
            ASSERT_FALSE(button.isEmpty());
            // Inside the button's own edges: a down arrow of several rows, the widest on top.
            const Mark m = markIn(picture, button.adjusted(2, 2, -2, -2));
            ASSERT_GE(m.rows.size(), 3u);
            // The top line is wider than the bottom one, so the arrow points down.
            EXPECT_GT(m.rows.front(), m.rows.back());
            // Only Engine is filtered, so only its arrow should be mostly blue.
            EXPECT_EQ(m.blue > m.pixels / 2, c == Engine) << m.blue << " of " << m.pixels;
        }
    }
}

// The dark pixels of r as text, a line per pixel row, for failure messages.
std::string inkArt(const QImage& picture, const QRect& r)
{
    std::string art;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            art += picture.rect().contains(x, y) && dark(picture, x, y) ? '#' : '.';
        art += '\n';
    }
    return art;
}

// How far the dark pixels of r in `before` moved sideways in `after` (at most `reach` pixels),
// all of them and nothing else; none when no such shift exists.
std::optional<int> sameInkShifted(const QImage& before, const QImage& after, const QRect& r, int reach)
{
    // Tries each shift from -reach up to reach and returns the first one under which every pixel
    // of r has the same ink state in both pictures. Shifts that would read outside after are
    // skipped, and an unchanged region returns 0.
    for (int dx = -reach; dx <= reach; ++dx) {
        if (!after.rect().contains(r.translated(dx, 0)))
            continue;
        bool same = true;
        for (int y = r.top(); y <= r.bottom() && same; ++y)
            for (int x = r.left(); x <= r.right() && same; ++x)
                same = dark(before, x, y) == dark(after, x + dx, y);
        if (same)
            return dx;
    }
    return std::nullopt;
}

// The Rank History grid as the main window's definition lays it out.
GridDefinition mainWindowRankHistoryGrid()
{
    using namespace quorist::desktop;
    QFile file(FormResourcePath(QStringLiteral("TfrmMain")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A negative offset means the grid was not found in the form.
    const qint64 at = FindGridDefinition(QStringLiteral("TdxDBGrid"), QStringLiteral("dxDBGrid2"), file);
    if (at < 0)
        return {};
    file.seek(at);
    return ReadGridDefinition(file).definition;
}

TEST_F(GridTest, AtTheRankHistoryWidthsCaptionsStayWholeWhenSortedOrFilteredAndTheSortMarkSitsAboveThem)
{
    auto* h = qobject_cast<GridHeaderView*>(header());
    ASSERT_NE(h, nullptr);
    struct Layout {
        const char* name;
        GridDefinition definition;
    };
    // The main window's grid has a header of three lines (for Clicks); one line leaves the
    // sort mark the least room.
    const Layout layouts[] = {{"main window's grid", mainWindowRankHistoryGrid()}, {"one line", rankDefinition()}};
    struct State {
        const char* name;
        bool sorted;
        Qt::SortOrder order;
        bool filtered;
    };
    const State states[] = {{"sorted", true, Qt::AscendingOrder, false},
                            {"filtered", false, Qt::AscendingOrder, true},
                            {"sorted down and filtered", true, Qt::DescendingOrder, true}};
    const int widths[] = {45, 45, 62, 122, 62, 63, 96, 65, 57};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_GE(layout.definition.columns.size(), std::size_t(Selected));
        grid.setDefinition(layout.definition);
        QApplication::processEvents();
        for (const QString& key : QStyleFactory::keys()) {
            SCOPED_TRACE(key.toStdString());
            std::unique_ptr<QStyle> style(QStyleFactory::create(key));
            h->setStyle(style.get());
            // Each caption as drawn with its section to itself: neither sorted nor a button.
            grid.sortBy(-1);
            grid.clearFilters();
            h->setFilterButtons(false);
            const QImage plain = h->viewport()->grab().toImage();
            h->setFilterButtons(true);
            for (int c = Now; c < Selected; ++c) {
                const QString caption = header()->model()->headerData(c, Qt::Horizontal).toString();
                SCOPED_TRACE(caption.toStdString());
                ASSERT_EQ(h->sectionSize(c), widths[c]);
                const QRect section(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height());
                // The caption's ink must be at least its text advance less 2 px wide, which shows
                // that the caption was drawn whole to begin with.
                const QRect text = markIn(plain, section.adjusted(2, 2, -3, -3)).box; // clear of the frame
                ASSERT_GE(text.width(), QFontMetrics(h->font()).horizontalAdvance(caption) - 2)
                    << inkArt(plain, section);
                for (const State& s : states) {
                    SCOPED_TRACE(s.name);
                    grid.sortBy(s.sorted ? c : -1, s.order);
                    grid.clearFilters();
                    if (s.filtered)
                        grid.setFilter(c, grid.filterValues(c).value(1));
                    const QImage picture = h->viewport()->grab().toImage();
                    const QRect button = h->filterButtonRect(c);
                    const QRect inButton = button.adjusted(2, 2, -2, -2);
                    // The button's arrow has blue in it exactly when the column is filtered.
                    EXPECT_EQ(markIn(picture, inButton).blue > 0, s.filtered);

                    // The same glyphs, whole, with nothing drawn over them (a caption short
                    // of room may move a little towards the edges).
                    EXPECT_TRUE(sameInkShifted(plain, picture, text, 3))
                        << "with the section to itself:\n" << inkArt(plain, section) << "now:\n"
                        << inkArt(picture, section);

                    // Above the caption, left of the button and clear of the frames: the sort
                    // mark alone, a small triangle centred over the caption's part of the
                    // section, pointing up for ascending order and down for descending, and
                    // wholly above the filter arrow.
                    const Mark mark = markIn(picture, QRect(QPoint(section.left() + 2, 0),
                                                            QPoint(button.left() - 4, text.top() - 1)));
                    // Unsorted: nothing may be drawn there.
                    if (!s.sorted) {
                        EXPECT_EQ(mark.pixels, 0) << inkArt(picture, section);
                        continue;
                    }
                    ASSERT_GE(mark.rows.size(), 3u) << inkArt(picture, section);
                    EXPECT_LE(mark.box.width(), 9);
                    // Centred within 1 px on the midpoint of the section's left edge and the
                    // button's left edge less 2.
                    EXPECT_NEAR(mark.box.center().x(), (section.left() + button.left() - 2) / 2, 1);
                    // Ascending needs each line wider than the one above, a triangle pointing up;
                    // descending needs the reverse.
                    for (std::size_t r = 1; r < mark.rows.size(); ++r)
                        EXPECT_EQ(mark.rows[r] > mark.rows[r - 1], s.order == Qt::AscendingOrder)
                            << inkArt(picture, section);
                    const Mark arrow = markIn(picture, inButton);
                    ASSERT_GE(arrow.rows.size(), 3u);
                    // The mark must end above the point where the filter arrow begins.
                    EXPECT_LT(mark.box.bottom(), arrow.box.top());
                }
            }
            h->setStyle(nullptr);
        }
    }
}

TEST_F(GridTest, CopiesAllRowsUnlessTwoOrMoreAreSelected)
{
    // The hidden Sel column is not copied.
    const QString header = "Now\tPrev\tDate\tKeyword\tQueries\tClicks\tSite\tType\tEngine\n";
    const QString all = header + "3\t\t03/01/24\tshoes\t1,234\t10\ta.com\tMain Site\tGoogle\n"
                                 "1\t4\t03/02/24\tboots\t500\t56\tb.com\tCompetitor\tFAST\n"
                                 "7\t7\t03/03/24\tshoes\t2,000\t3\tb.com\tCompetitor\tGoogle\n"
                                 "2\t1\t03/04/24\tBoots\t\t\ta.com\tMain Site\tGoogle\n"
                                 "12\t15\t03/05/24\thats\t1,500,000\t250\ta.com\tMain Site\tFAST\n";
    // A single selected row is not enough, so all rows are copied.
    grid.selectSourceRows({2});
    grid.copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), all);

    grid.selectSourceRows({4, 1});
    // Rows come back in ascending source order, though they were given as 4, 1.
    EXPECT_EQ(grid.selectedSourceRows(), (std::vector<int>{1, 4}));
    grid.copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), header + "1\t4\t03/02/24\tboots\t500\t56\tb.com\tCompetitor\tFAST\n"
                                                          "12\t15\t03/05/24\thats\t1,500,000\t250\ta.com\tMain Site\tFAST\n");
    // Copies every row whatever the selection.
    grid.copyAllToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), all);

    // Shown order of columns and rows: moved and hidden columns, sorting, grouping.
    grid.moveColumn(Keyword, 0);
    grid.setColumnVisible(Prev, false);
    grid.setColumnVisible(Date, false);
    grid.setColumnVisible(Type, false);
    grid.sortBy(Now);
    grid.groupBy(Engine);
    EXPECT_EQ(grid.copyText(false), "Engine\tKeyword\tNow\tQueries\tClicks\tSite\n"
                                    "FAST\tboots\t1\t500\t56\tb.com\n"
                                    "FAST\thats\t12\t1,500,000\t250\ta.com\n"
                                    "Google\tBoots\t2\t\t\ta.com\n"
                                    "Google\tshoes\t3\t1,234\t10\ta.com\n"
                                    "Google\tshoes\t7\t2,000\t3\tb.com\n");
}

TEST_F(GridTest, ReportsFocusedRowChangesOnce)
{
    std::vector<int> reported;
    QObject::connect(&grid, &DataGrid::focusedRowChanged, [&](int row) { reported.push_back(row); });
    grid.setFocusedSourceRow(2);
    // Setting the same row again emits nothing.
    grid.setFocusedSourceRow(2);
    EXPECT_EQ(reported, (std::vector<int>{2}));
    EXPECT_EQ(grid.focusedSourceRow(), 2);

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down moves from row 2 to row 3, the next one in source order.
    QApplication::sendEvent(grid.view(), &down);
    EXPECT_EQ(reported, (std::vector<int>{2, 3}));

    grid.sortBy(Now); // the focus stays on its row through a re-sort
    // A re-sort keeps the focus on row 3 and reports nothing.
    EXPECT_EQ(grid.focusedSourceRow(), 3);
    EXPECT_EQ(reported.size(), 2u);

    grid.view()->setCurrentIndex(proxy()->index(0, 0)); // sorted: row 1 first
    EXPECT_EQ(reported.back(), 1);
    grid.groupBy(Engine);
    // A group row has no source row, so -1 is reported.
    grid.view()->setCurrentIndex(proxy()->index(0, 0)); // a group row
    EXPECT_EQ(reported.back(), -1);
    EXPECT_EQ(grid.focusedSourceRow(), -1);
}

TEST_F(GridTest, RefilledTableFocusesTheFirstRowAndAppendsShowAtOnce)
{
    grid.setFocusedSourceRow(3);
    std::vector<int> reported;
    QObject::connect(&grid, &DataGrid::focusedRowChanged, [&](int row) { reported.push_back(row); });
    // Close and Open inside the update empty the table; it is then refilled with two rows.
    md.beginUpdate();
    md.Close();
    md.Open();
    append({9, 9, "new", 1, 1, "n.com", "Other", "Google", 0}, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    append({8, 8, "newer", 1, 1, "n.com", "Other", "Google", 0}, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    md.endUpdate();
    EXPECT_EQ(grid.shownRowCount(), 2);
    EXPECT_EQ(grid.focusedSourceRow(), 0);
    // One report only, of row 0, though row 3 was focused before the refill.
    EXPECT_EQ(reported, (std::vector<int>{0}));
    // An append outside beginUpdate shows at once, and the focus stays on row 0.
    append({7, 7, "third", 1, 1, "n.com", "Other", "Google", 0}, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(grid.shownRowCount(), 3);
    EXPECT_EQ(grid.focusedSourceRow(), 0);
}

TEST_F(GridTest, CellColourHookColoursTextOfSelectedRowsToo)
{
    grid.setCellColorHook([](const TableModel& m, int row, int) {
        return m.value(row, m.fieldIndex("selectedSite")).toInt() == 1 ? QColor(255, 0, 0) : QColor();
    });
    EXPECT_EQ(proxy()->index(0, Keyword).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(proxy()->index(1, Keyword).data(Qt::ForegroundRole).isValid());

    auto redPixels = [&](int sourceRow) {
        grid.selectSourceRows({sourceRow});
        QApplication::processEvents();
        const QRect rowRect = grid.view()->visualRect(proxy()->indexOfSourceRow(sourceRow, Keyword));
        const QImage image = grid.view()->viewport()->grab().toImage();
        int count = 0;
        for (int y = rowRect.top(); y <= rowRect.bottom(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Pixel coordinates are scaled by the device pixel ratio, since the grabbed image
                // can be larger than the viewport on high-DPI screens.
                const QColor c = image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    ++count;
            }
        return count;
    };
    // Row 0 (selectedSite 1) keeps its red text while selected; row 1 shows none.
    EXPECT_GT(redPixels(0), 0);
    EXPECT_EQ(redPixels(1), 0);
}

TEST_F(GridTest, TypingSearchesTheFocusedColumnCaseBlind)
{
    grid.view()->setCurrentIndex(proxy()->indexOfSourceRow(0, Keyword));
    // Starting from row 0 in the Keyword column, "H" finds "hats" (row 4) regardless of case.
    type("H");
    EXPECT_EQ(grid.focusedSourceRow(), 4);
    // Row 4 is the last row, so the search goes round to row 1, "boots".
    EXPECT_TRUE(grid.incrementalSearch("bO")); // wraps past the end
    EXPECT_EQ(grid.focusedSourceRow(), 1);
    EXPECT_TRUE(grid.incrementalSearch("boots")); // the current row matches still
    EXPECT_EQ(grid.focusedSourceRow(), 1);
    EXPECT_FALSE(grid.incrementalSearch("socks"));
    EXPECT_EQ(grid.focusedSourceRow(), 1);
    grid.view()->setCurrentIndex(proxy()->indexOfSourceRow(1, Queries));
    // Searches the formatted text: "1,5" matches row 4's "1,500,000".
    EXPECT_TRUE(grid.incrementalSearch("1,5")); // the shown text is searched
    EXPECT_EQ(grid.focusedSourceRow(), 4);
}

TEST_F(GridTest, BandsSpanTheirShownColumns)
{
    auto* bands = grid.findChild<BandHeader*>();
    ASSERT_TRUE(bands && bands->isVisible());
    // One span per band, each made of the columns shown in it.
    auto spans = bands->spans();
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].band, 0);
    // 274, not the 272 given in the definition.
    EXPECT_EQ(spans[0].width, 45 + 45 + 62 + 122);
    EXPECT_EQ(spans[1].width, 62 + 63);
    EXPECT_EQ(spans[3].width, 57); // the hidden column adds nothing
    EXPECT_EQ(spans[1].left, spans[0].left + spans[0].width);
    // Grouping hides Keyword, so band 0 loses its 122 px.
    grid.groupBy(Keyword);
    // The first shown column also holds the indentation of one group level and the root.
    EXPECT_EQ(bands->spans()[0].width, 45 + 45 + 62 + 2 * grid.view()->indentation());
}

TEST_F(GridTest, TheTreeColumnWidensByTheGroupIndentationAndKeepsItsOwnWidth)
{
    QHeaderView* header = grid.view()->header();
    const int indent = grid.view()->indentation();
    EXPECT_EQ(header->sectionSize(Now), 45);
    grid.groupBy(Keyword);
    grid.groupBy(Site);
    // Two group levels and the root give three indents on the first column.
    EXPECT_EQ(header->sectionSize(Now), 45 + 3 * indent);
    EXPECT_EQ(grid.columnWidth(Now), 45);
    // A user's resize of the tree column counts without the indentation.
    header->resizeSection(Now, 100 + 3 * indent);
    EXPECT_EQ(grid.columnWidth(Now), 100);
    grid.setColumnWidth(Now, 50);
    EXPECT_EQ(header->sectionSize(Now), 50 + 3 * indent);
    // Another column becomes the tree column when moved first.
    grid.moveColumn(Prev, 0);
    // Once Now is not first it loses the indentation, and Prev, now first, gains it.
    EXPECT_EQ(header->sectionSize(Now), 50);
    EXPECT_EQ(header->sectionSize(Prev), 45 + 3 * indent);
    grid.ungroupAll();
    EXPECT_EQ(header->sectionSize(Prev), 45);
    EXPECT_EQ(grid.columnWidth(Now), 50);
}

TEST_F(GridTest, LayoutIsSavedAndDefinitionRestoresTheDesignTimeView)
{
    // The layout as the definition set it up: no sort, no groups, all ten columns.
    const GridLayout design = grid.saveLayout();
    EXPECT_EQ(design.columns.size(), 10u);
    EXPECT_TRUE(design.sortField.isEmpty());
    EXPECT_TRUE(design.groupFields.isEmpty());

    grid.moveColumn(Engine, 0);
    grid.setColumnWidth(Keyword, 200);
    grid.setColumnVisible(Type, false);
    grid.sortBy(Clicks, Qt::DescendingOrder);
    grid.groupBy(Keyword);
    grid.groupBy(Site);
    grid.setFilter(Engine, "Google");
    const GridLayout changed = grid.saveLayout();
    EXPECT_FALSE(changed == design);
    // Layouts name fields, not columns: Keyword and Site are stored as KEYWORD and SITE, and the
    // Clicks column is stored as its field, Traffic.
    EXPECT_EQ(changed.groupFields, (QStringList{"KEYWORD", "SITE"}));
    EXPECT_EQ(changed.sortField, "Traffic");

    // Applying the definition again undoes every change, including the Engine filter, so all 5
    // rows are shown.
    grid.setDefinition(rankDefinition()); // "Default View"
    EXPECT_TRUE(grid.saveLayout() == design);
    EXPECT_TRUE(grid.groupColumns().empty());
    EXPECT_EQ(grid.sortColumn(), -1);
    EXPECT_EQ(header()->visualIndex(Engine), int(Engine));
    EXPECT_EQ(header()->sectionSize(Keyword), 122);
    EXPECT_FALSE(header()->isSectionHidden(Type));
    EXPECT_FALSE(header()->isSectionHidden(Keyword));
    EXPECT_EQ(grid.shownRowCount(), 5);

    grid.restoreLayout(changed);
    EXPECT_TRUE(grid.saveLayout() == changed);
    EXPECT_EQ(grid.groupColumns(), (std::vector<int>{Keyword, Site}));
    EXPECT_EQ(header()->visualIndex(Engine), 0);
    // A grouped column's section has size 0, but its own width of 200 is kept and comes back when
    // it is ungrouped.
    EXPECT_EQ(header()->sectionSize(Keyword), 0); // grouped: out of the header
    EXPECT_EQ(grid.columnWidth(Keyword), 200);
    EXPECT_TRUE(header()->isSectionHidden(Type));
    grid.ungroupAll();
    EXPECT_EQ(header()->sectionSize(Keyword), 200);
}

TEST_F(GridTest, EditableColumnsWriteThroughAPickList)
{
    GridDefinition d = rankDefinition();
    // A column becomes editable only with both editing on and readOnly off; Site stays read-only.
    d.options.editing = true;
    d.columns[Type].readOnly = false;
    d.columns[Type].pickList = QStringList{"Affiliate", "Competitor", "Feeder", "Main Site", "Other"};
    grid.setDefinition(d);
    const QModelIndex type = proxy()->indexOfSourceRow(1, Type);
    EXPECT_TRUE(type.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(proxy()->indexOfSourceRow(1, Site).flags() & Qt::ItemIsEditable);

    QStyleOptionViewItem option;
    // The unique_ptr deletes the editor at the end of the test; deleting a child widget also
    // removes it from the viewport.
    std::unique_ptr<QWidget> editor(grid.view()->itemDelegate()->createEditor(grid.view()->viewport(), option, type));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 5);
    grid.view()->itemDelegate()->setEditorData(combo, type);
    EXPECT_EQ(combo->currentText(), "Competitor");
    combo->setCurrentText("Feeder");
    // Written through the proxy into MemData, and shown again in the grid.
    grid.view()->itemDelegate()->setModelData(combo, proxy(), type);
    EXPECT_EQ(md.value(1, md.fieldIndex("SITETYPE")).toString(), "Feeder");
    EXPECT_EQ(grid.cellText(1, Type), "Feeder");
}

TEST_F(GridTest, AValueOutsideThePickListIsKeptUnlessAChoiceIsMade)
{
    GridDefinition d = rankDefinition();
    d.options.editing = true;
    d.columns[Type].readOnly = false;
    d.columns[Type].pickList = QStringList{"Affiliate", "Feeder"};
    grid.setDefinition(d);
    const QModelIndex type = proxy()->indexOfSourceRow(1, Type);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(grid.view()->itemDelegate()->createEditor(grid.view()->viewport(), option, type));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    grid.view()->itemDelegate()->setEditorData(combo, type);
    // "Competitor" is not in the list, so nothing is chosen.
    EXPECT_EQ(combo->currentIndex(), -1);
    // With nothing chosen, the stored value is left as it is.
    grid.view()->itemDelegate()->setModelData(combo, proxy(), type);
    EXPECT_EQ(md.value(1, md.fieldIndex("SITETYPE")).toString(), "Competitor");
    combo->setCurrentIndex(1);
    grid.view()->itemDelegate()->setModelData(combo, proxy(), type);
    EXPECT_EQ(md.value(1, md.fieldIndex("SITETYPE")).toString(), "Feeder");
}

TEST(GridSourceTest, AGridOutlivingItsTableShowsNothingAndKeepsWorking)
{
    app();
    auto md = std::make_unique<MemData>();
    md->addFieldDef("KEYWORD", FieldType::Text);
    md->Open();
    md->Append();
    md->setFieldValue("KEYWORD", "shoes");
    md->Post();
    DataGrid grid;
    grid.setSource(md.get());
    GridDefinition d;
    d.columns.resize(1);
    // Lower-case, yet it finds KEYWORD.
    d.columns[0].fieldName = "keyword";
    d.columns[0].caption = "Keyword";
    grid.setDefinition(d);
    grid.show();
    EXPECT_EQ(grid.copyText(false), "Keyword\nshoes\n");
    // Destroying the table clears the grid's source, and only the header is copied.
    md.reset();
    EXPECT_EQ(grid.source(), nullptr);
    EXPECT_EQ(grid.shownRowCount(), 0);
    EXPECT_EQ(grid.copyText(false), "Keyword\n");
    // Lets queued events run while the grid has no source.
    QApplication::processEvents();
}

} // namespace
