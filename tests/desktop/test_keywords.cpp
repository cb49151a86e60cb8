// The Manage Keywords page's keyword operations on a real embedded database: Add Keyword's
// list handling, Delete Keyword and Update Rankings.

#include "DesktopTestSupport.h"

#include "desktop/KeywordActions.h"
#include "desktop/ManageKeywordsPage.h"
#include "desktop/TfrmMain.h"
#include "widgets/DataGrid.h"
#include "widgets/QueryModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::ManageKeywordsPage;
using quorist::desktop::TfrmMain;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

namespace {

// The exact question Update Rankings asks; the tests compare it verbatim with the Confirm texts
// the scripted dialogs record.
const QString RecheckQuestion =
    "Your rankings are automatically maintained for you, are you sure you want to force a re-check of your rankings?";

// Fixture with one Main Site for client 0. The main window is made lazily by page(), so a test can
// store keywords before the page fills its list for the first time.
class KeywordsTest : public DesktopTest {
protected:
    void SetUp() override
    {
        makeDataModule();
        // addRanking below writes its rows for site id 1.
        db.exec("insert into sites(clientid,sitetype,site) values (0,'Main Site','example.com')");
    }

    // A ranked keyword gets today's lastrankdate and an unranked one NULL. The keyword goes into
    // the SQL text as is, so callers pass keywords without an apostrophe. It returns the highest
    // keywordid, which is the row just stored as long as ids only grow.
    int addKeyword(const std::string& keyword, bool ranked = true, int client = 0)
    {
        db.exec("insert into keywords(clientid,keyword,lastrankdate) values (" + std::to_string(client) + ",'" + keyword +
                "'," + (ranked ? "cast('today' as date)" : "NULL") + ")");
        return static_cast<int>(db.scalar("select max(keywordid) from keywords").asInteger());
    }
    // Each call adds one ranking row for site 1, engine 1, position 5; calling it twice for one
    // keyword gives two rows.
    void addRanking(int keywordId)
    {
        db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking) values (" + std::to_string(keywordId) +
                ",1,1,5)");
    }

    // The first call makes the main window, with a dialog runner that always returns 0; later
    // calls reuse the same window and page.
    ManageKeywordsPage& page()
    {
        if (!window)
            window = std::make_unique<TfrmMain>(*dm, [](QDialog&) { return 0; });
        return *window->tabManageKeywords;
    }

    // The keywords in the order they were stored.
    std::vector<std::string> stored()
    {
        // Read straight from the database, not through the page. Ordering by keywordid puts the
        // rows an operation adds after the ones that existed before it.
        db::Query q(db.connection());
        q.setSql("select keyword from keywords order by keywordid");
        q.open();
        std::vector<std::string> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.field(0).asString());
        return out;
    }
    // What the page's list model holds, in row order; this can lag behind the database until the
    // page fills the list again.
    std::vector<QString> listed()
    {
        ManageKeywordsPage& p = page();
        std::vector<QString> out;
        const int field = p.dsKeywordList->fieldIndex("KEYWORD");
        for (int row = 0; row < p.dsKeywordList->recordCount(); ++row)
            out.push_back(p.dsKeywordList->value(row, field).toString());
        return out;
    }
    // isVisibleTo is relative to the page, so it gives an answer even when the main window was
    // never shown.
    bool labelsShown()
    {
        ManageKeywordsPage& p = page();
        return p.labManageKeywordsStats1->isVisibleTo(&p) && p.labManageKeywordsStats2->isVisibleTo(&p);
    }

    std::unique_ptr<TfrmMain> window;
};

// One Add Keyword scenario. existing is stored before the click, added is the rows the click
// appends, and messages is the Message dialogs in the order shown.
struct AddCase {
    const char* name;
    std::string input;
    std::vector<std::string> existing;  // tracked before
    std::vector<std::string> added;     // stored by the operation, in order
    std::vector<QString> messages;
};

TEST_F(KeywordsTest, AddKeywordHandlesTheTypedList)
{
    // One character over the 100-character limit.
    const std::string tooLong(101, 'k');
    const std::vector<AddCase> cases = {
        {"case-blind repeats count once", "Hotels,HOTELS", {}, {"hotels"}, {}},
        // Every letter compares without regard to case; the first form is stored, lower-cased A to Z only.
        {"non-ASCII case variants count once", "Ärger,ärger", {}, {"Ärger"}, {}},
        {"the first of them is kept", "ÄRGER,ärger", {}, {"Ärger"}, {}},
        {"the first of them is kept, lower case first", "ärger,ÄRGER", {}, {"ärger"}, {}},
        {"Greek final sigma", "ΟΔΟΣ,οδος", {}, {"ΟΔΟΣ"}, {}},
        {"a blank after the comma makes a second item", "hotels, hotels", {}, {"hotels"}, {"You are already tracking 'hotels'"}},
        {"empty and blank items are skipped", ",a,,b, ,   ,", {}, {"a", "b"}, {}},
        {"trimmed and lower-cased A to Z", "  Cheap FLIGHTS\t ", {}, {"cheap flights"}, {}},
        {"apostrophe", "Bob's Shoes", {}, {"bob's shoes"}, {}},
        {"line breaks separate too; sorted order", "zebra\nApple\r\nmango\rKiwi", {}, {"apple", "kiwi", "mango", "zebra"}, {}},
        {"a keyword over 100 characters is refused silently", tooLong + ",valid", {}, {"valid"}, {}},
        {"already tracked, also under another client or its case", "Shoes,new,BOOTS", {"shoes", "boots"}, {"new"},
         {"You are already tracking 'boots'", "You are already tracking 'shoes'"}},
    };
    // Each case starts from an empty keywords table and cleared dialog and start records, but the
    // same page carries on from case to case.
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("delete from keywords");
        for (std::size_t i = 0; i < c.existing.size(); ++i)
            addKeyword(c.existing[i], true, static_cast<int>(i % 2)); // every other one under client 1
        dialogs.clear();
        started.clear();
        // The rows stored() returns past this offset are the ones this click added.
        const std::size_t before = c.existing.size();

        // The scripted answer to the Add Keyword prompt.
        dialogs.addInput(QString::fromStdString(c.input));
        page().Button1Click();

        const std::vector<std::string> all = stored();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.added);
        EXPECT_EQ(dialogs.texts(Kind::Message), c.messages);
        EXPECT_TRUE(dialogs.texts(Kind::Error).empty());
        // A single start however many keywords the input adds, always with the argument "2".
        ASSERT_EQ(started.size(), 1u); // once, however many were added
        EXPECT_EQ(started[0].args, QStringList{"2"});
        // The page was filled anew: the new keywords are listed and count as remaining.
        EXPECT_EQ(static_cast<long long>(listed().size()), count("select count(*) from keywords where clientid=0"));
        EXPECT_TRUE(labelsShown());
        // Existing keywords are ranked today, so only the added ones remain; in the last case that
        // reads "1 remaining".
        EXPECT_EQ(page().labManageKeywordsStats2->text(), QString::number(c.added.size()) + " remaining");
    }

    // The questions are checked once, after the loop: the first one recorded must be the Add
    // Keyword input prompt with an empty default.
    const std::vector<widgets::ScriptedDialogs::Question> asked = dialogs.asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].kind, Kind::Input);
    EXPECT_EQ(asked[0].caption, "Add Keyword");
    EXPECT_EQ(asked[0].text, "Enter a keyword or phrase to track");
    EXPECT_EQ(asked[0].defaultText, "");
}

TEST_F(KeywordsTest, AddKeywordWithNothingAddedStartsNothingAndLeavesThePage)
{
    addKeyword("shoes");
    page();
    // Rows the page has not shown yet stay unshown when nothing is added.
    addKeyword("unseen", false);
    const std::vector<QString> before = listed();

    // ok false stands for Cancel, whatever the text.
    struct Quiet {
        QString input;
        bool ok;
        std::vector<QString> messages;
    };
    const std::vector<Quiet> cases = {
        {"whatever", false, {}},                        // Cancel
        {"   ", true, {}},                              // blank
        {" , ,", true, {}},                             // only empty items
        {QString(101, 'x'), true, {}},                  // refused by the database
        {"SHOES", true, {"You are already tracking 'shoes'"}},
    };
    for (const Quiet& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        dialogs.clear();
        dialogs.addInput(c.input, c.ok);
        page().Button1Click();
        EXPECT_EQ(dialogs.texts(Kind::Message), c.messages);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(listed(), before);
        EXPECT_FALSE(labelsShown());
    }
    // Only shoes and unseen: none of the quiet cases stored anything.
    EXPECT_EQ(count("select count(*) from keywords"), 2);
}

TEST_F(KeywordsTest, InputItemsAreSortedAndDeduplicatedWithoutRegardToCase)
{
    using desktop::KeywordInputItems;
    // Sorted, with case-blind repeats dropped; "A" sorts before "a", so the upper-case form is the
    // one kept.
    EXPECT_EQ(KeywordInputItems("b,A,a,B,c"), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(KeywordInputItems("x\r\n"), std::vector<std::string>{"x"});         // a final break adds no line
    EXPECT_EQ(KeywordInputItems("x,"), std::vector<std::string>{"x"});            // nor a final comma
    // Empty items between separators survive as "", and they sort first.
    EXPECT_EQ(KeywordInputItems("x,,y"), (std::vector<std::string>{"", "x", "y"})); // an empty line in between
    EXPECT_EQ(KeywordInputItems("x\r\ry"), (std::vector<std::string>{"", "x", "y"}));
    // Items are not trimmed here, so " x" and "x" are different items.
    EXPECT_EQ(KeywordInputItems(" x,x"), (std::vector<std::string>{" x", "x"}));
    // Non-ASCII case variants are merged too; "b" sorts ahead of the accented words.
    EXPECT_EQ(KeywordInputItems("été,Ärger,b,ÉTÉ,ärger"), (std::vector<std::string>{"b", "Ärger", "été"}));
}

TEST_F(KeywordsTest, DeleteKeywordRemovesItAndItsRankingsAndRegraphsThroughTheCheckBox)
{
    const int alpha = addKeyword("alpha", false);
    const int beta = addKeyword("beta");
    addRanking(alpha);
    addRanking(alpha);
    addRanking(beta);
    ManageKeywordsPage& p = page();
    // The list is ordered by keyword, so row 0 is alpha. It is unranked, which gives "1
    // remaining".
    p.dxGridKeywordList->setFocusedSourceRow(0);
    ASSERT_EQ(p.currentKeyword(), "alpha");
    ASSERT_EQ(p.labManageKeywordsStats2->text(), "1 remaining");

    // No: nothing happens.
    dialogs.addConfirm(false);
    p.btnManageDeleteKeywordClick();
    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{"Delete this keyword and all its rankings?"});
    EXPECT_EQ(count("select count(*) from keywords"), 2);

    // Yes, with the chart shown: unchecked during the refresh, then checked again.
    ASSERT_TRUE(p.cbManageShowGraphs->isChecked());
    std::vector<bool> toggles;
    QObject recorder;
    // The recorder is the connection's context. It is declared after toggles, so it goes first and
    // the lambda never writes to a toggles that no longer exists.
    QObject::connect(p.cbManageShowGraphs, &QCheckBox::toggled, &recorder, [&toggles](bool on) { toggles.push_back(on); });
    dialogs.addConfirm(true);
    p.btnManageDeleteKeywordClick();
    EXPECT_EQ(count("select count(*) from keywords where keywordid=" + std::to_string(alpha)), 0);
    EXPECT_EQ(count("select count(*) from keywordrankings where keywordid=" + std::to_string(alpha)), 0);
    EXPECT_EQ(count("select count(*) from keywordrankings where keywordid=" + std::to_string(beta)), 1);
    // The box was cleared for the refresh and set again afterwards.
    EXPECT_EQ(toggles, (std::vector<bool>{false, true}));
    EXPECT_TRUE(p.cbManageShowGraphs->isChecked());
    EXPECT_EQ(listed(), std::vector<QString>{"beta"});
    EXPECT_EQ(p.currentKeyword(), "beta");
    // The count waits for the next fill.
    EXPECT_EQ(p.labManageKeywordsStats2->text(), "1 remaining");
    EXPECT_TRUE(labelsShown());

    // With the chart hidden the box stays unchecked.
    p.cbManageShowGraphs->setChecked(false);
    toggles.clear();
    dialogs.addConfirm(true);
    // This deletes beta, the only row left.
    p.btnManageDeleteKeywordClick();
    EXPECT_TRUE(toggles.empty());
    EXPECT_FALSE(p.cbManageShowGraphs->isChecked());
    EXPECT_TRUE(listed().empty());

    // An empty list still asks; Yes deletes nothing and reports nothing.
    dialogs.clear();
    dialogs.addConfirm(true);
    // With no current keyword, Yes runs without an error or a message.
    p.btnManageDeleteKeywordClick();
    EXPECT_EQ(dialogs.texts(Kind::Confirm).size(), 1u);
    EXPECT_TRUE(dialogs.texts(Kind::Error).empty());
    EXPECT_TRUE(dialogs.texts(Kind::Message).empty());
}

TEST_F(KeywordsTest, UpdateRankingsMakesEveryKeywordOfClient0DueAndStartsWardbatch)
{
    addKeyword("alpha");
    addKeyword("beta");
    // Its date must survive the recheck, which touches client 0 only.
    const int other = addKeyword("other client", true, 1);
    ManageKeywordsPage& p = page();
    // All three keywords are ranked today, so nothing is due and the labels start hidden.
    EXPECT_FALSE(labelsShown());

    dialogs.addConfirm(false);
    p.btnManageKeywordRecheckClick();
    EXPECT_EQ(dialogs.texts(Kind::Confirm), std::vector<QString>{RecheckQuestion});
    // No leaves every lastrankdate as it was and starts nothing.
    EXPECT_EQ(count("select count(*) from keywords where lastrankdate is null"), 0);
    EXPECT_TRUE(started.empty());

    dialogs.addConfirm(true);
    p.btnManageKeywordRecheckClick();
    // Yes makes both of client 0's keywords due by clearing their dates.
    EXPECT_EQ(count("select count(*) from keywords where clientid=0 and lastrankdate is null"), 2);
    EXPECT_EQ(count("select count(*) from keywords where keywordid=" + std::to_string(other) + " and lastrankdate is null"), 0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args, QStringList{"2"});
    EXPECT_TRUE(labelsShown());
    EXPECT_EQ(p.labManageKeywordsStats2->text(), "2 remaining");
    // The progress timer runs after the start, so the remaining count keeps updating.
    EXPECT_TRUE(p.timerManageKeywordProgress->isActive());
}

TEST_F(KeywordsTest, UpdateRankingsWithoutKeywordsStillStartsWardbatch)
{
    ManageKeywordsPage& p = page();
    dialogs.addConfirm(true);
    // Even with no keywords to make due, Yes still starts the process once, and the labels stay
    // hidden.
    p.btnManageKeywordRecheckClick();
    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(labelsShown());
    EXPECT_TRUE(dialogs.texts(Kind::Error).empty());
}

} // namespace
