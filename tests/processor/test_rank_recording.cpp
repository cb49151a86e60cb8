/*
 * Tests how a keyword's positions are recorded. For each position, InsertRankings stores a row
 * dated today. That row's lastranking comes from the keyword, site and engine's rows of the
 * previous 30 days, read newest first. The fixture seeds keywords 12 and 13. past() plants dated
 * history rows and today() reads today's rows back in insert order. The cases check the statement
 * texts, the look-back rules, the 100-row cap, inserts that are refused and passed over, and
 * look-back failures that are raised.
 */
#include "processor/RankRecording.h"
#include "processor/TdmMain.h"

#include "DataModuleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

// Keyword 12 of the seeded rows; keyword 13 exists so that rows of another keyword can stand
// beside it.
constexpr int Keyword = 12;

class RankRecordingTest : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        db.exec("insert into keywords (keywordid,clientid,keyword) values (12,0,'shoes')");
        db.exec("insert into keywords (keywordid,clientid,keyword) values (13,0,'boots')");
    }

    // A ranking recorded daysAgo days before today.
    void past(int site, int engine, int daysAgo, int ranking, int keyword = Keyword)
    {
        // datecreated is today minus daysAgo, so a daysAgo of 0 plants a row that today() also
        // returns.
        db.exec("insert into keywordrankings (keywordid,siteid,engineid,datecreated,ranking,lastranking) values ("
                + std::to_string(keyword) + "," + std::to_string(site) + "," + std::to_string(engine)
                + ",cast('today' as date)-" + std::to_string(daysAgo) + "," + std::to_string(ranking) + ",0)");
    }

    // (ranking, lastranking) of today's rows of the keyword, site and engine, in insert order.
    std::vector<std::pair<int, int>> today(int site, int engine = 1, int keyword = Keyword)
    {
        db::Query q(db.connection());
        // Rows of one day share a datecreated, so seqid is what keeps them in insert order.
        q.setSql("select ranking,lastranking from keywordrankings where keywordid=" + std::to_string(keyword)
                 + " and siteid=" + std::to_string(site) + " and engineid=" + std::to_string(engine)
                 + " and datecreated='TODAY' order by seqid");
        q.open();
        std::vector<std::pair<int, int>> rows;
        for (q.first(); !q.eof(); q.next())
            rows.emplace_back(static_cast<int>(q.fieldByName("ranking").asInteger()),
                              static_cast<int>(q.fieldByName("lastranking").asInteger()));
        return rows;
    }
};

} // namespace

TEST_F(RankRecordingTest, StatementTexts)
{
    // The window is strictly before today and after today minus 30, so rows 29 days back count and
    // rows 30 days back do not. Within one day the smaller ranking is read first.
    EXPECT_EQ(RankingLookBackSql(12, 3, 1),
              "select ranking from keywordrankings where keywordid=12 and siteid=3 and engineid=1 and "
              "datecreated>'today'-30 and datecreated<'today' order by datecreated desc,ranking asc");
    EXPECT_EQ(RankingInsertSql(12, 3, 1, 7, 9),
              "insert into keywordrankings (keywordid,siteid,engineid,ranking,lastranking) values (12,3,1,7,9)");

    past(3, 1, 1, 9);
    // With history 9 a day ago, position 7 is stored as (7,9), and qryWork is left holding that
    // last insert.
    InsertRankings(dm(), 12, 1, "7", 3);
    EXPECT_EQ(dm().qryWork.sql(), RankingInsertSql(12, 3, 1, 7, 9));
    EXPECT_EQ(today(3), (std::vector<std::pair<int, int>>{{7, 9}}));
}

TEST_F(RankRecordingTest, LastRankingFromTheLookBackWindow)
{
    // As the cases show, lastranking is the newest window ranking that differs from the position.
    // If every ranking equals it, it is that same ranking, and if the window is empty it is 0. For
    // example, window 5,5,8 with position 5 skips both 5s and gives 8.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> window; // (days ago, ranking), newest first
        int position;
        int lastranking;
    } cases[] = {
        {"none", {}, 5, 0},
        {"same then different", {{1, 5}, {3, 5}, {10, 8}}, 5, 8},
        {"different at once", {{1, 5}, {3, 5}, {10, 8}}, 3, 5},
        {"all equal", {{1, 5}, {3, 5}}, 5, 5},
        {"two on one day, smallest first", {{1, 3}, {1, 4}}, 4, 3},
        {"two on one day, skip the equal one", {{1, 3}, {1, 4}}, 3, 4},
        {"today's rows never count", {{0, 9}, {1, 5}}, 5, 5},
        {"29 days back counts", {{29, 7}}, 5, 7},
        {"30 days back does not", {{30, 7}}, 5, 0},
        {"a month at one position", {{1, 5}, {8, 5}, {15, 5}, {22, 5}, {29, 5}}, 5, 5},
    };
    int site = 100;
    for (const auto& c : cases) {
        // Each case gets its own site so that no case sees another's history.
        ++site;
        // Inserted oldest first, so only the statement's order gives the newest-first walk.
        for (auto it = c.window.rbegin(); it != c.window.rend(); ++it)
            past(site, 1, it->first, it->second);
        // Rows of another engine, keyword or site stand beside them without counting.
        past(site, 2, 1, 61);
        past(site, 1, 1, 62, 13);
        past(site + 1000, 1, 1, 63);

        InsertRankings(dm(), Keyword, 1, std::to_string(c.position), site);
        const auto rows = today(site);
        // A window entry 0 days back is itself one of today's rows, so it comes first with
        // lastranking 0, ahead of the new row.
        const auto expected = c.window.empty() || c.window.front().first != 0
            ? std::vector<std::pair<int, int>>{{c.position, c.lastranking}}
            : std::vector<std::pair<int, int>>{{c.window.front().second, 0}, {c.position, c.lastranking}};
        EXPECT_EQ(rows, expected) << c.name;
    }
}

TEST_F(RankRecordingTest, EveryPositionGetsItsOwnRowAndLookBack)
{
    past(5, 4, 1, 17);
    // History 17 a day ago: position 3 differs and gets 17, and position 17 finds only equal
    // rankings and gets 17 as well.
    InsertRankings(dm(), Keyword, 4, "3,17", 5);
    // The row just stored for 3 is dated today and does not feed the look-back for 17.
    EXPECT_EQ(today(5, 4), (std::vector<std::pair<int, int>>{{3, 17}, {17, 17}}));

    // Ranked again the same day: the first set of today's rows is ignored.
    past(6, 1, 1, 4);
    past(6, 1, 3, 6);
    // History is 4 a day ago and 6 three days ago. Position 8 gets 4, then position 4 skips the 4
    // and gets 6, because the 8 stored today is outside the window.
    InsertRankings(dm(), Keyword, 1, "8", 6);
    InsertRankings(dm(), Keyword, 1, "4", 6);
    EXPECT_EQ(today(6), (std::vector<std::pair<int, int>>{{8, 4}, {4, 6}}));
}

TEST_F(RankRecordingTest, EmptyListRunsNothingAndLongListsStopAtOneHundred)
{
    // qryWork is set beforehand so that its unchanged text shows the empty list ran no statement.
    dm().qryWork.setSql("select 1 from rdb$database");
    InsertRankings(dm(), Keyword, 1, "", 7);
    EXPECT_EQ(dm().qryWork.sql(), "select 1 from rdb$database");
    EXPECT_TRUE(today(7).empty());

    std::string positions;
    for (int p = 1; p <= 120; ++p)
        positions += (p > 1 ? "," : "") + std::to_string(p);
    // 120 positions with no history: only the first 100 are stored, each with lastranking 0.
    InsertRankings(dm(), Keyword, 1, positions, 8);
    const auto rows = today(8);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front(), std::make_pair(1, 0));
    EXPECT_EQ(rows.back(), std::make_pair(100, 0));
}

TEST_F(RankRecordingTest, RefusedInsertIsPassedOver)
{
    // The check refuses ranking 17; the error is swallowed and 42 is still stored after it.
    db.exec("alter table keywordrankings add constraint ck_no_seventeen check (ranking <> 17)");
    InsertRankings(dm(), Keyword, 1, "3,17,42", 9);
    EXPECT_EQ(today(9), (std::vector<std::pair<int, int>>{{3, 0}, {42, 0}}));

    // A keyword that does not exist: every row refused, nothing raised.
    EXPECT_NO_THROW(InsertRankings(dm(), 999, 1, "1,2", 9));
    EXPECT_TRUE(today(9, 1, 999).empty());
}

TEST_F(RankRecordingTest, FailingLookBackIsRaisedAndEarlierRowsStay)
{
    // Rankings behind a view whose rows become unreadable once the row for position 3 is stored.
    db.exec("drop table keywordrankings");
    // The trigger stores each row and, for position 3, also plants a yesterday row with ranking
    // -1. The view's cast then fails when the look-back for 17 reads that row.
    db.exec("create table kr_data (keywordid integer, siteid integer, engineid integer, datecreated date, "
            "ranking integer, lastranking integer)");
    db.exec("create view keywordrankings (keywordid, siteid, engineid, datecreated, ranking, lastranking) as "
            "select keywordid, siteid, engineid, datecreated, "
            "case when ranking < 0 then cast('unreadable' as integer) else ranking end, lastranking from kr_data");
    db.exec("create trigger keywordrankings_bi for keywordrankings before insert as begin "
            "insert into kr_data values (new.keywordid, new.siteid, new.engineid, cast('today' as date), "
            "new.ranking, new.lastranking); "
            "if (new.ranking = 3) then insert into kr_data values (new.keywordid, new.siteid, new.engineid, "
            "cast('today' as date)-1, -1, 0); end");

    // The row for 3 stays, and 17 and 42 are never written.
    EXPECT_THROW(InsertRankings(dm(), Keyword, 1, "3,17,42", 10), db::Error);
    EXPECT_EQ(db.scalar("select count(*) from kr_data where ranking=3").asInteger(), 1);
    EXPECT_EQ(db.scalar("select count(*) from kr_data where ranking in (17,42)").asInteger(), 0);
}

TEST_F(RankRecordingTest, LookBackWithoutConnectionIsRaised)
{
    // With no connection the look-back cannot run, so the call throws rather than passing the
    // position over.
    dm().dbMain.disconnect();
    EXPECT_THROW(InsertRankings(dm(), Keyword, 1, "3", 11), std::exception);
}
