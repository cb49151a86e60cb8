// The first-run wizard: its pages and button states, the comma rewrite of the keyword box,
// and what Finish and the close box store and start; run from the main window's creation
// when the sites table is empty.

#include "DesktopTestSupport.h"
#include "support/ChildProcess.h"
#include "support/XvfbServer.h"

#include "desktop/ManageKeywordsPage.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmStartup.h"
#include "widgets/DataGrid.h"
#include "widgets/QueryModel.h"
#include "widgets/TableModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::TdmMain;
using quorist::desktop::TfrmMain;
using quorist::desktop::TfrmStartup;
using namespace std::chrono_literals;

namespace {

// Fixture for the first-run wizard. The tests drive its click handlers directly and check the
// sites and keywords tables, the scripted dialogs and the started process list.
class WizardTest : public DesktopTest {
protected:
    // The data module is built only on first use, so a test that has already created dm reuses it
    // and the wizard opens on that same module.
    std::unique_ptr<TfrmStartup> makeWizard()
    {
        if (!dm)
            makeDataModule();
        return std::make_unique<TfrmStartup>(*dm, nullptr);
    }

    // Three Next clicks lead from the welcome page to the final page. Being a gtest helper, a
    // failed ASSERT here returns only from this function, and the calling test goes on.
    static void goToFinal(TfrmStartup& w)
    {
        for (int i = 0; i < 3; ++i)
            w.btnNextClick();
        ASSERT_EQ(w.dxPageControl1->currentWidget(), w.tabFinal);
    }

    // Keywords are listed in keywordid order, so insertion order and duplicate rows show up in the
    // comparison.
    std::vector<std::string> storedKeywords()
    {
        std::vector<std::string> out;
        db::Query q(db.connection());
        q.setSql("select keyword from keywords order by keywordid");
        q.open();
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.fieldByName("keyword").asString());
        return out;
    }
};

TEST_F(WizardTest, WindowAndFirstPage)
{
    auto w = makeWizard();
    EXPECT_EQ(w->windowTitle(), "Welcome");
    EXPECT_EQ(w->size(), QSize(521, 284));
    EXPECT_EQ(w->Image1->size(), QSize(100, 250));
    // A null pixmap means the embedded picture failed to decode, and the message reports exactly
    // that.
    ASSERT_NE(w->Image1->pixmap().isNull(), true) << "the wizard picture (JPEG) did not load";
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabWelcome);
    EXPECT_FALSE(w->btnPrev->isEnabled());
    EXPECT_TRUE(w->btnNext->isEnabled());
    // Finish is disabled on the welcome page; it only becomes enabled on the final page.
    EXPECT_FALSE(w->btnClose->isEnabled());
    EXPECT_TRUE(w->btnNext->isDefault());
    EXPECT_EQ(w->btnPrev->text(), "&Previous");
    EXPECT_EQ(w->btnNext->text(), "&Next");
    EXPECT_EQ(w->btnClose->text(), "&Finish");
}

TEST_F(WizardTest, ButtonStatesAndFocusOnEveryPage)
{
    auto w = makeWizard();
    // The wizard is shown and activated so that focusWidget reports the focus it really set, not
    // just the focus it requested.
    w->show();
    w->activateWindow();
    QApplication::processEvents();

    struct Expect {
        QWidget* page;
        bool prev, next, finish;
        QPushButton* defaultButton;
        QWidget* focus; // null: not checked
    };
    // Each entry is the expected state after one more Next, starting from the welcome page: site
    // setup, then keywords, then final. Only the final page disables Next, enables Finish and
    // makes it the default button.
    const std::vector<Expect> forward = {
        {w->tabSiteSetup, true, true, false, w->btnNext, w->edMainWebSite},
        {w->tabKeywords, true, true, false, w->btnNext, w->memoKeywords},
        {w->tabFinal, true, false, true, w->btnClose, w->btnClose},
    };
    auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.page->objectName().toStdString());
        EXPECT_EQ(w->dxPageControl1->currentWidget(), e.page);
        EXPECT_EQ(w->btnPrev->isEnabled(), e.prev);
        EXPECT_EQ(w->btnNext->isEnabled(), e.next);
        EXPECT_EQ(w->btnClose->isEnabled(), e.finish);
        // Exactly one of the three buttons may be the default; every other button must report
        // false.
        for (QPushButton* b : {w->btnPrev, w->btnNext, w->btnClose})
            EXPECT_EQ(b->isDefault(), b == e.defaultButton) << b->objectName().toStdString();
        if (e.focus) {
            EXPECT_EQ(w->focusWidget(), e.focus);
        }
    };
    for (const Expect& e : forward) {
        w->btnNextClick();
        check(e);
    }
    // Next on the last page does nothing.
    w->btnNextClick();
    // A fourth Next must leave the final page's state unchanged.
    check(forward.back());

    // And back again.
    w->btnPrevClick();
    check(forward[1]);
    w->btnPrevClick();
    check(forward[0]);
    w->btnPrevClick();
    // Back on the welcome page, Previous is disabled again and focus is not checked.
    check({w->tabWelcome, false, true, false, w->btnNext, nullptr});
    w->btnPrevClick();
    // Previous on the first page is a no-op.
    check({w->tabWelcome, false, true, false, w->btnNext, nullptr});
}

TEST_F(WizardTest, CommaListsBecomeOneKeywordALineOnTheFinalPage)
{
    // A comma followed by at most one blank becomes a line break, and line breaks the user typed
    // are kept.
    const std::vector<std::pair<QString, QString>> cases = {
        {"hotels,motels,inns", "hotels\nmotels\ninns"},
        {"hotels, motels, inns", "hotels\nmotels\ninns"},
        {"a,  b", "a\n b"},          // only one blank after a comma goes
        {"one\ntwo, three", "one\ntwo\nthree"},
        {"no commas", "no commas"},
    };
    // Each case gets a fresh wizard, so no rewrite carries over from the previous case.
    for (const auto& [typed, shown] : cases) {
        auto w = makeWizard();
        w->memoKeywords->setPlainText(typed);
        // The rewrite is applied when the final page is reached. The check after Previous shows
        // that it stays in the box.
        goToFinal(*w);
        EXPECT_EQ(w->memoKeywords->toPlainText(), shown) << typed.toStdString();
        // Going back shows the rewritten list.
        w->btnPrevClick();
        EXPECT_EQ(w->memoKeywords->toPlainText(), shown);
    }
}

TEST_F(WizardTest, FinishStoresThePrimaryDomainAndEachKeywordThenStartsWardbatch)
{
    auto w = makeWizard();
    w->btnNextClick();
    w->edMainWebSite->setText("  http://www.Example.com/some/page.html  ");
    w->btnNextClick();
    // After the comma rewrite this becomes "Blue Hotels", "motels", two empty lines, a line of
    // blanks, "joe's pizza" and "motels". Only the four non-blank lines become keywords.
    w->memoKeywords->setPlainText("Blue Hotels, motels,\n\n   \njoe's pizza\nmotels");
    w->btnNextClick();
    w->btnCloseClick();

    EXPECT_EQ(w->result(), QDialog::Accepted);
    db::Query q(db.connection());
    q.setSql("select clientid, site, sitetype, isactive from sites");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("site").asString(), "Example.com");
    EXPECT_EQ(q.fieldByName("sitetype").asString(), "Main Site");
    EXPECT_EQ(q.fieldByName("clientid").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("isactive").asString(), "Y");

    // Blank lines skipped, capitals kept, duplicates inserted twice, apostrophes stored.
    EXPECT_EQ(storedKeywords(), (std::vector<std::string>{"Blue Hotels", "motels", "joe's pizza", "motels"}));
    // Every inserted keyword belongs to client 0 and has no last rank date yet.
    EXPECT_EQ(count("select count(*) from keywords where clientid=0 and lastrankdate is null"), 4);

    // Finish starts exactly one process: a program whose path ends in /wardbatch, with the single
    // argument "2".
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args, QStringList{"2"});
    EXPECT_TRUE(started[0].program.endsWith("/wardbatch"));
}

TEST_F(WizardTest, TypedSitesAreStoredAsTheirDomainOrSentBackToTheSitePage)
{
    using Kind = widgets::ScriptedDialogs::Kind;
    // A case with an empty stored value is refused with refusal, filled in with the trimmed typed
    // text. Any other case must store exactly that domain.
    struct Case {
        QString typed;
        std::string stored; // empty: refused with the message below and no row
        // Most refusals use the no-domain message; only the over-long domain uses a message of its
        // own.
        QString refusal = TfrmStartup::NoDomainMessage;
    };
    // The cases cover the rules the code applies. Trailing dots, user parts, ports and fragments
    // are cut off. The domain keeps two labels, or three when the top level is two letters
    // (shop.mysite.co.uk gives mysite.co.uk). IPv4 hosts are kept whole. Empty labels, blanks,
    // commas, bad characters, out-of-range octets and bracketed hosts are refused.
    const std::vector<Case> cases = {
        {"https://www.mysite.com/", "mysite.com"},
        {"HTTPS://shop.mysite.co.uk/index.html", "mysite.co.uk"},
        {"http://www.mysite.com/some/page.html?x=1", "mysite.com"},
        {" \t https://www.mysite.com  ", "mysite.com"},
        {"  www.mysite.com\t", "mysite.com"},
        {"mysite", ""},
        {"  mysite  ", ""},
        {"https://mysite/", ""},
        {"ftp://x", ""},
        {"ftp://www.mysite.com/", ""},
        // Kept as typed, none of these could ever match a result host.
        {"www.site.com.", "site.com"},
        {"user@site.com", "site.com"},
        {"https://www.site.com:8080/x", "site.com"},
        {"site.com#top", "site.com"},
        {"https://www.site.com#top", "site.com"},
        {"WWW.Example.COM", "Example.COM"},
        {"xn--bcher-kva.example", "xn--bcher-kva.example"},
        {"my_blog.site-name.com", "site-name.com"},
        // An address is stored whole, never as its last two numbers.
        {"192.168.0.1:80", "192.168.0.1"},
        {"http://10.0.0.7/", "10.0.0.7"},
        // Hosts that no result can have.
        {"www..com", ""},
        {".site.com", ""},
        {"www.site .com", ""},
        {"site,com.au", ""},
        {"site!.com", ""},
        {"192.168.0.256", ""},
        {"1.2.3.4.5", ""},
        {"[::1]", ""},
        // The site column holds 100 characters: a longer domain is refused, not lost.
        {"www." + QString(96, 'a') + ".com", std::string(96, 'a') + ".com"},
        {"www." + QString(97, 'a') + ".com", "", TfrmStartup::SiteNotStoredMessage},
    };
    // Before each case the tables, scripted answers and started list are emptied, so every count
    // below covers that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        db.exec("delete from sites");
        db.exec("delete from keywords");
        dialogs.clear();
        started.clear();
        auto w = makeWizard();
        // The wizard is shown and active so the refusal path can be checked for focus on the site
        // box and for its selected text.
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        w->edMainWebSite->setText(c.typed);
        w->memoKeywords->setPlainText("lake hotels");
        goToFinal(*w);
        w->btnCloseClick();
        // Accepted case: no message, exactly one Main Site row for client 0, the one keyword, and
        // one start of wardbatch.
        if (!c.stored.empty()) {
            EXPECT_TRUE(dialogs.asked().empty());
            EXPECT_EQ(w->result(), QDialog::Accepted);
            EXPECT_EQ(count("select count(*) from sites where clientid=0 and sitetype='Main Site' and site='" +
                            c.stored + "'"), 1);
            EXPECT_EQ(count("select count(*) from sites"), 1);
            EXPECT_EQ(storedKeywords(), std::vector<std::string>{"lake hotels"});
            EXPECT_EQ(started.size(), 1u);
            continue;
        }
        // Told plainly, back on the site page to correct it; nothing stored or started.
        EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{c.refusal.arg(c.typed.trimmed())});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->result(), 0);
        EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabSiteSetup);
        EXPECT_EQ(w->focusWidget(), w->edMainWebSite);
        EXPECT_EQ(w->edMainWebSite->selectedText(), c.typed);
        EXPECT_EQ(count("select count(*) from sites"), 0);
        EXPECT_EQ(count("select count(*) from keywords"), 0);
        EXPECT_TRUE(started.empty());

        // Corrected, Finish stores the site and the keywords once.
        w->edMainWebSite->setText("www.mysite.com");
        goToFinal(*w);
        w->btnCloseClick();
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(count("select count(*) from sites where site='mysite.com'"), 1);
        EXPECT_EQ(count("select count(*) from sites"), 1);
        EXPECT_EQ(storedKeywords(), std::vector<std::string>{"lake hotels"});
        EXPECT_EQ(started.size(), 1u);
    }
}

TEST_F(WizardTest, BlankSiteInsertsNoSiteButKeywordsAndWardbatchStillGo)
{
    auto w = makeWizard();
    // A blank site is neither refused nor stored. Finish still stores the keywords and starts
    // wardbatch.
    w->edMainWebSite->setText(" \t ");
    w->memoKeywords->setPlainText("shoes");
    goToFinal(*w);
    w->btnCloseClick();
    EXPECT_EQ(count("select count(*) from sites"), 0);
    EXPECT_EQ(storedKeywords(), std::vector<std::string>{"shoes"});
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(WizardTest, FinishWithBothBoxesEmptyInsertsNothingAndStillStartsWardbatch)
{
    auto w = makeWizard();
    goToFinal(*w);
    w->btnCloseClick();
    EXPECT_EQ(count("select count(*) from sites"), 0);
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(WizardTest, AFailedKeywordInsertIsNotReportedAndTheOthersGoOn)
{
    auto w = makeWizard();
    w->edMainWebSite->setText("example.com");
    // The first line is 101 characters, longer than the keyword column. Its insert fails without a
    // message, and "short" is still stored.
    w->memoKeywords->setPlainText(QString(101, 'k') + "\nshort"); // longer than the column
    goToFinal(*w);
    w->btnCloseClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(count("select count(*) from sites where site='example.com'"), 1);
    EXPECT_EQ(storedKeywords(), std::vector<std::string>{"short"});
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(WizardTest, ClosingWithTheCloseBoxStoresAndStartsNothing)
{
    auto w = makeWizard();
    w->edMainWebSite->setText("example.com");
    w->memoKeywords->setPlainText("shoes");
    goToFinal(*w);
    w->show();
    // Closing through the close box rejects the dialog. Only Finish stores anything or starts
    // wardbatch.
    w->close(); // the close box
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(count("select count(*) from sites"), 0);
    EXPECT_EQ(count("select count(*) from keywords"), 0);
    EXPECT_TRUE(started.empty());
}

TEST_F(WizardTest, EscapeDoesNotEndTheWizardOrLoseWhatWasTyped)
{
    auto w = makeWizard();
    w->show();
    w->activateWindow();
    QApplication::processEvents();

    QTest::mouseClick(w->btnNext, Qt::LeftButton);
    ASSERT_EQ(w->dxPageControl1->currentWidget(), w->tabSiteSetup);
    QTest::keyClicks(w->edMainWebSite, "www.example.com");
    // Escape in the site box neither closes the wizard nor clears what was typed.
    QTest::keyClick(w->edMainWebSite, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->dxPageControl1->currentWidget(), w->tabSiteSetup);
    EXPECT_EQ(w->edMainWebSite->text(), "www.example.com");

    QTest::mouseClick(w->btnNext, Qt::LeftButton);
    QTest::keyClicks(w->memoKeywords, "hotels, motels");
    QTest::keyClick(w->memoKeywords, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->memoKeywords->toPlainText(), "hotels, motels");

    QTest::mouseClick(w->btnNext, Qt::LeftButton);
    ASSERT_EQ(w->dxPageControl1->currentWidget(), w->tabFinal);
    // Escape on the Finish button and then on the wizard itself still leaves the result at 0 and
    // starts nothing.
    QTest::keyClick(w->btnClose, Qt::Key_Escape);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->result(), 0);
    EXPECT_TRUE(started.empty());

    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(count("select count(*) from sites where site='example.com'"), 1);
    EXPECT_EQ(storedKeywords(), (std::vector<std::string>{"hotels", "motels"}));
    EXPECT_EQ(started.size(), 1u);
}

// --- run from the main window ---

TEST_F(WizardTest, EmptySitesTableRunsTheWizardBeforeTheFirstFillAndTheWindowIsShown)
{
    makeDataModule();
    int runs = 0;
    // TfrmMain takes a runner that receives the wizard dialog and returns its result. The test
    // drives the wizard from inside it, at the moment the main window's constructor asks for it.
    TfrmMain frmMain(*dm, [&](QDialog& dialog) {
        ++runs;
        auto* w = qobject_cast<TfrmStartup*>(&dialog);
        EXPECT_NE(w, nullptr);
        if (!w)
            return 0;
        // Owned by the main window, which is not shown yet and whose page is not filled yet.
        auto* window = qobject_cast<TfrmMain*>(w->parentWidget());
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_FALSE(window->isVisible());
            // When the wizard runs, the keyword list must still be empty: the main window fills
            // its page only after the wizard has finished.
            EXPECT_EQ(window->tabManageKeywords->dsKeywordList->rowCount(), 0);
        }
        w->edMainWebSite->setText("www.example.com");
        w->memoKeywords->setPlainText("hotels, motels, inns");
        for (int i = 0; i < 3; ++i)
            w->btnNextClick();
        w->btnCloseClick();
        return w->result();
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(count("select count(*) from sites where site='example.com'"), 1);
    EXPECT_EQ(started.size(), 1u);
    // The wizard's keywords are already in the page, counted as remaining.
    EXPECT_EQ(frmMain.tabManageKeywords->dsKeywordList->rowCount(), 3);
    EXPECT_TRUE(frmMain.tabManageKeywords->labManageKeywordsStats2->isVisibleTo(frmMain.tabManageKeywords));
    EXPECT_EQ(frmMain.tabManageKeywords->labManageKeywordsStats2->text(), "3 remaining");
}

TEST_F(WizardTest, AnAccountsFirstStartCreatesTheDatabaseAndRunsTheWizard)
{
    // A new account: no settings file and nothing in the data folder, started as main() does.
    std::filesystem::remove(home.settingsFile());
    // Errors raised while the module is created are collected in createErrors instead of being
    // shown. The test expects none.
    dm = std::make_unique<TdmMain>(IniFile(), [this](const std::exception& e) { createErrors.push_back(e.what()); });
    // Processes are recorded rather than launched, and the starter reports success.
    dm->setProcessStarter([this](const QString& program, const QStringList& args) {
        started.push_back({program, args});
        return true;
    });
    int runs = 0;
    TfrmMain frmMain(*dm, [&](QDialog& dialog) {
        ++runs;
        auto* w = qobject_cast<TfrmStartup*>(&dialog);
        EXPECT_NE(w, nullptr);
        if (!w)
            return 0;
        w->edMainWebSite->setText("www.example.com");
        w->memoKeywords->setPlainText("hotels");
        goToFinal(*w);
        w->btnCloseClick();
        return w->result();
    });
    EXPECT_TRUE(createErrors.empty());
    EXPECT_TRUE(dialogs.texts(widgets::ScriptedDialogs::Kind::Error).empty());
    EXPECT_EQ(runs, 1);
    // Finish stored into the new database and started wardbatch for a pass, as always.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args, QStringList{"2"});
    ASSERT_TRUE(dm->OpenQuery("select site from sites"));
    EXPECT_EQ(dm->qryWork.fieldByName("site").asString(), "example.com");
    EXPECT_EQ(frmMain.tabManageKeywords->dsKeywordList->rowCount(), 1);
    // With default settings the module creates and opens quorist101.gdb under dataHome()/quorist.
    EXPECT_EQ(dm->dbMain.connectionString(), home.dataHome() + "/quorist/quorist101.gdb");
}

TEST_F(WizardTest, ClosedWizardRunsAgainAtTheNextStartWhileSitesStayEmpty)
{
    makeDataModule();
    int runs = 0;
    // Rejecting the wizard stores no site, so client 0 still has no active site when the second
    // window is built.
    auto closeIt = [&](QDialog& d) {
        ++runs;
        d.reject();
        return d.result();
    };
    { TfrmMain first(*dm, closeIt); }
    { TfrmMain second(*dm, closeIt); }
    // The second window runs the wizard again; neither run starts wardbatch.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(started.empty());
}

TEST_F(WizardTest, OnlyRemovedSitesRunNoWizard)
{
    // Client 0 has only an inactive site here, and no wizard runs: the trigger counts only active
    // sites.
    db.exec("insert into sites(clientid,sitetype,site,isactive) values (0,'Main Site','old.com','N')");
    makeDataModule();
    int runs = 0;
    TfrmMain frmMain(*dm, [&](QDialog&) { ++runs; return 0; });
    EXPECT_EQ(runs, 0);
}

TEST_F(WizardTest, SitesOfAnotherClientRunNoWizard)
{
    db.exec("insert into clients(clientid,daysbetweenranking) values (7,1)");
    // Client 0 has no site at all here, yet the wizard does not run, because another client's site
    // is enough to skip it.
    db.exec("insert into sites(clientid,sitetype,site) values (7,'Main Site','other.com')");
    makeDataModule();
    int runs = 0;
    TfrmMain frmMain(*dm, [&](QDialog&) { ++runs; return 0; });
    EXPECT_EQ(runs, 0);
}

// --- wardview itself, as a new account starts it from the menu

// Titles of the top-level windows shown (mapped) on `display`.
std::vector<std::string> shownWindowTitles(const std::string& display)
{
    // The function returns an empty list if the display cannot be reached or its window tree
    // cannot be read. Only direct children of the root window are considered.
    std::vector<std::string> titles;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(display.c_str(), nullptr),
                                                                   xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return titles;
    // Only the first screen's root window is used.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), root), nullptr), std::free);
    if (!tree)
        return titles;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), children[i]), nullptr),
            std::free);
        // Windows that failed to report their attributes, or that are not currently viewable, are
        // skipped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // WM_NAME is read with a length of 256 32-bit units, up to 1024 bytes. The title is copied
        // by its reported byte length, not up to a terminating zero.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
            xcb_get_property_reply(c.get(),
                                   xcb_get_property(c.get(), 0, children[i], XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            std::free);
        if (name)
            titles.emplace_back(static_cast<const char*>(xcb_get_property_value(name.get())),
                                xcb_get_property_value_length(name.get()));
    }
    return titles;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv final {
public:
    // Any previous value is saved before it is overwritten, so the destructor can restore it.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    // The destructor restores the saved value, or unsets the variable if it had none before.
    // m_name is kept as a pointer, so the name passed in must outlive this object.
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }
    // Copying is deleted so that a variable is restored only once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST_F(WizardTest, WardviewOnAnEmptyDataFolderShowsTheWizard)
{
    // A new account: no settings file, an empty data folder.
    std::filesystem::remove(home.settingsFile());
    // A private X server lets the real program show its windows; its output file is reported if no
    // display comes up within 20 seconds.
    XvfbServer xvfb(home.dir() + "/xvfb.out");
    const std::string displayName = xvfb.waitForDisplay(20s);
    ASSERT_FALSE(displayName.empty()) << xvfb.output();
    std::unique_ptr<ChildProcess> wardview;
    {
        // DISPLAY and QT_QPA_PLATFORM are set only while the child is spawned, which is enough for
        // the child to inherit them. This process gets its own values back when the block ends.
        ScopedEnv display("DISPLAY", displayName);
        ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
        wardview = std::make_unique<ChildProcess>(std::vector<std::string>{BuiltProgram("wardview")},
                                                  home.dir() + "/wardview.out");
    }
    bool wizardShown = false;
    std::vector<std::string> titles;
    // The loop polls up to 300 times, 100 ms apart (about 30 seconds). It stops as soon as a
    // "Welcome" window is viewable, or as soon as wardview has exited.
    for (int i = 0; i < 300 && !wizardShown && !wardview->waitFor(0ms); ++i) {
        titles = shownWindowTitles(displayName);
        wizardShown = std::find(titles.begin(), titles.end(), "Welcome") != titles.end();
        if (!wizardShown)
            std::this_thread::sleep_for(100ms);
    }
    // On failure the message lists the titles of the viewable windows and wardview's own output.
    EXPECT_TRUE(wizardShown) << "windows shown: " << ::testing::PrintToString(titles) << "\n" << wardview->output();

    // The database it made is the default one, whole, and still without a site.
    const std::string file = home.dataHome() + "/quorist/quorist101.gdb";
    // The program must already have created the default database file while its wizard was still
    // open.
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    db::Connection connection;
    connection.setPath(file);
    connection.setUsername("SYSDBA");
    connection.connect();
    db::Query query(connection);
    query.setSql("select (select count(*) from sites), (select count(*) from keywordengines) from rdb$database");
    query.open();
    EXPECT_EQ(query.field(0).asInteger(), 0);
    // The new database has no site yet but does have four search engines, so it was created
    // complete.
    EXPECT_EQ(query.field(1).asInteger(), 4);

    // A close signal ends it as usual, wizard and all.
    wardview->signal(SIGTERM);
    // After SIGTERM the program must exit within 15 seconds, with exit code 0, even though the
    // wizard is still open.
    ASSERT_TRUE(wardview->waitFor(15s)) << "still running after the signal";
    EXPECT_EQ(wardview->exitCode(), 0) << wardview->output();
}
