// The Market Share page against the embedded database: the domain table (depth, site domains
// beyond it, "(Other Domains)", click figures through the display factor, shares from the
// unscaled sums), red site rows, the keyword breakdown, focus changes and the building flag,
// the breakdown's copy command, and the grouped per-engine statements giving exactly the
// figures of the statements per domain and per keyword.

#include "MarketShareTestSupport.h"

#include "desktop/MarketShareBuilder.h"
#include "desktop/MarketShareList.h"
#include "desktop/RankHistoryPage.h"
#include "shared/Database.h"
#include "shared/Estimates.h"
#include "widgets/DataGrid.h"
#include "widgets/GridProxyModel.h"

#include <QAction>
#include <QClipboard>
#include <QHelpEvent>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <QToolTip>
#include <QTreeView>

#include <map>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::MarketShareBuilder;
using quorist::desktop::MarketSharePage;
using Strings = std::vector<std::string>;

namespace {

QString cell(const MarketSharePage& page, int row, const char* field)
{
    return page.dxDBGrid4->cellText(row, page.dxDBGrid4->columnByField(QString::fromLatin1(field)));
}

QColor textColour(const MarketSharePage& page, int row)
{
    auto* proxy = qobject_cast<widgets::GridProxyModel*>(page.dxDBGrid4->view()->model());
    const QVariant v = proxy->indexOfSourceRow(row, page.dxDBGrid4->columnByField("domainname")).data(Qt::ForegroundRole);
    return v.canConvert<QColor>() ? v.value<QColor>() : QColor();
}

// 160 domains d1.com .. d160.com with 999 .. 840 clicks on Google.
void addRankedDomains(TempDatabase& db)
{
    db.exec("insert into marketshare(domainname,keywordid,engineid,clicks,clientid) "
            "with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 160) "
            "select 'd' || cast(i as integer) || '.com', 1, 1, 1000 - i, 0 from n");
}

} // namespace

TEST_F(MarketShareTest, EmptyTableShowsOnlyOtherDomainsAndItsEmptyBreakdown)
{
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;
    EXPECT_EQ(domainRows(*page.mdMarketShare), Strings{"(Other Domains)|-|-|-|-|-|0|-|0|999999"});
    for (const char* field : {"position", "searchav", "searchgo", "clicks", "sharepercent"})
        EXPECT_EQ(cell(page, 0, field), "") << field;
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for '(Other Domains)'");
    EXPECT_EQ(page.mdMarketShareByKeyword->RecordCount(), 0);
    EXPECT_FALSE(textColour(page, 0).isValid());
    EXPECT_FALSE(w->BuildingMarketShare);
    EXPECT_TRUE(dialogs.texts(widgets::ScriptedDialogs::Kind::Error).empty());
}

TEST_F(MarketShareTest, EngineFiguresAreHalvedOneByOneAndSharesUseUnscaledSums)
{
    // 200 clicks in all; alpha.com's engine sums are 13, 2, 3 and 1.
    addKeyword(1, "widgets");
    addClicks("alpha.com", 1, 1, 13);
    addClicks("alpha.com", 1, 2, 2);
    addClicks("alpha.com", 1, 3, 3);
    addClicks("alpha.com", 1, 4, 1);
    addClicks("beta.com", 1, 1, 150);
    addClicks("gamma.com", 1, 2, 30);
    addClicks("delta.com", 1, 3, 1);
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;

    // domain|position|AltaVista|Inktomi|Google|FAST|Total|%|selectedSite|idnum
    EXPECT_EQ(domainRows(*page.mdMarketShare), (Strings{"beta.com|1|-|-|75|-|75|75|0|0",
                                                        "gamma.com|2|-|-|-|15|15|15|0|1",
                                                        "alpha.com|3|1|0|6|1|9|9.5|0|2",
                                                        "delta.com|4|0|-|-|-|0|0.5|0|3",
                                                        "(Other Domains)|-|-|-|-|-|0|0|0|999999"}));
    // "#," shows 0 as an empty cell, "#.00" two decimals without a leading zero.
    EXPECT_EQ(cell(page, 2, "searchgo"), "6");
    EXPECT_EQ(cell(page, 2, "searchin"), "");
    EXPECT_EQ(cell(page, 2, "clicks"), "9");
    EXPECT_EQ(cell(page, 2, "sharepercent"), "9.50");
    EXPECT_EQ(cell(page, 3, "clicks"), "");
    EXPECT_EQ(cell(page, 3, "sharepercent"), ".50");
    EXPECT_EQ(cell(page, 4, "sharepercent"), ".00");
    EXPECT_EQ(cell(page, 4, "position"), "");
    // The page shows the breakdown of the first row.
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'beta.com'");
    EXPECT_EQ(keywordRows(*page.mdMarketShareByKeyword), Strings{"widgets|-|-|75|-|75|100"});
}

TEST_F(MarketShareTest, SiteDomainsAreRedAndListedBeyondTheDepthReadAtEveryBuild)
{
    addRankedDomains(db);
    addSite("d3.com");
    addSite("d150.com", "Competitor", "N", 7); // removed, another client's: still a site domain
    // Sites stored with capitals are the results' domains all the same.
    addSite("D5.Com");
    addSite("WWW.D140.COM"); // a host, not a domain: no site domain
    addSite("D130.COM");
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;
    const widgets::MemData& table = *page.mdMarketShare;

    // depth 100 by default, d130.com, d150.com, "(Other Domains)"
    ASSERT_EQ(table.RecordCount(), 103);
    EXPECT_EQ(rowText(table, 2, {"domainname", "position", "searchgo", "clicks", "selectedSite"}), "d3.com|3|498|498|1");
    EXPECT_EQ(rowText(table, 4, {"domainname", "position", "selectedSite"}), "d5.com|5|1");
    EXPECT_EQ(rowText(table, 99, {"domainname", "position", "selectedSite"}), "d100.com|100|0");
    EXPECT_EQ(rowText(table, 100, {"domainname", "position", "searchgo", "clicks", "selectedSite", "idnum"}),
              "d130.com|-|435|435|1|100");
    EXPECT_EQ(rowText(table, 101, {"domainname", "position", "searchgo", "clicks", "selectedSite", "idnum"}),
              "d150.com|-|425|425|1|101");
    // Total 147,120; shown 94,950 + d130.com's 870 + d150.com's 850; the rest 50,450 shows halved.
    EXPECT_EQ(rowText(table, 102, {"domainname", "clicks"}), "(Other Domains)|25225");
    EXPECT_DOUBLE_EQ(table.value(102, table.fieldIndex("sharepercent")).toDouble(), 50450.0 / 147120 * 100);

    const QColor red(255, 0, 0);
    for (int row : {2, 4, 100, 101})
        EXPECT_EQ(textColour(page, row), red) << row;
    for (int row : {0, 99, 102})
        EXPECT_FALSE(textColour(page, row).isValid()) << row;

    // A change of the preference counts at the next build; a bad value gives 100.
    setDepth("10");
    page.fillPage();
    ASSERT_EQ(table.RecordCount(), 13);
    EXPECT_EQ(rowText(table, 4, {"domainname", "position", "selectedSite"}), "d5.com|5|1");
    EXPECT_EQ(rowText(table, 10, {"domainname", "position"}), "d130.com|-");
    EXPECT_EQ(rowText(table, 11, {"domainname", "position"}), "d150.com|-");
    setDepth("ten");
    page.fillPage();
    EXPECT_EQ(table.RecordCount(), 103);
}

TEST_F(MarketShareTest, ReportDepthSetting)
{
    makeDataModule();
    EXPECT_EQ(MarketShareBuilder::ReportDepth(), 100);
    for (const auto& [value, depth] : std::vector<std::pair<std::string, int>>{{"250", 250}, {"5000", 5000}, {"", 100}, {"1e3", 100}}) {
        setDepth(value);
        EXPECT_EQ(MarketShareBuilder::ReportDepth(), depth) << value;
    }
}

TEST_F(MarketShareTest, BreakdownKeepsKeywordsWithCommasAndSkipsDeletedKeywords)
{
    addKeyword(1, "red, white, and blue shoes");
    addKeyword(2, "boots");
    addClicks("shop.com", 1, 1, 40);
    addClicks("shop.com", 1, 3, 7);
    addClicks("shop.com", 2, 4, 10);
    addClicks("shop.com", 3, 1, 43); // keyword 3 no longer exists
    addClicks("other.com", 2, 1, 1);
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;

    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'shop.com'");
    // keyword|AltaVista|Inktomi|Google|FAST|Total|%: the shares of the domain's 100 clicks add
    // up to 57, the deleted keyword's clicks count in the total only.
    EXPECT_EQ(keywordRows(*page.mdMarketShareByKeyword),
              (Strings{"red, white, and blue shoes|3|-|20|-|23|47", "boots|-|5|-|-|5|10"}));
    EXPECT_EQ(rowText(*page.mdMarketShare, 0, {"domainname", "clicks"}), "shop.com|50");

    QClipboard* clipboard = QApplication::clipboard();
    page.Copytoclipboard1->trigger();
    const QString breakdown = clipboard->text();
    EXPECT_TRUE(breakdown.startsWith("Keyword\tAltaVista\tInktomi\tGoogle\tFAST\tTotal\t%\n")) << breakdown.toStdString();
    EXPECT_TRUE(breakdown.contains("red, white, and blue shoes\t3\t\t20\t\t23\t47.00\n")) << breakdown.toStdString();
    EXPECT_EQ(page.PopupMenu1->actions(), QList<QAction*>{page.Copytoclipboard1});
    EXPECT_EQ(page.Copytoclipboard1->text(), "&Copy to clipboard");

    // The Edit menu copies the domain table only.
    w->Copytoclipboard2->trigger();
    const QString domains = clipboard->text();
    EXPECT_TRUE(domains.contains("shop.com")) << domains.toStdString();
    EXPECT_FALSE(domains.contains("boots")) << domains.toStdString();
}

TEST_F(MarketShareTest, DomainLongerThan80IsCutAndItsBreakdownIsEmpty)
{
    const std::string longDomain = std::string(86, 'a') + ".com";
    addKeyword(1, "widgets");
    addClicks(longDomain, 1, 1, 10);
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;
    const QString cut = QString::fromStdString(longDomain.substr(0, 80));
    EXPECT_EQ(domainRows(*page.mdMarketShare)[0], cut.toStdString() + "|1|-|-|5|-|5|100|0|0");
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for '" + cut + "'");
    EXPECT_EQ(page.mdMarketShareByKeyword->RecordCount(), 0);
}

TEST_F(MarketShareTest, FocusChangesBuildTheFocusedRowsBreakdownButNotDuringARebuild)
{
    addKeyword(1, "kw");
    addClicks("a.com", 1, 1, 30);
    addClicks("b.com", 1, 1, 20);
    addClicks("c.com", 1, 1, 10);
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;
    std::vector<bool> buildingAtFocusChange;
    const QMetaObject::Connection spy = QObject::connect(
        page.dxDBGrid4, &widgets::DataGrid::focusedRowChanged,
        [&](int) { buildingAtFocusChange.push_back(w->BuildingMarketShare); });

    page.dxDBGrid4->setFocusedSourceRow(1);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'b.com'");
    EXPECT_EQ(keywordRows(*page.mdMarketShareByKeyword), Strings{"kw|-|-|10|-|10|100"});
    EXPECT_EQ(desktop::LastBreakdownIdnum, 1);

    // The rebuild moves the grid's focus back to the first row while the flag is set: no
    // breakdown from the half-built table; the page then builds the first row's.
    buildingAtFocusChange.clear();
    page.fillPage();
    EXPECT_EQ(buildingAtFocusChange, std::vector<bool>{true});
    EXPECT_FALSE(w->BuildingMarketShare);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'a.com'");

    // The row focused before the rebuild gets its breakdown again.
    page.dxDBGrid4->setFocusedSourceRow(1);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'b.com'");

    page.dxDBGrid4->setFocusedSourceRow(3);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for '(Other Domains)'");
    EXPECT_EQ(page.mdMarketShareByKeyword->RecordCount(), 0);
    EXPECT_EQ(desktop::LastBreakdownIdnum, MarketShareBuilder::OtherDomainsIdnum);

    // While the flag is set, focus changes are ignored.
    w->BuildingMarketShare = true;
    page.dxDBGrid4->setFocusedSourceRow(2);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for '(Other Domains)'");
    w->BuildingMarketShare = false;
    QObject::disconnect(spy);
}

TEST_F(MarketShareTest, AStatementThatFailsDuringTheRefillClearsTheBuildingFlag)
{
    addClicks("a.com", 1, 1, 30);
    addClicks("b.com", 1, 2, 20);
    auto w = showMarketShare();
    MarketSharePage& page = *w->tabMarketShare;
    ASSERT_EQ(page.mdMarketShare->RecordCount(), 3);

    // An engine id the database cannot compute: the sums by domain still work, the sums by
    // engine fail once the table is being refilled.
    db.exec("alter table marketshare drop engineid");
    db.exec("alter table marketshare add engineid computed by (cast('x' || domainname as integer))");
    EXPECT_THROW(page.BuildMarketShare(), db::Error);
    EXPECT_FALSE(w->BuildingMarketShare);
    EXPECT_TRUE(page.mdMarketShare->Active());
    EXPECT_FALSE(page.mdMarketShare->Appending());

    // Shown through the page: the error reaches the error box and the window goes on.
    w->setActivePage(w->tabRankHistory);
    w->setActivePage(w->tabMarketShare);
    EXPECT_EQ(dialogs.texts(widgets::ScriptedDialogs::Kind::Error).size(), 1u);
    EXPECT_FALSE(w->BuildingMarketShare);

    // Once the database answers again, the grid follows the focus at once.
    db.exec("alter table marketshare drop engineid");
    db.exec("alter table marketshare add engineid integer");
    db.exec("update marketshare set engineid = 1");
    page.fillPage();
    page.dxDBGrid4->setFocusedSourceRow(1);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'b.com'");
}

TEST(MarketShareListTest, SortedCaseBlindWithoutDuplicatesThenByAbsoluteSum)
{
    desktop::MarketShareList list;
    EXPECT_EQ(list.Add("Example.com", 5), 0);
    EXPECT_EQ(list.Add("example.COM", 7), -1); // already present, ignored
    EXPECT_GE(list.Add("b.com", 3), 0);
    EXPECT_GE(list.Add("a.com", -9), 0);
    EXPECT_GE(list.Add("Café.fr", 4), 0);
    EXPECT_EQ(list.Add("CAFÉ.fr", 8), -1);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0].text, "a.com");
    EXPECT_EQ(list[list.IndexOf("EXAMPLE.com")].sum, 5);

    const int a = list.IndexOf("a.com"), b = list.IndexOf("b.com"), e = list.IndexOf("example.com");
    EXPECT_EQ(desktop::CompareAbsObjectsDesc(list, b, a), 1); // |-9| > |3|
    EXPECT_EQ(desktop::CompareAbsObjectsDesc(list, a, b), -1);
    EXPECT_EQ(desktop::CompareAbsObjectsDesc(list, e, e), 0);

    list.CustomSort(desktop::CompareAbsObjectsDesc);
    EXPECT_FALSE(list.Sorted());
    std::vector<std::pair<QString, int>> order;
    for (int i = 0; i < list.Count(); ++i)
        order.emplace_back(list[i].text, list[i].sum);
    EXPECT_EQ(order, (std::vector<std::pair<QString, int>>{{"a.com", -9}, {"Example.com", 5}, {"Café.fr", 4}, {"b.com", 3}}));
}

// The engine figures come from grouped statements; they must be exactly those of the
// statement per domain and of the statement per keyword, on data that tests how the database
// matches texts: case variants, trailing blanks, apostrophes, accents, a cut long domain,
// engine ids without a column, and rows without a domain or keyword id, which the statements
// per row never match (not as the domain '' nor as keyword 0).
TEST_F(MarketShareTest, GroupedEngineFiguresEqualThoseOfTheStatementsPerRow)
{
    const std::string longDomain = std::string(85, 'x') + ".com";
    const std::map<std::string, int> keywords = {{"one", 1}, {"two, too", 2}, {"three", 3}, {"zero", 0}};
    for (const auto& [text, id] : keywords)
        addKeyword(id, text);
    addClicks("big.com", 1, 1, 500);
    addClicks("big.com", 1, 2, 20);
    addClicks("big.com", 2, 3, 30);
    addClicks("big.com", 2, 4, 7);
    addClicks("big.com", 3, 1, 1);
    addClicks("Shop.com", 1, 1, 300);
    addClicks("shop.com", 2, 1, 100);
    addClicks("pad.com", 1, 1, 50);
    addClicks("pad.com ", 2, 2, 40);
    addClicks("o'brien.ie", 1, 3, 45);
    addClicks("café.fr", 1, 1, 33);
    addClicks("CAFÉ.fr", 2, 4, 12);
    addClicks(longDomain, 3, 1, 60);
    addClicks("weird.com", 1, 5, 70);
    db.exec("insert into marketshare(domainname,keywordid,engineid,clicks,clientid) values ('weird.com',2,NULL,8,0)");
    addClicks("weird.com", 3, 1, 5);
    // Rows added by hand: no domain (one of them the largest group, so it is listed as ''),
    // the domain '' itself, no keyword id beside keyword 0.
    auto insert = [&](const char* domain, const char* keywordid, int engineid, int clicks) {
        db.exec(std::string("insert into marketshare(domainname,keywordid,engineid,clicks,clientid) values (") + domain +
                "," + keywordid + "," + std::to_string(engineid) + "," + std::to_string(clicks) + ",0)");
    };
    insert("NULL", "1", 1, 900);
    insert("NULL", "NULL", 2, 90);
    insert("''", "1", 3, 11);
    insert("'big.com'", "NULL", 1, 80);
    insert("'big.com'", "NULL", 3, 9);
    insert("'big.com'", "0", 1, 10);
    insert("'shop.com'", "NULL", 2, 6);
    for (const char* site : {"pad.com", "o'brien.ie", "weird.com", "café.fr"})
        addSite(site);
    makeDataModule();

    widgets::MemData domains, breakdown;
    MarketShareBuilder::DefineMarketShareFields(domains);
    MarketShareBuilder::DefineKeywordBreakdownFields(breakdown);
    bool building = false;
    MarketShareBuilder builder(*dm, domains, breakdown, building);

    // One statement's engine figures as the tables hold them: AltaVista|Inktomi|Google|FAST.
    auto perRow = [&](const std::string& where) {
        std::map<long long, long long> byEngine;
        db::Query q(db.connection());
        q.setSql("select sum(clicks) as engineclicks,engineid from MARKETSHARE where " + where + " group by engineid");
        q.open();
        for (; !q.eof(); q.next())
            byEngine[q.fieldByName("engineid").asInteger()] = q.fieldByName("engineclicks").asInteger();
        std::string out;
        for (int engine : {3, 4, 1, 2})
            out += (out.empty() ? "" : "|") +
                   (byEngine.count(engine) ? std::to_string(DisplayClicks(byEngine[engine])) : std::string("-"));
        return out;
    };
    const std::vector<const char*> engines = {"searchav", "searchin", "searchgo", "searchfa"};

    for (int depth : {3, 100}) {
        builder.BuildMarketShare(depth);
        ASSERT_GE(domains.RecordCount(), 5) << depth;
        int compared = 0;
        for (int r = 0; r + 1 < domains.RecordCount(); ++r) {
            std::string domain = domains.value(r, domains.fieldIndex("domainname")).toString().toStdString();
            if (domain.size() == 80)
                domain = longDomain;
            const std::string where = "domainname='" + EscapeQuotes(domain) + "'";
            EXPECT_EQ(rowText(domains, r, engines), perRow(where)) << domain;

            builder.BuildKeywordBreakdown(QString::fromStdString(domain));
            for (int k = 0; k < breakdown.RecordCount(); ++k) {
                const std::string keyword = breakdown.value(k, breakdown.fieldIndex("keyword")).toString().toStdString();
                EXPECT_EQ(rowText(breakdown, k, engines),
                          perRow("keywordid=" + std::to_string(keywords.at(keyword)) + " and " + where))
                    << domain << " / " << keyword;
                ++compared;
            }
        }
        EXPECT_GE(compared, 8) << depth;
    }

    // What the data exercises: both spellings of pad.com count, only Shop.com's own row does,
    // only weird.com's Google row has a column.
    auto row = [&](const char* prefix) {
        for (int r = 0; r < domains.RecordCount(); ++r)
            if (domains.value(r, domains.fieldIndex("domainname")).toString().startsWith(prefix))
                return rowText(domains, r, {"searchav", "searchin", "searchgo", "searchfa", "clicks", "selectedSite"});
        return std::string("missing");
    };
    EXPECT_EQ(row("pad.com"), "-|-|25|20|45|1");
    EXPECT_EQ(row("Shop.com"), "-|-|150|-|150|0");
    EXPECT_EQ(row("weird.com"), "-|-|2|-|41|1");
    EXPECT_EQ(row("café.fr"), "-|-|16|-|16|1");
    // The rows without a domain are listed as '' with their sum, but only the domain '' has figures.
    builder.BuildMarketShare(100);
    EXPECT_EQ(domains.value(0, domains.fieldIndex("domainname")).toString(), "");
    EXPECT_EQ(rowText(domains, 0, {"searchav", "searchin", "searchgo", "searchfa", "clicks"}), "5|-|-|-|495");
    // Keyword 0 keeps only its own row; those without a keyword id have no breakdown row.
    builder.BuildKeywordBreakdown("big.com");
    EXPECT_EQ(keywordRows(breakdown), (Strings{"one|-|-|250|10|260|79.1476407915", "two, too|15|3|-|-|18|5.63165905632",
                                               "zero|-|-|5|-|5|1.52207001522", "three|-|-|0|-|0|0.152207001522"}));
}

// A long domain's caption is cut to the room it has, the whole text in its tooltip, and never
// widens the main window nor raises its minimum width.
TEST_F(MarketShareTest, LongDomainCaptionIsElidedAndKeepsTheWindowSize)
{
    const std::string longDomain = std::string(76, 'x') + ".com"; // 80 characters
    addKeyword(1, "widgets");
    addClicks("a.com", 1, 1, 30);
    addClicks(longDomain, 1, 1, 10);
    auto w = showMarketShare();
    w->show();
    MarketSharePage& page = *w->tabMarketShare;
    // The window's size, its minimum and the page's minimum width, once laid out.
    const auto sizes = [&] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        w->layout()->activate();
        return std::make_tuple(w->width(), w->height(), w->minimumSize().width(), w->minimumSizeHint().width(),
                               page.minimumSizeHint().width());
    };
    const auto before = sizes();
    ASSERT_EQ(std::get<0>(before), 720);

    page.dxDBGrid4->setFocusedSourceRow(1);
    const QString caption = "Breakdown by keyword for '" + QString::fromStdString(longDomain) + "'";
    EXPECT_EQ(page.panelKeywordBreakdown->text(), caption);
    EXPECT_EQ(sizes(), before);
    EXPECT_LE(page.panelKeywordBreakdown->width(), page.width());

    // The whole caption in its tooltip; a caption that fits needs none.
    const auto tip = [&] {
        // A hidden tooltip lingers a moment: wait until it has gone.
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) {
            QThread::msleep(20);
            QApplication::processEvents();
        }
        const QPoint at = page.panelKeywordBreakdown->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, page.panelKeywordBreakdown->mapToGlobal(at));
        QApplication::sendEvent(page.panelKeywordBreakdown, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tip(), caption.toStdString());
    page.dxDBGrid4->setFocusedSourceRow(0);
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for 'a.com'");
    EXPECT_EQ(tip(), "");

    // Showing the page again with the long domain first changes nothing either.
    addClicks(longDomain, 1, 2, 100);
    page.fillPage();
    EXPECT_EQ(page.panelKeywordBreakdown->text(), caption);
    EXPECT_EQ(sizes(), before);
}
