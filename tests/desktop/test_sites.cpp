// The site management dialog on a real embedded database: the editable list of client 0's
// active sites, the posts of new and changed rows, the primary-domain warning after every
// post, Remove Site, the post on close, and the hidden test-data generator.

#include "DesktopTestSupport.h"
#include "ScreenshotSupport.h"

#include "desktop/SitesDelegate.h"
#include "desktop/SitesModel.h"
#include "desktop/TfrmSites.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::SitesModel;
using quorist::desktop::TfrmSites;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

namespace {

const QString Warning = "This doesn't appear to be a primary domain.  Make sure it doesn't start with www., etc.";
const QString RemoveQuestion = "Do you want to remove this site from being tracked?";

class SitesTest : public DesktopTest {
protected:
    void SetUp() override { makeDataModule(); }

    TfrmSites& dialog()
    {
        if (!frm) {
            frm = std::make_unique<TfrmSites>(*dm, nullptr);
            frm->show(); // closing acts on a shown dialog
        }
        return *frm;
    }

    QStringList shown(int column = SitesModel::ColumnSite)
    {
        QStringList out;
        SitesModel& m = *dialog().qrySites;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, column).data().toString();
        return out;
    }

    // "site|sitetype|isactive|clientid|days old" of every row of sites, by siteid.
    std::vector<std::string> sitesTable()
    {
        db::Query q(db.connection());
        q.setSql("select site, sitetype, isactive, clientid, cast('today' as date) - datecreated from sites order by siteid");
        q.open();
        std::vector<std::string> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.field(0).asString() + "|" + q.field(1).asString() + "|" + q.field(2).asString() + "|" +
                          q.field(3).asString() + "|" + std::to_string(q.field(4).asInteger()));
        return out;
    }

    // Types text into the open in-place editor of the current cell.
    void typeIntoEditor(const QString& text)
    {
        auto* editor = qobject_cast<QLineEdit*>(dialog().delegate()->openEditor());
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
    }
    // Edits a cell as the grid's in-place editor does when it closes.
    void editCell(int row, int column, const QString& text)
    {
        TfrmSites& d = dialog();
        d.dxDBGrid3->setCurrentIndex(d.qrySites->index(row, column));
        d.qrySites->setData(d.qrySites->index(row, column), text);
    }
    void selectRow(int row)
    {
        TfrmSites& d = dialog();
        d.dxDBGrid3->setCurrentIndex(d.qrySites->index(row, 0));
    }

    std::unique_ptr<TfrmSites> frm;
};

TEST_F(SitesTest, ListsClient0sActiveSitesByDomainInAnEditableGrid)
{
    addSite("zeta.com", "Competitor");
    addSite("alpha.com");
    addSite("removed.com", "Main Site", "N");
    addSite("client1.com", "Main Site", "Y", 1);

    TfrmSites& d = dialog();
    EXPECT_EQ(d.windowTitle(), "Site Management");
    EXPECT_EQ(d.size(), QSize(289, 324));
    EXPECT_TRUE(d.Label1->text().startsWith("Enter the domains of the sites you want to track keywords for."));
    EXPECT_EQ(d.btnOptionsAddSite->text(), "&Add Site");
    EXPECT_EQ(d.btnOptionsRemoveSite->text(), "&Remove Site");
    EXPECT_EQ(d.Button1->text(), "&Close");
    EXPECT_FALSE(d.Button2->isVisible());
    EXPECT_FALSE(d.Edit1->isVisible());

    EXPECT_EQ(shown(), (QStringList{"alpha.com", "zeta.com"}));
    EXPECT_EQ(shown(SitesModel::ColumnSiteType), (QStringList{"Main Site", "Competitor"}));
    EXPECT_EQ(d.qrySites->headerData(0, Qt::Horizontal).toString(), "Site Base Domain");
    EXPECT_EQ(d.qrySites->headerData(1, Qt::Horizontal).toString(), "Site Type");
    EXPECT_EQ(d.dxDBGrid3->columnWidth(0), 161);
    EXPECT_TRUE(d.qrySites->flags(d.qrySites->index(0, 0)) & Qt::ItemIsEditable);

    // The site type is picked from its list.
    d.dxDBGrid3->setCurrentIndex(d.qrySites->index(1, 1));
    d.dxDBGrid3->edit(d.qrySites->index(1, 1));
    auto* combo = qobject_cast<QComboBox*>(d.delegate()->openEditor());
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{"Affiliate", "Competitor", "Feeder", "Main Site", "Other"}));
    EXPECT_EQ(combo->maxVisibleItems(), 20);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "Competitor");

    // A header click sorts.
    d.dxDBGrid3->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(shown(), (QStringList{"zeta.com", "alpha.com"}));
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(SitesTest, AddSiteClosedWithoutTypingPostsThePlaceholderAndWarns)
{
    TfrmSites& d = dialog();
    d.btnOptionsAddSiteClick();

    // A new row with the placeholder, its editor open, nothing written yet.
    EXPECT_EQ(shown(), QStringList{"<Enter Site Domain>"});
    EXPECT_EQ(d.qrySites->state(), SitesModel::State::Insert);
    ASSERT_NE(d.delegate()->openEditor(), nullptr);
    EXPECT_EQ(d.dxDBGrid3->currentIndex(), d.qrySites->index(0, 0));
    EXPECT_EQ(count("select count(*) from sites"), 0);

    d.Button1Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(sitesTable(), std::vector<std::string>{"<Enter Site Domain>|Main Site|Y|0|0"});
    // The id drawn from SITES_GEN.
    EXPECT_EQ(db.scalar("select siteid from sites").asInteger(),
              db.scalar("select gen_id(SITES_GEN, 0) from rdb$database").asInteger());
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{Warning});
}

TEST_F(SitesTest, TypedDomainsArePostedAsTypedAndCheckedAfterEveryPost)
{
    struct Case {
        QString typed;
        bool warns;
    };
    const std::vector<Case> cases = {
        {"example.com", false},
        {"EXAMPLE.COM", false},          // capitals pass
        {"shop.example.co.uk", true},    // three labels only with a two-letter top level
        {"example.co.uk", false},
        {"www.example.com", true},
        {"http://example.com", true},
        {"https://www.example.com/", true}, // an address still warns though its domain is found
        {"O'Brien.com", false},          // an apostrophe is stored as typed
        {"example.com:8080", true},      // a port, a user part or a trailing dot is not part of the domain
        {"user@example.com", true},
        {"example.com.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        db.exec("delete from sites");
        frm.reset();
        dialogs.clear();
        TfrmSites& d = dialog();
        d.btnOptionsAddSiteClick();
        typeIntoEditor(c.typed);
        d.close();
        EXPECT_EQ(sitesTable(), std::vector<std::string>{c.typed.toStdString() + "|Main Site|Y|0|0"});
        EXPECT_EQ(dialogs.texts(Kind::Message), c.warns ? std::vector<QString>{Warning} : std::vector<QString>{});
    }
}

TEST_F(SitesTest, AnEditIsPostedWhenTheUserLeavesTheRowAndUpdatesThatSiteOnly)
{
    const int alpha = addSite("alpha.com");
    const int beta = addSite("beta.com", "Competitor");
    TfrmSites& d = dialog();

    editCell(0, 0, "www.alpha.com");
    EXPECT_EQ(d.qrySites->state(), SitesModel::State::Edit);
    EXPECT_EQ(count("select count(*) from sites where site='alpha.com'"), 1); // not posted yet

    selectRow(1);
    EXPECT_EQ(d.qrySites->state(), SitesModel::State::Browse);
    EXPECT_EQ(db.scalar("select site from sites where siteid=" + std::to_string(alpha)).asString(), "www.alpha.com");
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{Warning});

    // The user corrects it: posted and checked again, now without a warning.
    dialogs.clear();
    editCell(0, 0, "alpha.com");
    editCell(0, 1, "Affiliate"); // the same row: one post for both
    selectRow(1);
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(sitesTable(), (std::vector<std::string>{"alpha.com|Affiliate|Y|0|0", "beta.com|Competitor|Y|0|0"}));

    // An editor closed without a change posts nothing.
    editCell(1, 0, "beta.com");
    EXPECT_EQ(d.qrySites->state(), SitesModel::State::Browse);
    (void)beta;
}

TEST_F(SitesTest, EnterInTheEditorCommitsAndMovesToTheNextCell)
{
    addSite("alpha.com");
    TfrmSites& d = dialog();
    const QModelIndex cell = d.qrySites->index(0, 0);
    d.dxDBGrid3->setCurrentIndex(cell);
    d.dxDBGrid3->edit(cell);
    typeIntoEditor("beta.com");
    QWidget* editor = d.delegate()->openEditor();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    EXPECT_EQ(shown(), QStringList{"beta.com"});
    EXPECT_EQ(d.dxDBGrid3->currentIndex(), d.qrySites->index(0, 1));
}

TEST_F(SitesTest, AddSiteWhileANewRowIsEditedPostsItFirst)
{
    TfrmSites& d = dialog();
    d.btnOptionsAddSiteClick();
    typeIntoEditor("first.com");
    d.btnOptionsAddSiteClick();
    EXPECT_EQ(sitesTable(), std::vector<std::string>{"first.com|Main Site|Y|0|0"});
    typeIntoEditor("www.second.com");
    d.btnOptionsAddSiteClick(); // posts the second with its warning
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{Warning});
    EXPECT_EQ(count("select count(*) from sites"), 2);
    EXPECT_EQ(count("select count(distinct siteid) from sites"), 2);
    EXPECT_EQ(shown(), (QStringList{"first.com", "www.second.com", "<Enter Site Domain>"}));

    // The site type of the pending new row can be changed before it is posted.
    editCell(2, 1, "Competitor");
    d.close();
    EXPECT_EQ(count("select count(*) from sites where site='<Enter Site Domain>' and sitetype='Competitor'"), 1);
}

TEST_F(SitesTest, RemoveSiteMarksTheSiteInactiveAndKeepsItsRows)
{
    addSite("alpha.com");
    const int beta = addSite("www.beta.com", "Competitor");
    db.exec("insert into keywords(clientid,keyword) values (0,'shoes')");
    db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking) values (1," + std::to_string(beta) + ",1,4)");
    TfrmSites& d = dialog();

    // No: nothing changes, and an edit in progress stays unposted.
    editCell(0, 0, "alpha.org");
    selectRow(0);
    dialogs.addConfirm(false);
    d.btnOptionsRemoveSiteClick();
    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{RemoveQuestion});
    EXPECT_EQ(d.qrySites->state(), SitesModel::State::Edit);
    EXPECT_EQ(count("select count(*) from sites where site='alpha.org'"), 0);
    EXPECT_EQ(count("select count(*) from sites where isactive='N'"), 0);

    // Yes on the other row: the pending edit is posted first, then the site is removed;
    // its text is no primary domain, so the removal's post warns once more.
    dialogs.clear();
    selectRow(1); // leaving the row posts alpha.org
    dialogs.addConfirm(true);
    d.btnOptionsRemoveSiteClick();
    EXPECT_EQ(sitesTable(), (std::vector<std::string>{"alpha.org|Main Site|Y|0|0", "www.beta.com|Competitor|N|0|0"}));
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{Warning});
    EXPECT_EQ(shown(), QStringList{"alpha.org"});
    EXPECT_EQ(count("select count(*) from keywordrankings where siteid=" + std::to_string(beta)), 1);

    // Entering the same domain again makes a new row.
    d.btnOptionsAddSiteClick();
    typeIntoEditor("www.beta.com");
    d.close();
    EXPECT_EQ(count("select count(*) from sites where site='www.beta.com'"), 2);
}

TEST_F(SitesTest, RemoveSiteOnAnEmptyListAsksNothing)
{
    addSite("removed.com", "Main Site", "N");
    dialog().btnOptionsRemoveSiteClick();
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(SitesTest, RemovingANewRowPostsItThenMarksItInactive)
{
    TfrmSites& d = dialog();
    d.btnOptionsAddSiteClick();
    typeIntoEditor("new.com");
    dialogs.addConfirm(true);
    d.btnOptionsRemoveSiteClick();
    EXPECT_EQ(sitesTable(), std::vector<std::string>{"new.com|Main Site|N|0|0"});
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(SitesTest, APostWritesOnlyWhatTheDialogChangedAndKeepsChangesMadeElsewhere)
{
    // Another program changes the row through its own connection while the dialog is open;
    // then the dialog edits one column, or removes the row, and posts.
    enum class Action { Rename, ChangeType, Remove };
    struct Case {
        const char* name;
        std::string elsewhere; // the other program's "set" clause
        Action action;
        std::string stored;    // "site|sitetype|isactive|clientid|days old" afterwards
    };
    const std::vector<Case> cases = {
        {"removed elsewhere, renamed here", "isactive='N'", Action::Rename, "obrien.com|Main Site|N|0|0"},
        {"type changed elsewhere, renamed here", "sitetype='Other'", Action::Rename, "obrien.com|Other|Y|0|0"},
        {"renamed elsewhere, removed here", "site='renamed.com'", Action::Remove, "renamed.com|Main Site|N|0|0"},
        {"renamed elsewhere, type changed here", "site='renamed.com'", Action::ChangeType,
         "renamed.com|Competitor|Y|0|0"},
        {"dated elsewhere, renamed here", "datecreated=cast('today' as date)-3, clientid=0", Action::Rename,
         "obrien.com|Main Site|Y|0|3"},
        {"both change the type: the later post wins", "sitetype='Other'", Action::ChangeType,
         "o'brien.com|Competitor|Y|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("delete from sites");
        frm.reset();
        dialogs.clear();
        const int site = addSite("o'brien.com");
        TfrmSites& d = dialog();

        db.exec("update sites set " + c.elsewhere + " where siteid=" + std::to_string(site));
        switch (c.action) {
        case Action::Rename:
            editCell(0, SitesModel::ColumnSite, "obrien.com");
            d.close();
            break;
        case Action::ChangeType:
            editCell(0, SitesModel::ColumnSiteType, "Competitor");
            d.close();
            break;
        case Action::Remove:
            selectRow(0);
            dialogs.addConfirm(true);
            d.btnOptionsRemoveSiteClick();
            break;
        }
        EXPECT_EQ(sitesTable(), std::vector<std::string>{c.stored});
        EXPECT_TRUE(dialogs.texts(Kind::Error).empty());
    }
}

TEST_F(SitesTest, RefusedPostIsShownAndTheRowStaysPending)
{
    addSite("alpha.com");
    addSite("beta.com");
    TfrmSites& d = dialog();
    // An emptied domain: the column is required.
    editCell(0, 0, "");
    selectRow(1);
    EXPECT_EQ(dialogs.texts(Kind::Error).size(), 1u);
    EXPECT_EQ(d.qrySites->state(), SitesModel::State::Edit);
    EXPECT_EQ(d.dxDBGrid3->currentIndex().row(), 0); // kept on the row
    EXPECT_EQ(count("select count(*) from sites where site='alpha.com'"), 1);

    // Corrected, it posts.
    dialogs.clear();
    editCell(0, 0, "gamma.com");
    d.close();
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(count("select count(*) from sites where site='gamma.com'"), 1);
}

TEST_F(SitesTest, ARefusedPostOnCloseIsShownOnceAndTheCloseGoesOn)
{
    addSite("alpha.com");
    TfrmSites& d = dialog();
    editCell(0, 0, ""); // the column is required
    d.Button1Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(dialogs.texts(Kind::Error).size(), 1u);
    EXPECT_EQ(count("select count(*) from sites where site='alpha.com'"), 1);
}

TEST_F(SitesTest, HiddenGeneratorWritesAYearOfRankingsPerEngine)
{
    const int site = addSite("example.com");
    db.exec("insert into keywords(clientid,keyword) values (0,'bob''s shoes')");
    const auto keywordId = db.scalar("select keywordid from keywords").asInteger();
    TfrmSites& d = dialog();

    d.Edit1->setText("nothing like it");
    d.Button2Click();
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{"Keyword not found"});
    EXPECT_EQ(count("select count(*) from keywordrankings"), 0);

    dialogs.clear();
    d.Edit1->setText("bob's shoes");
    d.Button2Click();
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{"Created"});
    EXPECT_EQ(count("select count(*) from keywordrankings"), 288);
    EXPECT_EQ(count("select count(*) from keywordrankings where keywordid=" + std::to_string(keywordId) +
                    " and siteid=" + std::to_string(site)),
              288);
    EXPECT_EQ(count("select count(*) from keywordrankings where ranking < 1 or ranking > 300"), 0);

    for (int engine = 1; engine <= 4; ++engine) {
        SCOPED_TRACE(engine);
        db::Query q(db.connection());
        q.setSql("select cast('today' as date) - datecreated, ranking, lastranking from keywordrankings where engineid=" +
                 std::to_string(engine) + " order by datecreated");
        q.open();
        ASSERT_EQ(q.recordCount(), 72);
        long expectedAge = 355;
        long long previous = 0;
        for (q.first(); !q.eof(); q.next()) {
            EXPECT_EQ(q.field(0).asInteger(), expectedAge);
            EXPECT_EQ(q.field(2).asInteger(), previous);
            if (previous) {
                EXPECT_LE(std::llabs(q.field(1).asInteger() - previous), 9);
            }
            previous = q.field(1).asInteger();
            expectedAge -= 5;
        }
    }
}

} // namespace

namespace {

// Not a check: the picture of the dialog for the documentation, written only when
// QUORIST_SCREENSHOT_DIR names a folder (run under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(SitesTest, Screenshot)
{
    const QString file = screenshotPath("sites.png");
    if (file.isEmpty())
        GTEST_SKIP() << "QUORIST_SCREENSHOT_DIR not set";
    addSite("lakesideinn.com");
    addSite("lakeviewlodge.com", "Competitor");
    addSite("pinecabins.net", "Competitor");
    addSite("lakeregion-guide.org", "Affiliate");
    TfrmSites& d = dialog();
    d.btnOptionsAddSiteClick();
    typeIntoEditor("shorelineresort.com");
    QApplication::processEvents();
    ASSERT_TRUE(d.grab().save(file));
}

} // namespace
