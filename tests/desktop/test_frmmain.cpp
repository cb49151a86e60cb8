// The main window: page switching and filling, the Manage Keywords page's count and its
// 45 s refresh, the menu (copy, help pages, dialogs), and a start without a database.

#include "DesktopTestSupport.h"

#include "desktop/LookupPage.h"
#include "desktop/ManageKeywordsPage.h"
#include "desktop/MarketSharePage.h"
#include "desktop/RankHistoryPage.h"
#include "desktop/TfrmAbout.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmPreferences.h"
#include "desktop/TfrmSites.h"
#include "desktop/TfrmSplash.h"
#include "shared/Database.h"
#include "widgets/DataGrid.h"
#include "widgets/SideBar.h"
#include "widgets/QueryModel.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::TfrmMain;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

// Receives the addresses the window hands to the desktop's browser.
class UrlRecorder final : public QObject {
    Q_OBJECT
public:
    // Each call to openUrl appends here in call order, so the tests read index 0 as the first
    // action triggered and index 1 as the second.
    QList<QUrl> urls;
public slots:
    // setUrlHandler names this slot by string, so it must be a slot of a Q_OBJECT class; that is
    // why the file ends by including its moc output.
    void openUrl(const QUrl& url) { urls.push_back(url); }
};

namespace {

// Each test seeds the database first and then builds the window, because the window reads the
// keywords and decides the timer while it is being constructed.
class MainWindowTest : public DesktopTest {
protected:
    // A database with one site (so no wizard) and the given keywords; `awaiting` of them
    // have no ranking date yet.
    void seed(int keywords, int awaiting)
    {
        db.exec("insert into sites(clientid,sitetype,site) values (0,'Main Site','example.com')");
        for (int i = 0; i < keywords; ++i) {
            // The first `awaiting` keywords get a NULL rank date. For example, seed(5, 3) leaves
            // keywords 0, 1 and 2 unranked and dates keywords 3 and 4 today, which gives "3
            // remaining".
            const std::string date = i < awaiting ? "NULL" : "cast('today' as date)";
            // The keyword names are "keyword 0", "keyword 1" and so on, with searchcount 0, 100,
            // 200 and so on; the tests expect them in the grid in that order.
            db.exec("insert into keywords(clientid,keyword,lastrankdate,searchcount) values (0,'keyword " +
                    std::to_string(i) + "'," + date + "," + std::to_string(100 * i) + ")");
        }
    }

    std::unique_ptr<TfrmMain> makeWindow()
    {
        // The data module is created only if a test has not made one already, so a test can call
        // makeDataModule itself, write settings, and still get that same module here.
        if (!dm)
            makeDataModule();
        // The injected modal runner never shows the dialog. It records the dialog's class name and
        // returns 0, so a menu action cannot block the test, and an empty modalRuns means no
        // dialog ran.
        return std::make_unique<TfrmMain>(*dm, [this](QDialog& d) {
            modalRuns.push_back(d.metaObject()->className());
            return 0;
        });
    }

    static desktop::ManageKeywordsPage& keywordsPage(TfrmMain& w) { return *w.tabManageKeywords; }
    static bool labelsShown(TfrmMain& w)
    {
        auto& page = keywordsPage(w);
        // isVisibleTo is relative to the page, so the check works while the window itself is still
        // hidden.
        const bool one = page.labManageKeywordsStats1->isVisibleTo(&page);
        const bool two = page.labManageKeywordsStats2->isVisibleTo(&page);
        // The two stats labels must always appear and disappear together; a mismatch fails the
        // test here even though the function returns false.
        EXPECT_EQ(one, two);
        return one && two;
    }
    static void clickSideBar(TfrmMain& w, int index)
    {
        // The selection is set first and then itemClicked is emitted with the item's tag, the way
        // a real click would. The tag is the index plus one, as WindowMenusAndSideBar checks.
        w.dxSideBar1->setSelectedIndex(index);
        emit w.dxSideBar1->itemClicked(index, w.dxSideBar1->itemTag(index));
    }

    std::vector<std::string> modalRuns;
};

TEST_F(MainWindowTest, WindowMenusAndSideBar)
{
    seed(0, 0);
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), "Quorist");
    EXPECT_EQ(w->size(), QSize(720, 520));
    // Constructing the window does not show it; showing is left to the caller.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->dxSideBar1->width(), 70);

    ASSERT_EQ(w->dxSideBar1->count(), 4);
    const QStringList captions = {"Lookup Ranking", "Manage Keywords", "Ranking History", "Market Share"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->dxSideBar1->item(i)->text(), captions[i]);
        EXPECT_EQ(w->dxSideBar1->itemTag(i), i + 1);
        EXPECT_FALSE(w->dxSideBar1->item(i)->icon().isNull());
    }
    // On start the side bar selects index 1, which has tag 2, and the page control shows Manage
    // Keywords.
    EXPECT_EQ(w->dxSideBar1->selectedIndex(), 1);
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabManageKeywords);
    EXPECT_EQ(w->dxPageControl1->indexOf(w->tabLookup), 0);
    EXPECT_EQ(w->dxPageControl1->indexOf(w->tabRankHistory), 2);
    EXPECT_EQ(w->dxPageControl1->indexOf(w->tabMarketShare), 3);

    QStringList menus;
    for (QAction* a : w->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Manage", "&Help"}));
    EXPECT_EQ(w->Preferences1->text(), "&Preferences");
    EXPECT_EQ(w->Exit1->text(), "&Exit");
    EXPECT_EQ(w->Copytoclipboard2->text(), "&Copy to clipboard");
    EXPECT_EQ(w->Keywords1->text(), "&Keywords");
    EXPECT_EQ(w->WebSites1->text(), "&Web Sites");
    EXPECT_EQ(w->Contents1->text(), "&Contents");
    EXPECT_EQ(w->GiveFeedback1->text(), "Contact &Us");
    EXPECT_EQ(w->About1->text(), "&About");
    // With one site present, starting the window runs no modal dialog.
    EXPECT_TRUE(modalRuns.empty());
}

TEST_F(MainWindowTest, ManageKeywordsPageListsClient0sActiveKeywords)
{
    seed(3, 0);
    // Of the five keywords inserted, only the three active ones of client 0 are listed: the
    // inactive keyword and client 5's keyword stay out.
    db.exec("insert into keywords(clientid,keyword,isactive,lastrankdate) values (0,'inactive','N',cast('today' as date))");
    db.exec("insert into clients(clientid,daysbetweenranking) values (5,1)");
    db.exec("insert into keywords(clientid,keyword) values (5,'other client')");
    auto w = makeWindow();
    auto& page = keywordsPage(*w);
    ASSERT_EQ(page.dxGridKeywordList->shownRowCount(), 3);
    EXPECT_EQ(page.dxGridKeywordList->cellText(0, page.dxGridKeywordList->columnByField("KEYWORD")), "keyword 0");
    // The KEYWORDID column is present in the grid but hidden. currentKeywordId presumably reads
    // it.
    EXPECT_FALSE(page.dxGridKeywordList->columnVisible(page.dxGridKeywordList->columnByField("KEYWORDID")));
    EXPECT_EQ(page.currentKeyword(), "keyword 0");
    // Nothing awaits ranking: idle.
    EXPECT_FALSE(labelsShown(*w));
    EXPECT_FALSE(page.timerManageKeywordProgress->isActive());
    // The 45 000 ms interval is set even when the timer stays off.
    EXPECT_EQ(page.timerManageKeywordProgress->interval(), 45000);
}

TEST_F(MainWindowTest, KeywordsAwaitingRankingAreCountedAndTheTimerRunsUntilNoneRemain)
{
    seed(5, 3);
    auto w = makeWindow();
    auto& page = keywordsPage(*w);
    EXPECT_TRUE(labelsShown(*w));
    EXPECT_EQ(page.labManageKeywordsStats1->text(), "Building keyword stats:");
    EXPECT_EQ(page.labManageKeywordsStats2->text(), "3 remaining");
    EXPECT_TRUE(page.timerManageKeywordProgress->isActive());

    // wardbatch ranks one; the next tick counts two.
    db.exec("update keywords set lastrankdate=cast('today' as date) where keyword='keyword 0'");
    // The slot is called directly instead of waiting 45 s for the tick.
    page.timerManageKeywordProgressTimer();
    EXPECT_EQ(page.labManageKeywordsStats2->text(), "2 remaining");
    EXPECT_TRUE(page.timerManageKeywordProgress->isActive());

    // All ranked: labels hidden and the timer off.
    db.exec("update keywords set lastrankdate=cast('today' as date)");
    page.timerManageKeywordProgressTimer();
    EXPECT_FALSE(labelsShown(*w));
    EXPECT_FALSE(page.timerManageKeywordProgress->isActive());
}

TEST_F(MainWindowTest, TheTimerTicksAndAFillDoesNotRestartIt)
{
    seed(2, 2);
    auto w = makeWindow();
    auto& page = keywordsPage(*w);
    QTimer* timer = page.timerManageKeywordProgress;
    ASSERT_TRUE(timer->isActive());

    // After 60 ms the running timer has under 44 950 ms left. If the fill below restarted the
    // timer, remainingTime would jump back near 45 000 and the check on the next lines would fail.
    QThread::msleep(60);
    w->dxPageControl1Change();
    EXPECT_TRUE(timer->isActive());
    EXPECT_LE(timer->remainingTime(), 45000 - 50) << "a fill restarted the 45 s period";

    // A real tick refills the page: a keyword added meanwhile shows up.
    db.exec("insert into keywords(clientid,keyword) values (0,'added later')");
    timer->setInterval(20); // the tick itself, without waiting 45 s
    // start() restarts the timer with the 20 ms interval, so the real timeout slot runs through
    // the event loop.
    timer->start();
    QElapsedTimer clock;
    clock.start();
    // Events are pumped for up to 5 s until the grid shows the 2 seeded keywords plus "added
    // later". That new keyword has no rank date, so the count becomes 3.
    while (page.dxGridKeywordList->shownRowCount() != 3 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(page.dxGridKeywordList->shownRowCount(), 3);
    EXPECT_EQ(page.labManageKeywordsStats2->text(), "3 remaining");
}

TEST_F(MainWindowTest, RefillKeepsTheCurrentKeyword)
{
    seed(4, 0);
    auto w = makeWindow();
    auto& page = keywordsPage(*w);
    // A source row is used, not a shown row, so the choice does not depend on the grid's sort
    // order.
    page.dxGridKeywordList->setFocusedSourceRow(2);
    const int id = page.currentKeywordId();
    // This keyword becomes the first row, which moves every other row down. The selection can only
    // survive if it is kept by keyword id rather than by row position.
    db.exec("insert into keywords(clientid,keyword) values (0,'a first keyword')");
    page.fillPage();
    EXPECT_EQ(page.currentKeywordId(), id);
    EXPECT_EQ(page.currentKeyword(), "keyword 2");

    // Once the focused keyword is gone, the refill falls back to the first row.
    db.exec("delete from keywords where keywordid=" + std::to_string(id));
    page.fillPage();
    EXPECT_EQ(page.currentKeyword(), "a first keyword"); // back to the first row
}

TEST_F(MainWindowTest, SideBarSwitchesPagesAndFillsOnlyOnAChange)
{
    seed(1, 1);
    auto w = makeWindow();
    auto& page = keywordsPage(*w);
    ASSERT_EQ(page.dxGridKeywordList->shownRowCount(), 1);

    // The page already shown fills nothing.
    db.exec("insert into keywords(clientid,keyword) values (0,'second')");
    // Clicking the page already shown leaves the grid at 1 row, even though a second keyword now
    // exists.
    clickSideBar(*w, 1);
    EXPECT_EQ(page.dxGridKeywordList->shownRowCount(), 1);

    // Another page stops the timer even while keywords remain.
    ASSERT_TRUE(page.timerManageKeywordProgress->isActive());
    const std::vector<std::pair<int, QWidget*>> items = {
        {0, w->tabLookup}, {2, w->tabRankHistory}, {3, w->tabMarketShare}};
    for (const auto& [index, target] : items) {
        clickSideBar(*w, index);
        EXPECT_EQ(w->dxPageControl1->currentWidget(), target);
        EXPECT_FALSE(page.timerManageKeywordProgress->isActive());
    }

    // Coming back fills the page and decides again.
    clickSideBar(*w, 1);
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabManageKeywords);
    EXPECT_EQ(page.dxGridKeywordList->shownRowCount(), 2);
    EXPECT_EQ(page.labManageKeywordsStats2->text(), "2 remaining");
    EXPECT_TRUE(page.timerManageKeywordProgress->isActive());

    // A tag outside 1 to 4 does nothing.
    emit w->dxSideBar1->itemClicked(0, 9);
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabManageKeywords);
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(MainWindowTest, KeywordsMenuShowsTheManageKeywordsPageAndMarksItsItem)
{
    seed(1, 0);
    auto w = makeWindow();
    clickSideBar(*w, 3);
    ASSERT_EQ(w->dxPageControl1->currentWidget(), w->tabMarketShare);
    // The menu action also selects the side bar item, so the side bar and the page stay
    // consistent.
    w->Keywords1->trigger();
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabManageKeywords);
    EXPECT_EQ(w->dxSideBar1->selectedIndex(), 1);
}

TEST_F(MainWindowTest, CopyToClipboardCopiesTheShownPagesGrid)
{
    seed(2, 1);
    auto w = makeWindow();
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard is preset so that a copy that did nothing would not pass.
    clipboard->setText("before");
    w->Copytoclipboard2->trigger();
    const QString text = clipboard->text();
    EXPECT_EQ(text, keywordsPage(*w).dxGridKeywordList->copyText(false));
    // SkipEmptyParts drops the empty piece left by a trailing newline. That leaves the header plus
    // one line per keyword of seed(2, 1).
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Keyword\tRank Last Checked\tEst. Monthly Searches");
    EXPECT_TRUE(lines[1].startsWith("keyword 0\t"));
    EXPECT_TRUE(lines[2].startsWith("keyword 1\t"));
}

TEST_F(MainWindowTest, HelpAndContactUsOpenTheShippedPageWithoutSettings)
{
    seed(0, 0);
    auto w = makeWindow();
    UrlRecorder recorder;
    // The file scheme is routed to the recorder so that nothing opens on the desktop. The handler
    // is unset before the recorder goes out of scope.
    QDesktopServices::setUrlHandler("file", &recorder, "openUrl");
    w->Contents1->trigger();
    w->GiveFeedback1->trigger();
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(recorder.urls.size(), 2);
    const QUrl help = recorder.urls[0];
    ASSERT_TRUE(help.isLocalFile());
    QFile page(help.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << help.toString().toStdString();
    EXPECT_TRUE(page.readAll().contains("<title>Quorist help</title>"));
    EXPECT_EQ(recorder.urls[1].toLocalFile(), help.toLocalFile());
    // Contact Us opens the same shipped help file, with the fragment "contact".
    EXPECT_EQ(recorder.urls[1].fragment(), "contact");
}

TEST_F(MainWindowTest, HelpAndContactUsOpenTheAddressesOfTheSettings)
{
    seed(0, 0);
    makeDataModule();
    // The Database key points the settings at the test database. The two other keys give the
    // addresses that the menu actions must open instead of the shipped page.
    home.writeSettings("[settings]\nDatabase=" + db.path() +
                       "\ncontents help url=https://help.quorist.test/contents\n"
                       "contact us url=http://help.quorist.test/contact\n");
    auto w = makeWindow();
    UrlRecorder recorder;
    // Both schemes are intercepted because the settings give one https address and one http
    // address.
    QDesktopServices::setUrlHandler("https", &recorder, "openUrl");
    QDesktopServices::setUrlHandler("http", &recorder, "openUrl");
    w->Contents1->trigger();
    w->GiveFeedback1->trigger();
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl("https://help.quorist.test/contents"));
    EXPECT_EQ(recorder.urls[1], QUrl("http://help.quorist.test/contact"));
}

TEST_F(MainWindowTest, MenuDialogsRunModallyOwnedByTheWindow)
{
    seed(0, 0);
    makeDataModule();
    std::vector<QDialog*> seen;
    // The window is built directly rather than through makeWindow, so that the runner can capture
    // it and check that each dialog is parented to it.
    TfrmMain w(*dm, [&](QDialog& d) {
        seen.push_back(&d);
        EXPECT_EQ(d.parentWidget(), &w);
        // The About dialog exists only during the runner call, so its widgets are inspected here.
        // Clicking OK accepts it without exec.
        if (auto* about = qobject_cast<desktop::TfrmAbout*>(&d)) {
            EXPECT_EQ(about->windowTitle(), "About Quorist");
            EXPECT_EQ(about->size(), QSize(184, 190));
            EXPECT_EQ(about->ProductName->text(), "Quorist");
            EXPECT_EQ(about->Version->text(), "Version 1.01");
            EXPECT_TRUE(about->Comments->text().isEmpty());
            EXPECT_FALSE(about->ProgramIcon->pixmap().isNull());
            EXPECT_TRUE(about->OKButton->isDefault());
            about->OKButton->click();
            EXPECT_EQ(about->result(), QDialog::Accepted);
        }
        return 0;
    });
    w.Preferences1->trigger();
    w.WebSites1->trigger();
    w.About1->trigger();
    // Preferences, Web Sites and About each reach the runner exactly once.
    ASSERT_EQ(seen.size(), 3u);
    // None of the three actions asks a message dialog.
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(MainWindowTest, AboutLinkOpensItsAddress)
{
    desktop::TfrmAbout about(nullptr);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "openUrl");
    about.labSiteURLClick();
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(recorder.urls.size(), 1);
    // SiteUrl is compared with the URL's host, and the link label's text contains that same value.
    EXPECT_EQ(recorder.urls[0].host(), desktop::TfrmAbout::SiteUrl);
    EXPECT_TRUE(about.labSiteURL->text().contains(desktop::TfrmAbout::SiteUrl));
}

TEST_F(MainWindowTest, ExitClosesTheWindow)
{
    seed(0, 0);
    auto w = makeWindow();
    w->show();
    ASSERT_TRUE(w->isVisible());
    w->Exit1->trigger();
    // Exit hides the window; the test does not check whether the window object is destroyed.
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, GraphWindowIsCreatedHiddenAfterTheMainWindow)
{
    seed(1, 0);
    auto w = makeWindow();
    EXPECT_EQ(w->graphWindow(), nullptr);
    desktop::TfrmGraphs graphs(*dm);
    w->setGraphWindow(&graphs);
    EXPECT_EQ(w->graphWindow(), &graphs);
    EXPECT_FALSE(graphs.isVisible());
    EXPECT_EQ(graphs.windowTitle(), "Graphs");
    // graphs is destroyed before w because it was declared later, so the window's pointer to it is
    // cleared first.
    w->setGraphWindow(nullptr);
}

TEST_F(MainWindowTest, SplashWindowShowsItsPicture)
{
    desktop::TfrmSplash splash;
    EXPECT_EQ(splash.size(), QSize(450, 300));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_FALSE(splash.Image1->pixmap().isNull()) << "the splash picture (JPEG) did not load";
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(450, 300));
}

TEST_F(MainWindowTest, WithoutDatabaseTheProgramStartsUnfilledAndKeepsWorking)
{
    // The database path lies in a folder that does not exist, so creating the data module records
    // exactly one error.
    makeDataModule(home.dir() + "/no/such/folder/quorist101.gdb");
    ASSERT_EQ(createErrors.size(), 1u);

    auto w = makeWindow();
    // The creation's statement failed: shown, no wizard, page unfilled.
    EXPECT_EQ(dialogs.texts(Kind::Error).size(), 1u);
    // Because the database failed, the window runs no modal dialog at start.
    EXPECT_TRUE(modalRuns.empty());
    auto& page = keywordsPage(*w);
    EXPECT_EQ(page.dxGridKeywordList->shownRowCount(), 0);
    EXPECT_FALSE(labelsShown(*w));

    // Every page, the menu and the timer's handler show their error and go on.
    for (int index : {0, 2, 3, 1})
        clickSideBar(*w, index);
    page.timerManageKeywordProgressTimer();
    w->Copytoclipboard2->trigger();
    w->Keywords1->trigger();
    w->Preferences1->trigger();
    w->About1->trigger();
    w->WebSites1->trigger();
    // Only a lower bound is checked: at least one more error after the startup error, without
    // fixing how many each action shows.
    EXPECT_GE(dialogs.texts(Kind::Error).size(), 2u);
    // The timer stays off because counting the keywords failed.
    EXPECT_FALSE(page.timerManageKeywordProgress->isActive());
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabManageKeywords);

    desktop::TfrmGraphs graphs(*dm);
    // Attaching a graph window and detaching it again must work even without a database.
    w->setGraphWindow(&graphs);
    w->setGraphWindow(nullptr);
}

TEST_F(MainWindowTest, AnExceptionEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    // An exception escaping an event handler is shown as an error dialog. A std::exception is
    // shown with its what() text; anything else, like the int here, is shown with empty text.
    QTimer::singleShot(0, [] { throw std::runtime_error("lost connection"); });
    QTimer::singleShot(0, [] { throw 42; });
    // One processEvents call runs both zero-delay timers, in the order they were queued.
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(Kind::Error), (std::vector<QString>{"lost connection", ""}));

    bool ranAfter = false;
    // This third timer still runs, which shows that the event loop survived both exceptions.
    QTimer::singleShot(0, [&] { ranAfter = true; });
    QApplication::processEvents();
    EXPECT_TRUE(ranAfter);
}

} // namespace

#include "test_frmmain.moc"
