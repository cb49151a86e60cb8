// The Lookup Ranking page against a fixture Google on loopback: ten result pages of 100,
// the positions of the active sites, the stop button while a page is fetched, a failed
// page, the tracking offer and the rankings written, and the keyword list's double-click.

#include "DesktopTestSupport.h"
#include "ScreenshotSupport.h"

#include "desktop/LookupPage.h"
#include "desktop/ManageKeywordsPage.h"
#include "desktop/TfrmMain.h"
#include "support/FixtureServer.h"
#include "widgets/DataGrid.h"
#include "widgets/GridProxyModel.h"
#include "widgets/MemData.h"
#include "widgets/QueryModel.h"
#include "widgets/SideBar.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::LookupPage;
using quorist::desktop::TfrmMain;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

namespace {

// Query prefix every Google request must carry, compared as an exact string: the encoded keyword
// follows it directly, and from the second page on "&start=" is appended after the keyword.
const char* const GoogleQuery = "hl=en&ie=UTF-8&oe=UTF-8&num=100&q=";
// Exact confirm text for an untracked keyword, two spaces after the period included; tests compare
// it with the recorded question text for text.
const QString TrackOffer = "You aren't currently tracking this keyword.  Would you like to start tracking it?";

// Reads the whole fixture in binary mode. A missing file and an empty one both leave the text
// empty and throw, so a FixtureGoogle cannot be built without both templates.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(QUORIST_FIXTURE_DIR) + "/google/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().empty())
        throw std::runtime_error("missing fixture google/" + name);
    return text.str();
}

// Each search resumes just past the inserted text (at + to.size()), so a replacement is never
// scanned again; for example "@N@" becomes "103" and the next search starts after the "3".
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Google on 127.0.0.1: every page holds 100 result items of filler hosts, except the hosts
// a test places at given positions of a page. The page index comes from "start".
class FixtureGoogle final {
public:
    // Both templates are read before the handler is registered. m_server is declared last, so it
    // is destroyed before the maps and templates its handler reads.
    FixtureGoogle()
        : m_page(readFixture("page.html"))
        , m_item(readFixture("item.html"))
    {
        m_server.onGet("/search", [this](const RecordedRequest& request) { return answer(request); });
    }

    // Host and port of the loopback server; SetUp writes it as the Google engine in the settings.
    std::string host() const { return m_server.hostAndPort(); }

    // Places hosts at 1-based positions of page `index` (0 to 9).
    void place(int index, int position, const std::string& host)
    {
        // The request handler reads m_placed under the same mutex, so placements never race with a
        // page being built.
        std::lock_guard<std::mutex> lock(m_mutex);
        // A later call for the same page and position replaces the host. Positions outside 1 to
        // ResultsPerPage are kept but never read by page().
        m_placed[index][position] = host;
    }
    void failPage(int index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Persists across lookups until the fixture is destroyed; clearRequests does not reset it.
        m_failing.insert(index);
    }
    // Runs `action` on the main thread while page `index` is being fetched, before it is
    // answered; the answer waits for the action.
    void duringPage(int index, std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One action per page; a new one replaces the old. answer copies it on every request for
        // that page, so it runs again if a later lookup fetches the page.
        m_during[index] = std::move(action);
    }

    std::vector<RecordedRequest> requests() const { return m_server.requests(); }
    // Page index of each recorded request, in arrival order; a stopped lookup shows as a short
    // list such as {0, 1, 2}.
    std::vector<int> pagesAsked() const
    {
        std::vector<int> pages;
        for (const RecordedRequest& r : m_server.requests())
            pages.push_back(pageIndex(r));
        return pages;
    }
    // Forgets recorded requests only; placements, failing pages and actions stay.
    void clearRequests() { m_server.clearRequests(); }

    // The page as Google would answer it.
    std::string page(int index, const std::string& keyword) const
    {
        // answer calls this under m_mutex, the only place the placement map is read.
        std::string items;
        for (int n = 1; n <= LookupPage::ResultsPerPage; ++n) {
            std::string host = "www.filler" + std::to_string(index) + "x" + std::to_string(n) + ".net";
            const auto placed = m_placed.find(index);
            if (placed != m_placed.end() && placed->second.count(n))
                host = placed->second.at(n);
            // @N@ is the absolute position: page 1, item 3 gives 100 * 1 + 3 = 103, the FreeRank
            // the tests expect.
            items += replaceAll(replaceAll(m_item, "@HOST@", host), "@N@", std::to_string(100 * index + n));
        }
        std::string pages;
        // The current page is bold and the others are links whose start is 100 times their index,
        // matching what pageIndex decodes.
        for (int p = 0; p < LookupPage::PageCount; ++p)
            pages += p == index ? "<b>" + std::to_string(p + 1) + "</b> "
                                : "<a href=/search?q=x&start=" + std::to_string(100 * p) + ">" + std::to_string(p + 1) + "</a> ";
        // Items are substituted first, so placeholders inside the item template are filled by the
        // later replacements too.
        std::string text = replaceAll(m_page, "@ITEMS@", items);
        text = replaceAll(text, "@FROM@", std::to_string(100 * index + 1));
        text = replaceAll(text, "@TO@", std::to_string(100 * index + 100));
        text = replaceAll(text, "@PAGES@", pages);
        return replaceAll(text, "@KEYWORD@", keyword);
    }

private:
    static int pageIndex(const RecordedRequest& request)
    {
        // A request without "start" is page 0; start=400 gives 4. A non-numeric value makes
        // std::stoi throw.
        const std::string start = request.queryParam("start");
        return start.empty() ? 0 : std::stoi(start) / 100;
    }

    // The action, failing flag and body are copied under the lock, then the lock is released
    // before the action runs. The action can therefore call place or failPage without deadlock,
    // but the body is already built, so its placements only affect later requests.
    FixtureResponse answer(const RecordedRequest& request)
    {
        const int index = pageIndex(request);
        std::function<void()> action;
        bool failing = false;
        std::string body;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_during.count(index))
                action = m_during[index];
            failing = m_failing.count(index) > 0;
            body = page(index, request.queryParam("q"));
        }
        if (action) {
            // The promise is shared with the queued lambda, so it stays alive even if the wait
            // times out and answer returns before the main thread runs the action.
            auto done = std::make_shared<std::promise<void>>();
            std::future<void> finished = done->get_future();
            // Queued to the application object, so the action only runs when the lookup lets the
            // main thread process events during the fetch. This thread blocks until then.
            QMetaObject::invokeMethod(
                qApp, [action, done] { action(); done->set_value(); }, Qt::QueuedConnection);
            // After ten seconds the test is marked failed, but the page is still answered so the
            // lookup can finish.
            if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                ADD_FAILURE() << "the window handled no events while page " << index << " was fetched";
        }
        // Checked after the action, so a failing page still runs its during-page action first.
        if (failing)
            return FixtureResponse::html("<html><body>Server Error</body></html>", 500);
        return FixtureResponse::html(body);
    }

    const std::string m_page;
    const std::string m_item;
    mutable std::mutex m_mutex;
    // Page index to 1-based position to host.
    std::map<int, std::map<int, std::string>> m_placed;
    std::set<int> m_failing;
    // Page index to the action run while that page is fetched.
    std::map<int, std::function<void()>> m_during;
    FixtureServer m_server;
};

// What the page showed while one page was being fetched.
struct Seen {
    // Caption of btnLookupGo at that moment, e.g. "&Stop" or "Stopping".
    QString caption;
    bool enabled = false;
    // Label9 text, which shows the range being gathered.
    QString status;
    int progress = 0;
    QString progressText;
    // Visibility relative to the page itself, so it reads true even when the window is not shown.
    bool progressShown = false;
    // True only when the top override cursor is the wait cursor.
    bool hourglass = false;
};

// The scripted boxes, noting whether the hourglass was set when a message was shown.
class CursorNotingDialogs final : public widgets::Dialogs {
public:
    // Each call is forwarded to the scripted boxes, so their answers and recorded texts still land
    // in `dialogs`; only message() also records the cursor.
    explicit CursorNotingDialogs(widgets::ScriptedDialogs& inner) : m_inner(inner) {}
    bool confirm(const QString& text) override { return m_inner.confirm(text); }
    void message(const QString& text) override
    {
        const QCursor* cursor = QApplication::overrideCursor();
        // Recorded before forwarding, so the entry reflects the cursor at the moment the message
        // is shown.
        hourglassAtMessage.push_back(cursor && cursor->shape() == Qt::WaitCursor);
        m_inner.message(text);
    }
    QString inputText(const QString& c, const QString& p, const QString& d, bool* ok) override
    {
        return m_inner.inputText(c, p, d, ok);
    }
    void showError(const QString& text) override { m_inner.showError(text); }
    // One entry per message, in order.
    std::vector<bool> hourglassAtMessage;

private:
    widgets::ScriptedDialogs& m_inner;
};

class LookupTest : public DesktopTest {
protected:
    void SetUp() override
    {
        // Builds the data module before the settings naming the database and the fixture Google
        // are written.
        makeDataModule();
        // The data module has connected; the lookup reads the Google host at every lookup.
        home.writeSettings("[settings]\nDatabase=" + db.path() + "\n[Engines]\nGoogle=" + google.host() + "\n");
    }

    // The keyword is spliced into the SQL text as given. Rows belong to client 0 and were last
    // ranked today. The highest keywordid is taken as the new row's id.
    int addKeyword(const std::string& keyword)
    {
        db.exec("insert into keywords(clientid,keyword,lastrankdate) values (0,'" + keyword + "',cast('today' as date))");
        return static_cast<int>(db.scalar("select max(keywordid) from keywords").asInteger());
    }

    LookupPage& page()
    {
        // The window is built on first use, so a test can add sites and keywords first. Its dialog
        // runner returns 0 for every dialog.
        if (!window) {
            window = std::make_unique<TfrmMain>(*dm, [](QDialog&) { return 0; });
            // Each pause between pages is recorded in milliseconds through this function, which
            // only stores it.
            window->tabLookup->setPauseFunction([this](int ms) { pauses.push_back(ms); });
        }
        return *window->tabLookup;
    }

    void lookup(const QString& keyword)
    {
        page().edKeyword->setText(keyword);
        // The tests read results right after the click, so the whole lookup runs inside click(),
        // with events handled only where the page processes them.
        page().btnLookupGo->click();
    }

    // The result rows in table order: "Site|SiteType|FreeRank|thesiteid|engine" (empty
    // fields empty).
    std::vector<std::string> rows()
    {
        // Moves the dataset's current record: walks from First to Eof.
        widgets::MemData& md = *page().mdLookupResults;
        std::vector<std::string> out;
        for (md.First(); !md.Eof(); md.Next()) {
            auto field = [&](const char* name) {
                // Null fields become empty, so a message row reads "text||||".
                return md.fieldIsNull(name) ? std::string() : md.asString(name).toStdString();
            };
            out.push_back(field("Site") + "|" + field("SiteType") + "|" + field("FreeRank") + "|" + field("thesiteid") +
                          "|" + field("engine"));
        }
        return out;
    }

    std::vector<std::string> rankings()
    {
        db::Query q(db.connection());
        // The last column is the creation date minus today, 0 for rows written today. Ordering by
        // ranking makes rows compare in rank order, e.g. "5,2,1,103,null,0" for keyword 5, site 2,
        // engine 1, rank 103.
        q.setSql("select keywordid, siteid, engineid, ranking, lastranking, datecreated - cast('today' as date) "
                 "from keywordrankings order by ranking");
        q.open();
        std::vector<std::string> out;
        for (q.first(); !q.eof(); q.next()) {
            // A null lastranking is written as "null", so an absent previous rank is checked
            // explicitly.
            out.push_back(q.field(0).asString() + "," + q.field(1).asString() + "," + q.field(2).asString() + "," +
                          q.field(3).asString() + "," + (q.field(4).isNull() ? "null" : q.field(4).asString()) + "," +
                          q.field(5).asString());
        }
        return out;
    }

    Seen see()
    {
        // Called from during-page actions on the main thread while the lookup waits for a page.
        LookupPage& p = page();
        const QCursor* cursor = QApplication::overrideCursor();
        return {p.btnLookupGo->text(), p.btnLookupGo->isEnabled(), p.Label9->text(), p.pbLookupRanking->value(),
                p.pbLookupRanking->text(), p.pbLookupRanking->isVisibleTo(&p), cursor && cursor->shape() == Qt::WaitCursor};
    }

    void expectIdle()
    {
        LookupPage& p = page();
        EXPECT_EQ(p.btnLookupGo->text(), "&Go");
        EXPECT_TRUE(p.btnLookupGo->isEnabled());
        EXPECT_TRUE(p.Label9->text().isEmpty());
        EXPECT_FALSE(p.pbLookupRanking->isVisibleTo(&p));
        EXPECT_FALSE(p.StopLookup);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    FixtureGoogle google;
    std::unique_ptr<TfrmMain> window;
    std::vector<int> pauses;
};

// Expected result row; the engine field is always Google here.
std::string row(const std::string& site, const std::string& type, int rank, int siteid)
{
    return site + "|" + type + "|" + std::to_string(rank) + "|" + std::to_string(siteid) + "|Google";
}

TEST_F(LookupTest, TenPagesListEveryPositionOfTheActiveSitesAndTrackedKeywordGetsTodaysRankings)
{
    const int main = addSite("example.com");
    const int rival = addSite("rival.com", "Competitor");
    addSite("gone.com", "Main Site", "N");  // removed: not looked for
    addSite("other.com", "Main Site", "Y", 1); // another client's
    const int keywordId = addKeyword("cheap flights");

    // gone.com is inactive and other.com belongs to client 1, so neither appears in the rows
    // below.
    google.place(0, 1, "www.rival.com");
    google.place(0, 2, "gone.com");
    google.place(0, 5, "other.com");
    google.place(1, 3, "www.example.com");  // FreeRank 103
    google.place(1, 4, "shop.EXAMPLE.com"); // 104
    google.place(1, 5, "myexample.com");    // another site
    google.place(9, 100, "example.com");    // 1000

    std::map<int, Seen> seen;
    // Snapshots are keyed by page index: first, fifth and last page.
    for (int p : {0, 4, 9})
        google.duringPage(p, [this, &seen, p] { seen[p] = see(); });

    lookup("  cheap flights ");

    // One row per occurrence in page order, so example.com appears three times. FreeRank is 100 *
    // page + position.
    EXPECT_EQ(rows(), (std::vector<std::string>{row("rival.com", "Competitor", 1, rival), row("example.com", "Main Site", 103, main),
                                                row("example.com", "Main Site", 104, main),
                                                row("example.com", "Main Site", 1000, main)}));

    // Ten requests, the keyword trimmed and encoded, "&start=" from the second page on.
    const std::vector<RecordedRequest> requests = google.requests();
    // Asserted so the indexing below stays in range.
    ASSERT_EQ(requests.size(), 10u);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(requests[p].path, "/search");
        EXPECT_EQ(requests[p].query, std::string(GoogleQuery) + "cheap%20flights" +
                                         (p ? "&start=" + std::to_string(100 * p) : std::string()));
    }
    // A pause of 0 to 1499 ms before every page but the first.
    ASSERT_EQ(pauses.size(), 9u);
    for (int ms : pauses) {
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1500);
    }

    // Status, bar and hourglass while pages were fetched; the window handled events then.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, "&Stop");
    EXPECT_TRUE(seen[0].enabled);
    EXPECT_EQ(seen[0].status, "Gathering 1 to 100");
    EXPECT_EQ(seen[0].progress, 50);
    EXPECT_EQ(seen[0].progressText, "5%");
    EXPECT_TRUE(seen[0].progressShown);
    EXPECT_TRUE(seen[0].hourglass);
    EXPECT_EQ(seen[4].status, "Gathering 401 to 500");
    EXPECT_EQ(seen[4].progress, 450);
    EXPECT_EQ(seen[9].status, "Gathering 901 to 1000");
    EXPECT_EQ(seen[9].progress, 950);
    EXPECT_EQ(seen[9].progressText, "95%");

    // A tracked keyword: no question, every row a Google ranking of today.
    EXPECT_TRUE(dialogs.asked().empty());
    const std::string k = std::to_string(keywordId);
    // Ordered by ranking: 1, 103, 104, 1000, all with engine 1, no previous rank and today's date.
    EXPECT_EQ(rankings(), (std::vector<std::string>{k + "," + std::to_string(rival) + ",1,1,null,0",
                                                    k + "," + std::to_string(main) + ",1,103,null,0",
                                                    k + "," + std::to_string(main) + ",1,104,null,0",
                                                    k + "," + std::to_string(main) + ",1,1000,null,0"}));
    // No program is started for an already tracked keyword.
    EXPECT_TRUE(started.empty());
    expectIdle();

    // The grid shows the four columns and is what Copy to clipboard copies.
    EXPECT_EQ(window->tabLookup->clipboardGrid(), page().dxDBGrid1);
    EXPECT_TRUE(page().dxDBGrid1->copyText(false).startsWith("Site\tSite Type\tCurrent Rank\tEngine\n"));
    EXPECT_EQ(page().dxDBGrid1->shownRowCount(), 4);

    // A new lookup starts afresh: the previous rows go; this keyword is not tracked.
    google.clearRequests();
    // The fixture places hosts by page regardless of keyword, so the same four rows come back. The
    // second keyword is untracked, so the offer is made.
    lookup("another keyword");
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(google.requests().size(), 10u);
    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{TrackOffer});
    // Still only the first lookup's four rankings.
    EXPECT_EQ(count("select count(*) from keywordrankings"), 4);
}

TEST_F(LookupTest, NoSiteFoundGivesOneMessageRowAndAsksNothingAndAnEmptyKeywordIsLookedUp)
{
    addSite("example.com");
    lookup("");
    // A single message row with every other field null.
    EXPECT_EQ(rows(), std::vector<std::string>{"** No google rankings today for these sites **||||"});
    ASSERT_EQ(google.requests().size(), 10u);
    // An empty keyword is still sent, as the bare prefix with nothing after "q=".
    EXPECT_EQ(google.requests()[0].query, GoogleQuery);
    EXPECT_TRUE(dialogs.asked().empty());
    // No keyword row is created and nothing is asked.
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    EXPECT_EQ(count("select count(*) from keywordrankings"), 0);
    expectIdle();
}

TEST_F(LookupTest, AKeywordHoldingATabIsRequestedAndRanked)
{
    const int main = addSite("example.com");
    const int keywordId = addKeyword("cheap\tflights");
    google.place(0, 3, "www.example.com");
    lookup(QStringLiteral("cheap\tflights"));
    ASSERT_EQ(google.requests().size(), 10u);
    // The tab is percent-encoded as %09, and the stored keyword with its tab is found as tracked.
    EXPECT_EQ(google.requests()[0].query, std::string(GoogleQuery) + "cheap%09flights");
    EXPECT_EQ(rows(), std::vector<std::string>{row("example.com", "Main Site", 3, main)});
    EXPECT_EQ(rankings(), std::vector<std::string>{std::to_string(keywordId) + "," + std::to_string(main) + ",1,3,null,0"});
    expectIdle();
}

// Message rows show whole in the grid, and neither they nor the status label change the
// main window's size.
TEST_F(LookupTest, MessageRowsShowWholeAndKeepTheWindowSize)
{
    LookupPage& p = page();
    window->show();
    window->setActivePage(&p);
    // Events are processed and the layout activated before reading, so pending resizes count. The
    // minimum size and its hint are included, so a grown layout constraint is caught even when the
    // window keeps its size.
    const auto sizes = [&] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        window->layout()->activate();
        return std::make_tuple(window->width(), window->height(), window->minimumSize().width(),
                               window->minimumSizeHint().width());
    };
    const auto before = sizes();
    // The Site cells whose text the grid cuts short.
    const auto cut = [&] {
        QApplication::processEvents();
        QTreeView& view = *p.dxDBGrid1->view();
        auto& proxy = *qobject_cast<widgets::GridProxyModel*>(view.model());
        const int column = p.dxDBGrid1->columnByField("Site");
        std::vector<std::string> out;
        for (int r = 0; r < p.mdLookupResults->RecordCount(); ++r) {
            const QModelIndex index = proxy.indexOfSourceRow(r, column);
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.font = view.font();
            option.fontMetrics = view.fontMetrics();
            const int needed = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (view.visualRect(index).width() < needed)
                out.push_back(index.data().toString().toStdString());
        }
        return out;
    };

    // Only an inactive site exists, so the lookup gives the two "no sites" message rows; the offer
    // for the untracked keyword is declined.
    addSite("gone.com", "Main Site", "N");
    dialogs.addConfirm(false);
    lookup("hotels");
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(cut(), std::vector<std::string>{});
    EXPECT_EQ(sizes(), before);

    // With an active site that appears nowhere, the single "no rankings" row replaces them.
    addSite("example.com");
    lookup("hotels");
    ASSERT_EQ(rows(), std::vector<std::string>{"** No google rankings today for these sites **||||"});
    EXPECT_EQ(cut(), std::vector<std::string>{});
    EXPECT_EQ(sizes(), before);
}

TEST_F(LookupTest, StopDuringTheThirdPageEndsAfterItAndStillRecordsThreePages)
{
    const int main = addSite("example.com");
    const int keywordId = addKeyword("hotels");
    google.place(0, 7, "example.com");
    google.place(1, 8, "example.com");
    google.place(2, 9, "example.com"); // on the page being fetched when Stop is clicked
    google.place(3, 10, "example.com");

    Seen afterClick;
    // The third page has index 2. The click during its fetch is the stop request, and the page
    // still finishes and is ranked.
    google.duringPage(2, [this, &afterClick] {
        page().btnLookupGo->click();
        afterClick = see();
        // A second click on the disabled button does nothing.
        page().btnLookupGo->click();
    });
    lookup("hotels");

    EXPECT_EQ(afterClick.caption, "Stopping");
    EXPECT_FALSE(afterClick.enabled);
    // Page 3 is never requested, so its placement (position 310) is missing from the rows.
    EXPECT_EQ(google.pagesAsked(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rows(), (std::vector<std::string>{row("example.com", "Main Site", 7, main), row("example.com", "Main Site", 108, main),
                                                row("example.com", "Main Site", 209, main)}));
    const std::string prefix = std::to_string(keywordId) + "," + std::to_string(main) + ",1,";
    // A stopped lookup of a tracked keyword still writes a ranking for every row gathered.
    EXPECT_EQ(rankings(), (std::vector<std::string>{prefix + "7,null,0", prefix + "108,null,0", prefix + "209,null,0"}));
    expectIdle();
}

TEST_F(LookupTest, StoppedLookupOfAnUntrackedKeywordIsStillOffered)
{
    addSite("example.com");
    google.place(0, 2, "example.com");
    // Stop during the first page, so only its row is gathered before the offer.
    google.duringPage(0, [this] { page().btnLookupGo->click(); });
    dialogs.addConfirm(false);
    lookup("untracked");
    EXPECT_EQ(google.pagesAsked(), std::vector<int>{0});
    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{TrackOffer});
    EXPECT_EQ(rows().size(), 1u);
    expectIdle();
}

TEST_F(LookupTest, ClosingTheWindowCutsTheLookupShortAndAsksNothing)
{
    addSite("example.com");
    google.place(0, 2, "example.com");
    page();
    window->show();
    // Close while the second page is fetched. The window was shown first, so the close has a
    // window to act on.
    google.duringPage(1, [this] { window->close(); });
    lookup("untracked");

    // The first page's row is found, yet no offer and no message follow, and no keyword is added.
    EXPECT_EQ(google.pagesAsked(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(dialogs.texts(Kind::Confirm).empty());
    EXPECT_TRUE(dialogs.texts(Kind::Message).empty());
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    expectIdle();
}

TEST_F(LookupTest, ClosingTheWindowWhileTheStatusIsPaintedRequestsNoFurtherPage)
{
    addSite("example.com");
    page();
    window->show();
    // Handled where the lookup lets the window paint its status, before the first request.
    QMetaObject::invokeMethod(window.get(), [this] { window->close(); }, Qt::QueuedConnection);
    lookup("untracked");

    EXPECT_TRUE(google.pagesAsked().empty());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    expectIdle();
}

TEST_F(LookupTest, FailedFifthPageKeepsEarlierRowsShowsTheMessageAndWritesNothing)
{
    const int main = addSite("example.com");
    addKeyword("hotels");
    // One hit per page, so each page that arrives adds exactly one row: 1, 101, 201, 301.
    for (int p = 0; p < 10; ++p)
        google.place(p, 1, "example.com");
    google.failPage(4);

    // Swapped in only for the block; `noting` outlives the scope that uses it.
    CursorNotingDialogs noting(dialogs);
    {
        widgets::Dialogs::ScopedInstance scoped(noting);
        lookup("hotels");
    }

    EXPECT_EQ(google.pagesAsked(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The rows from before the failure stay. Pages 5 to 9 are never asked, and no row comes from
    // the failed page.
    EXPECT_EQ(rows(), (std::vector<std::string>{row("example.com", "Main Site", 1, main), row("example.com", "Main Site", 101, main),
                                                row("example.com", "Main Site", 201, main),
                                                row("example.com", "Main Site", 301, main)}));
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{"Unable to get google results"});
    EXPECT_EQ(noting.hourglassAtMessage, std::vector<bool>{true}); // shown under the hourglass
    // The keyword is tracked, but a failed lookup writes no rankings.
    EXPECT_EQ(count("select count(*) from keywordrankings"), 0);
    expectIdle();

    // A new click starts a new lookup.
    dialogs.clear();
    google.clearRequests();
    lookup("hotels");
    // The failing page persists, so the new lookup again stops at the fifth request with one
    // message.
    EXPECT_EQ(google.pagesAsked().size(), 5u); // page 5 still fails
    EXPECT_EQ(dialogs.texts(Kind::Message).size(), 1u);
}

TEST_F(LookupTest, UntrackedKeywordAnsweredYesIsAddedWithAGeneratorIdStartsWardbatchAndGetsTheRows)
{
    const int main = addSite("example.com");
    // Two hits on the second page: FreeRanks 103 and 104.
    google.place(1, 3, "www.example.com");
    google.place(1, 4, "example.com");
    dialogs.addConfirm(true);
    lookup("Bob's Hotels");

    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{TrackOffer});
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{"I have added 'Bob's Hotels' to your tracking list."});

    // Typed case kept, apostrophe stored once, the id the generator gave.
    db::Query q(db.connection());
    q.setSql("select keywordid, clientid, keyword, isactive, lastrankdate, searchcount from keywords");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    const auto id = q.fieldByName("keywordid").asInteger();
    // gen_id with increment 0 reads the generator's current value, which must equal the id the
    // inserted row got.
    EXPECT_EQ(id, db.scalar("select gen_id(KEYWORDS_GEN, 0) from rdb$database").asInteger());
    EXPECT_EQ(q.fieldByName("clientid").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("keyword").asString(), "Bob's Hotels");
    EXPECT_EQ(q.fieldByName("isactive").asString(), "Y");
    EXPECT_TRUE(q.fieldByName("lastrankdate").isNull());
    EXPECT_EQ(q.fieldByName("searchcount").asInteger(), 0);

    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].program.endsWith("/wardbatch"));
    // The tracking addition launches wardbatch once with the single argument "2".
    EXPECT_EQ(started[0].args, QStringList{"2"});

    const std::string prefix = std::to_string(id) + "," + std::to_string(main) + ",1,";
    EXPECT_EQ(rankings(), (std::vector<std::string>{prefix + "103,null,0", prefix + "104,null,0"}));
    // The apostrophe is sent as %27 and the space as %20.
    EXPECT_EQ(google.requests()[0].query, std::string(GoogleQuery) + "Bob%27s%20Hotels");

    // Now tracked: found with its apostrophe, rankings written again, nothing asked.
    dialogs.clear();
    lookup("Bob's Hotels");
    EXPECT_TRUE(dialogs.asked().empty());
    // Two rankings from each lookup.
    EXPECT_EQ(count("select count(*) from keywordrankings"), 4);
    // The second lookup launches no program.
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(LookupTest, UntrackedKeywordAnsweredNoWritesNothing)
{
    addSite("example.com");
    google.place(0, 1, "example.com");
    dialogs.addConfirm(false);
    lookup("new keyword");
    EXPECT_EQ(dialogs.texts(Kind::Confirm).size(), 1u);
    EXPECT_TRUE(dialogs.texts(Kind::Message).empty());
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    EXPECT_EQ(count("select count(*) from keywordrankings"), 0);
    EXPECT_TRUE(started.empty());
    // Declining keeps the displayed row.
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(LookupTest, RefusedKeywordInsertIsReportedAndNoRankingsAreWrittenUnderTheDrawnId)
{
    addSite("example.com");
    google.place(0, 1, "example.com");
    dialogs.addConfirm(true);
    // The insert is refused, and nothing is written under the id drawn for it.
    lookup(QString(101, 'k')); // longer than the column
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{"I wasn't able to add this to your tracking list."});
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    EXPECT_EQ(count("select count(*) from keywordrankings"), 0);
    // No program is launched when the keyword was not added.
    EXPECT_TRUE(started.empty());
    expectIdle();
}

TEST_F(LookupTest, WithoutActiveSitesTwoMessageRowsAfterTheFirstPageThenTheAddedSiteIsListed)
{
    addSite("gone.com", "Main Site", "N");
    addKeyword("tracked");
    google.place(0, 1, "gone.com");
    google.place(0, 6, "example.com");

    // Untracked: the message rows count as results and the offer follows.
    dialogs.addConfirm(false);
    lookup("untracked");
    // Without an active site the lookup ends after the first page, so no pause is requested.
    EXPECT_EQ(google.pagesAsked(), std::vector<int>{0});
    EXPECT_EQ(rows(), (std::vector<std::string>{"** No sites exist yet. **||||",
                                                "** Go to the options section and add sites to track **||||"}));
    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{TrackOffer});
    EXPECT_EQ(pauses.size(), 0u);

    // Tracked: message rows write nothing.
    dialogs.clear();
    lookup("tracked");
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_TRUE(dialogs.asked().empty());
    // The message rows are not written as rankings, even for a tracked keyword.
    EXPECT_EQ(count("select count(*) from keywordrankings"), 0);

    // After a site was added the next lookup lists its positions.
    const int site = addSite("example.com");
    lookup("tracked");
    // Only the page-0 placement at position 6 matches; the inactive gone.com stays out.
    EXPECT_EQ(rows(), std::vector<std::string>{row("example.com", "Main Site", 6, site)});
    EXPECT_EQ(count("select count(*) from keywordrankings"), 1);
}

TEST_F(LookupTest, EnterInTheKeywordBoxStartsTheLookup)
{
    addSite("example.com");
    google.place(0, 1, "example.com");
    addKeyword("shoes");
    page().edKeyword->setText("shoes");
    QTest::keyClick(page().edKeyword, Qt::Key_Return);
    // One lookup, not one for the box and another for the page.
    EXPECT_EQ(google.requests().size(), 10u);
    EXPECT_EQ(rows().size(), 1u);
}

// Enter anywhere on the page presses the button as it stands: Go starts a lookup, Stop asks
// for the stop, and the disabled "Stopping" is not pressed.
TEST_F(LookupTest, EnterAnywhereOnThePagePressesTheButtonAsItStands)
{
    const int site = addSite("example.com");
    google.place(0, 1, "example.com");
    addKeyword("shoes");
    LookupPage& p = page();
    window->show();
    window->setActivePage(&p);
    QTreeView* grid = p.dxDBGrid1->view();

    // Go clicked with the mouse: the focus is on the button, then on the grid.
    p.edKeyword->setText("shoes");
    // Mouse click leaves the keyboard focus on the button, which the loop below relies on.
    QTest::mouseClick(p.btnLookupGo, Qt::LeftButton);
    ASSERT_EQ(google.requests().size(), 10u);
    for (QWidget* target : {static_cast<QWidget*>(p.btnLookupGo), static_cast<QWidget*>(grid)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        google.clearRequests();
        target->setFocus();
        // Enter on either widget repeats the lookup with the text still in the box.
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(google.requests().size(), 10u);
        EXPECT_EQ(rows(), std::vector<std::string>{row("example.com", "Main Site", 1, site)});
        expectIdle();
    }
    google.clearRequests();
    // Keypad Enter counts as Enter.
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(google.requests().size(), 10u);

    // During a lookup Enter is the stop request; once stopping, Enter does nothing.
    google.clearRequests();
    Seen afterEnter, afterSecondEnter;
    google.duringPage(1, [&] {
        // Enter on the grid while the second page is fetched is the stop request. Enter in the
        // keyword box while stopping does nothing.
        QTest::keyClick(grid, Qt::Key_Return);
        afterEnter = see();
        QTest::keyClick(p.edKeyword, Qt::Key_Return);
        afterSecondEnter = see();
    });
    QTest::keyClick(p.edKeyword, Qt::Key_Return);
    EXPECT_EQ(afterEnter.caption, "Stopping");
    EXPECT_FALSE(afterEnter.enabled);
    EXPECT_EQ(afterSecondEnter.caption, "Stopping");
    // The lookup ends after the page being fetched; no third page is asked.
    EXPECT_EQ(google.pagesAsked(), (std::vector<int>{0, 1}));
    expectIdle();

    // Enter with a modifier is no press.
    google.clearRequests();
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(google.requests().empty());
}

TEST_F(LookupTest, DatabaseErrorMidLookupIsShownAndThePageReturnsToIdle)
{
    addSite("example.com");
    LookupPage& p = page();
    // The data module's connection is dropped before the lookup touches the database.
    dm->dbMain.disconnect();
    lookup("shoes");
    EXPECT_EQ(dialogs.texts(Kind::Error).size(), 1u);
    // The first page is still fetched before the database failure ends the lookup.
    EXPECT_EQ(google.requests().size(), 1u);
    expectIdle();

    // Connected again, the next click looks up as usual.
    dm->dbMain.connect();
    dialogs.clear();
    lookup("shoes");
    // The requests were not cleared, so the one earlier request plus the ten new ones make 11.
    EXPECT_EQ(google.requests().size(), 11u);
    EXPECT_EQ(p.mdLookupResults->RecordCount(), 1);
}

TEST_F(LookupTest, KeywordListDoubleClickLooksTheKeywordUpOnTheLookupPage)
{
    const int main = addSite("example.com");
    addKeyword("alpha");
    const int beta = addKeyword("beta");
    google.place(0, 3, "example.com");
    LookupPage& lookupPage = page();
    auto& keywords = *window->tabManageKeywords;
    keywords.fillPage();
    ASSERT_EQ(keywords.dsKeywordList->recordCount(), 2);
    // Selects the second source row, confirmed to be beta before the double-click.
    keywords.dxGridKeywordList->setFocusedSourceRow(1);
    ASSERT_EQ(keywords.currentKeyword(), "beta");

    keywords.dxGridKeywordListDblClick();
    // The double-click switches to the lookup page, selects sidebar index 0 and stops the keyword
    // page's progress timer before looking the keyword up.
    EXPECT_EQ(window->dxPageControl1->currentWidget(), &lookupPage);
    EXPECT_EQ(window->dxSideBar1->selectedIndex(), 0);
    EXPECT_FALSE(keywords.timerManageKeywordProgress->isActive());
    EXPECT_EQ(lookupPage.edKeyword->text(), "beta");
    EXPECT_EQ(google.requests().size(), 10u);
    EXPECT_EQ(google.requests()[0].queryParam("q"), "beta");
    // Only beta gets a ranking; alpha is left untouched.
    EXPECT_EQ(rankings(), std::vector<std::string>{std::to_string(beta) + "," + std::to_string(main) + ",1,3,null,0"});
}

TEST_F(LookupTest, KeywordListDoubleClickWhileALookupRunsStopsIt)
{
    addSite("example.com");
    addKeyword("alpha");
    addKeyword("beta");
    LookupPage& lookupPage = page();
    auto& keywords = *window->tabManageKeywords;
    keywords.fillPage();
    keywords.dxGridKeywordList->setFocusedSourceRow(0);

    QString captionAfter;
    google.duringPage(1, [&] {
        // During the alpha lookup's second page a double-click on beta only requests the stop; no
        // beta lookup follows.
        keywords.dxGridKeywordList->setFocusedSourceRow(1);
        keywords.dxGridKeywordListDblClick();
        captionAfter = lookupPage.btnLookupGo->text();
    });
    keywords.dxGridKeywordListDblClick();

    EXPECT_EQ(captionAfter, "Stopping");
    EXPECT_EQ(google.pagesAsked(), (std::vector<int>{0, 1}));
    // Every request belongs to the alpha lookup.
    for (const RecordedRequest& r : google.requests())
        EXPECT_EQ(r.queryParam("q"), "alpha");
    // The new keyword only stays in the box.
    EXPECT_EQ(lookupPage.edKeyword->text(), "beta");
    expectIdle();
}

} // namespace

namespace {

// Not a check: the picture of a finished lookup for the documentation, written only when
// QUORIST_SCREENSHOT_DIR names a folder (run under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(LookupTest, Screenshot)
{
    // Returns empty when the folder variable is unset, which skips the test.
    const QString file = screenshotPath("lookup.png");
    if (file.isEmpty())
        GTEST_SKIP() << "QUORIST_SCREENSHOT_DIR not set";
    addSite("lakesideinn.com");
    addSite("lakeviewlodge.com", "Competitor");
    addSite("pinecabins.net", "Competitor");
    addKeyword("lake hotels");
    google.place(0, 4, "www.lakeviewlodge.com");
    google.place(0, 9, "www.lakesideinn.com");
    // A second subdomain of the same site on the same page gives that site a second row.
    google.place(0, 10, "booking.lakesideinn.com");
    google.place(1, 27, "pinecabins.net");
    google.place(2, 3, "www.lakesideinn.com");
    google.place(4, 61, "www.lakeviewlodge.com");
    google.place(7, 15, "pinecabins.net");

    LookupPage& p = page();
    window->show();
    window->setActivePage(&p);
    window->selectSideBarItem(TfrmMain::ItemLookup);
    lookup("lake hotels");
    // Lets the finished grid paint before the window is grabbed; save fails the test if the file
    // cannot be written.
    QApplication::processEvents();
    ASSERT_TRUE(window->grab().save(file));
}

} // namespace
