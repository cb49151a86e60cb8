// The database access layer and the schema, against the real embedded engine.
#include "shared/Database.h"
#include "shared/FirebirdHandles.h"
#include "shared/SqlParameters.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace quorist;
using quorist::test::TempDatabase;

namespace {

// Fixture for the tests that need a database: gtest builds a fresh fixture per test, so each test
// gets its own TempDatabase in the state the schema ships it, with one client row and four engines
// and no keywords, sites or rankings.
class DatabaseTest : public ::testing::Test {
protected:
    // Opens `sql` on a query of the fixture's connection and returns every row.
    std::vector<std::vector<db::Value>> rowsOf(const std::string& sql)
    {
        // The query is local and is destroyed on return; the rows come back by value, so they stay
        // usable after it is gone.
        db::Query q(m_db.connection());
        q.setSql(sql);
        q.open();
        return q.rows();
    }

    // A date `days` before today, as the "mm/dd/yyyy" text the statements write.
    static std::string daysAgo(int days)
    {
        // Works in day counts rather than on the date fields, so stepping back crosses month and
        // year ends correctly; five days back from the 3rd of a month lands in the month before.
        const db::Timestamp t = db::Timestamp::fromDaysSinceEpoch(
            db::Timestamp::today().daysSinceEpoch() - days);
        // Sixteen bytes hold the ten characters of mm/dd/yyyy plus the terminator; snprintf cuts
        // off anything longer instead of overrunning.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.month, t.day, t.year);
        return buf;
    }

    // Inserts one ranking row with lastranking 0 and its date written as text; for example
    // addRanking(7, 3, 1, 105, 5) stores keyword 7, site 3, engine 1, ranking 105, dated five days
    // before today.
    void addRanking(int keywordId, int siteId, int engineId, int ranking, int daysBack)
    {
        m_db.exec("insert into keywordrankings (keywordid,siteid,engineid,datecreated,ranking,"
                  "lastranking) values ("
                  + std::to_string(keywordId) + "," + std::to_string(siteId) + ","
                  + std::to_string(engineId) + ",'" + daysAgo(daysBack) + "',"
                  + std::to_string(ranking) + ",0)");
    }

    TempDatabase m_db;
};

// --- What the database does by itself

TEST_F(DatabaseTest, ShipsClientZeroAndTheFourEngines)
{
    // A fresh database already holds exactly one client, so the size is checked before reading
    // fields from it.
    const auto clients = rowsOf("select * from clients");
    ASSERT_EQ(clients.size(), 1u);
    // A second query is opened because fieldByName works on an open query's current row, not on
    // the vector that rowsOf returns.
    db::Query q(m_db.connection());
    q.setSql("select * from clients");
    q.open();
    EXPECT_EQ(q.fieldByName("clientid").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("daysbetweenranking").asInteger(), 1);

    const auto engines = rowsOf("select engineid, shortname from keywordengines order by engineid");
    ASSERT_EQ(engines.size(), 4u);
    // Ordered by engineid, so engines[i] must carry id i+1 and the name at the same place in this
    // list.
    const char* names[] = {"Google", "FAST", "AltaVista", "Inktomi"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(engines[i][0].asInteger(), i + 1);
        EXPECT_EQ(engines[i][1].asString(), names[i]);
    }
}

TEST_F(DatabaseTest, NewKeywordGetsIdFromGeneratorAndDefaults)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'blue shoes')");
    // No space before the column list here, so both ways of writing the insert are covered.
    m_db.exec("insert into keywords(clientid,keyword) values (0,'red shoes')");

    db::Query q(m_db.connection());
    q.setSql("select * from keywords order by keywordid");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    const std::int64_t first = q.fieldByName("keywordid").asInteger();
    EXPECT_GT(first, 0);
    // A CHAR default must read back as Text, not as a number or a null.
    EXPECT_EQ(q.fieldByName("isactive").type(), db::Value::Type::Text);
    EXPECT_EQ(q.fieldByName("isactive").asString(), "Y"); // CHAR padding not read back
    EXPECT_TRUE(q.fieldByName("lastrankdate").isNull());
    EXPECT_EQ(q.fieldByName("searchcount").type(), db::Value::Type::Integer);
    EXPECT_EQ(q.fieldByName("searchcount").asInteger(), 0);
    // Moves to the second keyword; ordered by keywordid, it must have the larger id.
    q.next();
    EXPECT_GT(q.fieldByName("keywordid").asInteger(), first);
    // The ids came from KEYWORDS_GEN: its next value lies beyond both.
    EXPECT_GT(m_db.scalar("select gen_id(KEYWORDS_GEN, 1) from rdb$database").asInteger(),
              q.fieldByName("keywordid").asInteger());

    // Only the keywords that were never ranked count as awaiting ranking.
    EXPECT_EQ(m_db.scalar("select count(keywordid) as thecount from keywords where clientid=0 "
                          "and lastrankdate is null")
                  .asInteger(),
              2);
    // The stored estimate is written only where it is still 0.
    db::Query update(m_db.connection());
    // The searchcount=0 guard is what makes the write happen only once: the first run changes one
    // row, and the second finds searchcount already 891 and matches nothing.
    update.setSql("update keywords set searchcount=891 where searchcount=0 and keywordid="
                  + std::to_string(first));
    update.execSql();
    EXPECT_EQ(update.rowsAffected(), 1);
    update.execSql();
    EXPECT_EQ(update.rowsAffected(), 0);
}

TEST_F(DatabaseTest, KeywordIdDrawnFromGeneratorIsKeptAndNotReused)
{
    db::Query next(m_db.connection());
    // gen_id with step 1 advances the generator and returns the new value, so this id is used up
    // before the row that takes it is written.
    next.setSql("select gen_id(KEYWORDS_GEN, 1) from rdb$database");
    next.open();
    // The unnamed expression column is reported as GEN_ID, and the lookup below finds it in lower
    // case.
    ASSERT_EQ(next.fieldName(0), "GEN_ID");
    const std::int64_t id = next.fieldByName("gen_id").asInteger();
    m_db.exec("insert into keywords(clientid,keywordid,keyword) values (0," + std::to_string(id)
              + ",'looked up')");
    // Written without a keywordid, so the id comes from the generator; it must be above the drawn
    // one, which shows the drawn value is not given out again.
    m_db.exec("insert into keywords (clientid,keyword) values (0,'added')");
    EXPECT_EQ(m_db.scalar("select keywordid from keywords where keyword='looked up'").asInteger(), id);
    EXPECT_GT(m_db.scalar("select keywordid from keywords where keyword='added'").asInteger(), id);
}

TEST_F(DatabaseTest, NewSiteIsActiveWithIdFromGenerator)
{
    m_db.exec("insert into sites(clientid,sitetype,site) values (0,'Main Site','example.com')");
    db::Query q(m_db.connection());
    q.setSql("select * from sites");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_GT(q.fieldByName("siteid").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("isactive").asString(), "Y");
    EXPECT_EQ(q.fieldByName("sitetype").asString(), "Main Site");
    // The creation date is filled in by the database, and it is today's date with no time part.
    EXPECT_EQ(q.fieldByName("datecreated").asTimestamp(), db::Timestamp::today());
    EXPECT_GT(m_db.scalar("select gen_id(SITES_GEN, 1) from rdb$database").asInteger(),
              q.fieldByName("siteid").asInteger());

    // The site text is required.
    EXPECT_THROW(m_db.exec("insert into sites(clientid,sitetype) values (0,'Competitor')"), db::Error);
}

TEST_F(DatabaseTest, RankingGetsSeqidAndTodayWithoutTime)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'k')");
    const auto kid = m_db.scalar("select keywordid from keywords").asInteger();
    // Shared start of both value lists: this keyword, site 3 and engine 1; only the trailing
    // values differ.
    const std::string values = "(" + std::to_string(kid) + ",3,1,";
    m_db.exec("insert into keywordrankings (keywordid,siteid,engineid,ranking,lastranking) values "
              + values + "7,9)");
    // lastranking is left out here, so the second row must read it back as null, while the first
    // keeps the 9 it was given.
    m_db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking) values " + values + "12)");

    const auto rows = rowsOf("select seqid, datecreated, ranking, lastranking from keywordrankings "
                             "order by seqid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[0][0].asInteger(), 0);
    EXPECT_GT(rows[1][0].asInteger(), rows[0][0].asInteger());
    for (const auto& row : rows) {
        ASSERT_EQ(row[1].type(), db::Value::Type::Timestamp);
        EXPECT_EQ(row[1].asTimestamp(), db::Timestamp::today()); // midnight: no time of day
    }
    EXPECT_EQ(rows[0][3].asInteger(), 9);
    EXPECT_TRUE(rows[1][3].isNull());

    // Both fall on one day, so the graphs' per-day grouping puts them together.
    const auto perDay = rowsOf("select kr.datecreated,min(kr.ranking) from keywords k join "
                               "KEYWORDRANKINGS kr on (kr.keywordid=k.keywordid and kr.siteid=3) "
                               "where k.keywordid=" + std::to_string(kid)
                               + " and kr.engineid=1 group by kr.datecreated order by kr.datecreated");
    ASSERT_EQ(perDay.size(), 1u);
    EXPECT_EQ(perDay[0][1].asInteger(), 7);
}

TEST_F(DatabaseTest, RankingSeqidAlwaysComesFromTheGenerator)
{
    m_db.exec("insert into keywords (keywordid,clientid,keyword) values (5,0,'k')");
    // A seqid given by an insert is replaced, so it can never meet a later one drawn.
    const auto next = m_db.scalar("select gen_id(KEYWORDRANKINGS_GEN, 0) from rdb$database").asInteger() + 1;
    // This row asks for exactly the seqid the generator is about to hand out; that value must
    // still go to this row and not clash with the next draw.
    m_db.exec("insert into keywordrankings (seqid,keywordid,siteid,engineid,ranking) values ("
              + std::to_string(next) + ",5,1,1,3)");
    // A negative seqid is also replaced, just like the one that matches the generator.
    m_db.exec("insert into keywordrankings (seqid,keywordid,siteid,engineid,ranking) values (-7,5,1,1,4)");
    m_db.exec("insert into keywordrankings (keywordid,siteid,engineid,ranking) values (5,1,1,5)");

    // Rankings 3, 4 and 5 were written in that order, so ordering by ranking puts the rows in
    // insert order and the seqids must run next, next+1, next+2.
    const auto rows = rowsOf("select seqid, ranking from keywordrankings order by ranking");
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][0].asInteger(), next + static_cast<std::int64_t>(i)) << i;
}

TEST_F(DatabaseTest, DeletingAKeywordRemovesItsRankingsOnly)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'gone')");
    m_db.exec("insert into keywords (clientid,keyword) values (0,'kept')");
    const auto gone = m_db.scalar("select keywordid from keywords where keyword='gone'").asInteger();
    const auto kept = m_db.scalar("select keywordid from keywords where keyword='kept'").asInteger();
    // Each keyword gets two rankings, on engines 1 and 2, today and three days back, plus one
    // market-share row.
    for (auto id : {gone, kept}) {
        addRanking(static_cast<int>(id), 1, 1, 4, 0);
        addRanking(static_cast<int>(id), 1, 2, 8, 3);
        m_db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values "
                  "('example.com'," + std::to_string(id) + ",1,257,0)");
    }
    m_db.exec("delete from keywords where keywordid=" + std::to_string(gone));

    EXPECT_EQ(m_db.scalar("select count(*) from keywordrankings where keywordid="
                          + std::to_string(gone)).asInteger(), 0);
    EXPECT_EQ(m_db.scalar("select count(*) from keywordrankings where keywordid="
                          + std::to_string(kept)).asInteger(), 2);
    // Market-share rows carry a keywordid too, but deleting the keyword leaves both of them in
    // place.
    EXPECT_EQ(m_db.scalar("select count(*) from marketshare").asInteger(), 2);
}

TEST_F(DatabaseTest, TextColumnsHoldTheirWidthInCharacters)
{
    const std::string hundred(100, 'a');
    // One hundred characters is the longest keyword accepted; the next insert adds one character
    // and must be refused.
    m_db.exec("insert into keywords (clientid,keyword) values (0,'" + hundred + "')");
    EXPECT_THROW(m_db.exec("insert into keywords (clientid,keyword) values (0,'" + hundred + "b')"),
                 db::Error);
    // 100 characters of two bytes each still fit: the database holds UTF-8 text.
    std::string wide;
    // Two hundred bytes, but only one hundred characters.
    for (int i = 0; i < 100; ++i)
        wide += "\xc3\xa9"; // é
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Competitor','" + wide + "')");
    EXPECT_EQ(m_db.scalar("select site from sites").asString(), wide);
    // A market-share domain holds the longest host name, 253 characters.
    m_db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('"
              + std::string(253, 'd') + "',1,1,1,0)");
    // One character past the longest host name is refused.
    EXPECT_THROW(m_db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('"
                           + std::string(254, 'd') + "',1,1,1,0)"),
                 db::Error);
}

// --- The SQL forms the programs send

TEST_F(DatabaseTest, TodayLiteralInAssignmentsAndDayArithmetic)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'k')");
    const auto kid = static_cast<int>(m_db.scalar("select keywordid from keywords").asInteger());
    // The quoted word TODAY is turned into today's date by the database when it is stored in a
    // date column.
    m_db.exec("update keywords set lastrankdate='TODAY' where keywordid=" + std::to_string(kid));
    EXPECT_EQ(m_db.scalar("select lastrankdate from keywords").asTimestamp(), db::Timestamp::today());

    // Rankings today and 1, 5, 6, 29, 30 and 365 days back, one per day.
    const int days[] = {0, 1, 5, 6, 29, 30, 364, 365};
    for (int d : days)
        addRanking(kid, 3, 1, 100 + d, d);

    // The look-back window: after the day 30 days back and before today, newest day first.
    const auto lookBack = rowsOf("select ranking from keywordrankings where keywordid="
                                 + std::to_string(kid)
                                 + " and siteid=3 and engineid=1 and datecreated>'today'-30 and "
                                   "datecreated<'today' order by datecreated desc,ranking asc");
    std::vector<std::int64_t> rankings;
    for (const auto& row : lookBack)
        rankings.push_back(row[0].asInteger());
    EXPECT_EQ(rankings, (std::vector<std::int64_t>{101, 105, 106, 129}));

    // The rank history's two windows.
    EXPECT_EQ(m_db.scalar("select count(*) from keywordrankings where datecreated>'TODAY'-6")
                  .asInteger(), 3);
    // Of the eight days, only day 365 is not after the bound, so seven rows are counted.
    EXPECT_EQ(m_db.scalar("select count(*) from KEYWORDRANKINGS kr where kr.datecreated>'TODAY'-365")
                  .asInteger(), 7);
    // The word is matched in any letter case, and only today's row is equal to it.
    EXPECT_EQ(m_db.scalar("select count(*) from keywordrankings where datecreated='Today'")
                  .asInteger(), 1);
}

TEST_F(DatabaseTest, DateWrittenAsMonthDayYearText)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'k')");
    // The id is spliced in as text through asString; the date literal is month/day/year, and a
    // leap day shows it is not read as day/month.
    m_db.exec("insert into keywordrankings (keywordid,siteid,engineid,datecreated,ranking,lastranking)"
              " values (" + m_db.scalar("select keywordid from keywords").asString()
              + ",1,1,'02/29/2024',5,0)");
    const db::Timestamp t = m_db.scalar("select datecreated from keywordrankings").asTimestamp();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 0);
}

TEST_F(DatabaseTest, MarketShareSelectsAsTheViewRunsThem)
{
    // Rows: (domain, keyword, engine, clicks)
    struct Row {
        const char* domain;
        int keyword, engine, clicks;
    } rows[] = {
        {"alpha.com", 1, 1, 100}, {"alpha.com", 1, 2, 10}, {"alpha.com", 2, 1, 50},
        {"beta.com", 1, 1, 70},   {"gamma.com", 2, 3, 5},  {"delta.co.uk", 2, 4, 300},
    };
    // Click totals per domain come to alpha.com 160, beta.com 70, gamma.com 5 and delta.co.uk 300,
    // which is 535 in all.
    for (const auto& r : rows)
        m_db.exec(std::string("insert into marketshare (domainname,keywordid,engineid,clicks,clientid)"
                              " values ('") + r.domain + "'," + std::to_string(r.keyword) + ","
                  + std::to_string(r.engine) + "," + std::to_string(r.clicks) + ",0)");
    m_db.exec("insert into keywords (clientid,keywordid,keyword) values (0,1,'one')");
    m_db.exec("insert into keywords (clientid,keywordid,keyword) values (0,2,'two')");
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Main Site','beta.com')");
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Competitor','gamma.com')");

    db::Query q(m_db.connection());
    q.setSql("select sum(clicks) as totalclicks from MARKETSHARE");
    q.open();
    // The alias is found whatever its case, as the next line shows with mixed case.
    EXPECT_EQ(q.fieldByName("TOTALCLICKS").asInteger(), 535);
    EXPECT_EQ(q.fieldByName("TotalClicks").asInteger(), 535);

    // The first n domains by summed clicks, ordered by position.
    q.setSql("select first 2 sum(clicks) as totalclicks,domainname from MARKETSHARE group by "
             "domainname order by 1 desc");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("domainname").asString(), "delta.co.uk");
    EXPECT_EQ(q.fieldByName("totalclicks").asInteger(), 300);
    q.next();
    EXPECT_EQ(q.fieldByName("domainname").asString(), "alpha.com");
    EXPECT_EQ(q.fieldByName("totalclicks").asInteger(), 160);
    q.next();
    EXPECT_TRUE(q.eof());

    // Summed clicks of the domains that are sites.
    q.setSql("select sum(clicks) as totalclicks,domainname from MARKETSHARE where domainname in "
             "(select site from sites) group by domainname");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("domainname").asString(), "beta.com");
    EXPECT_EQ(q.fieldByName("totalclicks").asInteger(), 70);

    // Per engine of one domain; per keyword joined with keywords; per engine of one keyword.
    q.setSql("select sum(clicks) as engineclicks,engineid from MARKETSHARE where "
             "domainname='alpha.com' group by engineid");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("engineid").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("engineclicks").asInteger(), 150);
    // The join through keywords splits alpha.com's clicks by keyword: keyword 1 ('one') has 100
    // plus 10, so 110, and keyword 2 has 50.
    q.setSql("select k.keywordid,k.keyword,sum(m.clicks) as totalclicks from marketshare m join "
             "keywords k on m.keywordid=k.keywordid where m.domainname='alpha.com' group by "
             "k.keywordid,k.keyword");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("keyword").asString(), "one");
    EXPECT_EQ(q.fieldByName("totalclicks").asInteger(), 110);
    // Keyword 1 on alpha.com has rows on engines 1 and 2, so two groups come back.
    q.setSql("select sum(clicks) as engineclicks,engineid from MARKETSHARE where keywordid=1 and "
             "domainname='alpha.com' group by engineid");
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    // A domain without rows, and an empty table, sum to null, which reads as 0.
    q.setSql("select sum(clicks) as totalclicks from marketshare where domainname='none.com'");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldByName("totalclicks").isNull());
    EXPECT_EQ(q.fieldByName("totalclicks").asInteger(), 0);
}

TEST_F(DatabaseTest, RankHistoryJoinWithFilters)
{
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Main Site','mine.com')");
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Competitor','theirs.com')");
    m_db.exec("insert into keywords (clientid,keyword,searchcount) values (0,'blue widgets',1000)");
    m_db.exec("insert into keywords (clientid,keyword) values (0,'red widgets')");
    const auto mine = static_cast<int>(m_db.scalar("select siteid from sites where site='mine.com'").asInteger());
    const auto theirs = static_cast<int>(m_db.scalar("select siteid from sites where site='theirs.com'").asInteger());
    const auto blue = static_cast<int>(m_db.scalar("select keywordid from keywords where keyword='blue widgets'").asInteger());
    const auto red = static_cast<int>(m_db.scalar("select keywordid from keywords where keyword='red widgets'").asInteger());
    // The first two rows are today and yesterday, so they fall in every window tried below.
    addRanking(blue, mine, 1, 3, 0);
    addRanking(blue, theirs, 2, 1, 1);
    addRanking(red, mine, 3, 9, 10);  // outside the 6-day window
    addRanking(red, mine, 7, 2, 0);   // engine without a keywordengines row: hidden by the join

    // Sites and keywords are paired by client, rankings are matched on both keyword and site, and
    // the engines join drops any ranking whose engine has no engine row.
    const std::string base =
        "select kr.seqid,kr.datecreated,kr.ranking,kr.lastranking,kr.engineid, "
        "k.keyword,k.searchcount,k.keywordid, s.site, s.siteid,s.sitetype,e.shortname as engine "
        "from sites s join keywords k on k.clientid=s.clientid join KEYWORDRANKINGS kr on "
        "(kr.keywordid=k.keywordid and kr.siteid=s.siteid) join keywordengines e on "
        "e.engineid=kr.engineid where s.clientid=0";

    db::Query q(m_db.connection());
    // Of the four rankings, the engine 7 row is dropped by the join, which leaves three inside the
    // year.
    q.setSql(base + " and kr.datecreated>'TODAY'-365");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    // Both keywords match the pattern, but the red one on engine 3 is ten days old, so only the
    // two blue rows remain.
    q.setSql(base + " and k.keyword like '%widg%' and kr.datecreated>'TODAY'-6");
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // Leaving out the competitor removes the blue ranking on theirs.com, so only mine.com on
    // engine 1 is left, and engine 1 is the engine named Google.
    q.setSql(base + " and k.keyword='blue widgets' and s.sitetype <> 'Competitor' "
                    " and kr.datecreated>'TODAY'-6");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("engine").asString(), "Google");
    EXPECT_EQ(q.fieldByName("SITE").asString(), "mine.com");
    EXPECT_EQ(q.fieldByName("searchcount").asInteger(), 1000);
    EXPECT_EQ(q.fieldByName("ranking").asInteger(), 3);
    EXPECT_EQ(q.fieldByName("datecreated").asTimestamp(), db::Timestamp::today());
}

TEST_F(DatabaseTest, GraphQueriesReadTheUnnamedMinimumAsMin)
{
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Main Site','a.com')");
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Feeder','b.com')");
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Competitor','c.com')");
    m_db.exec("insert into keywords (clientid,keyword) values (0,'k')");
    const auto kid = static_cast<int>(m_db.scalar("select keywordid from keywords").asInteger());
    auto site = [&](const char* s) {
        return static_cast<int>(
            m_db.scalar(std::string("select siteid from sites where site='") + s + "'").asInteger());
    };
    // Two days back the main site ranks 8, the feeder 5 and the competitor 1, all on engine 1;
    // today the main site has 6 on engine 1 and 2 on engine 2.
    addRanking(kid, site("a.com"), 1, 8, 2);
    addRanking(kid, site("b.com"), 1, 5, 2);
    addRanking(kid, site("c.com"), 1, 1, 2);
    addRanking(kid, site("a.com"), 1, 6, 0);
    addRanking(kid, site("a.com"), 2, 2, 0);

    db::Query q(m_db.connection());
    // Competitor rows are left out before grouping, so two days back the minimum is 5, not the
    // competitor's 1; today's group holds only the 6.
    q.setSql("select kr.datecreated,min(kr.ranking) from keywords k join KEYWORDRANKINGS kr on "
             "(kr.keywordid=k.keywordid) join sites s on s.siteid=kr.siteid where k.keywordid="
             + std::to_string(kid)
             + " and kr.engineid=:engineid and s.sitetype<>'Competitor' group by kr.datecreated "
               "order by kr.datecreated");
    q.setParam("engineid", 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    // The unnamed min() column is reported as MIN, and the graph code reads it by that name.
    EXPECT_EQ(q.fieldName(1), "MIN");
    EXPECT_EQ(q.fieldByName("MIN").asInteger(), 5);
    EXPECT_EQ(q.fieldByName("min").asInteger(), 5);
    q.next();
    EXPECT_EQ(q.fieldByName("MIN").asInteger(), 6);
    EXPECT_EQ(q.fieldByName("datecreated").asTimestamp(), db::Timestamp::today());

    // The same statement again with another engine.
    q.close();
    q.setParam("ENGINEID", 2);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("MIN").asInteger(), 2);
}

TEST_F(DatabaseTest, IdentifiersAndColumnNamesAreCaseBlind)
{
    m_db.exec("INSERT INTO Keywords (ClientID,KEYWORD) values (0,'Mixed Case')");
    db::Query q(m_db.connection());
    q.setSql("select KeywordId, keyword as TheKeyword from KEYWORDS");
    q.open();
    // Column names come back in upper case, and the alias is treated the same way.
    EXPECT_EQ(q.fieldName(0), "KEYWORDID");
    EXPECT_EQ(q.fieldName(1), "THEKEYWORD");
    EXPECT_EQ(q.fieldIndex("thekeyword"), 1);
    // An unknown name gives -1 instead of raising, unlike fieldByName.
    EXPECT_EQ(q.fieldIndex("nothing"), -1);
    EXPECT_EQ(q.fieldByName("TheKeyWord").asString(), "Mixed Case"); // values keep their case
}

TEST_F(DatabaseTest, ApostrophesWrittenTwiceAndNonAsciiText)
{
    // A doubled apostrophe inside a literal stores one apostrophe, and the same doubling is needed
    // to match it in a where clause.
    m_db.exec("insert into keywords (clientid,keyword) values (0,'joe''s diner')");
    m_db.exec("insert into keywords (clientid,keyword) values (0,'café crème \xe2\x82\xac')");
    EXPECT_EQ(m_db.scalar("select keyword from keywords where keyword='joe''s diner'").asString(),
              "joe's diner");
    EXPECT_EQ(m_db.scalar("select count(*) from keywords where keyword='café crème \xe2\x82\xac'")
                  .asInteger(), 1);
    // When no row matches, scalar returns a null value.
    EXPECT_TRUE(m_db.scalar("select keyword from keywords where keyword='joe'").isNull());
}

TEST_F(DatabaseTest, UpdateToNullAndIsNull)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'a')");
    m_db.exec("insert into keywords (clientid,keyword) values (0,'b')");
    // This keyword belongs to client 1, so it must be untouched by the client 0 update below.
    m_db.exec("insert into keywords (clientid,keyword) values (1,'other client')");
    m_db.exec("update keywords set lastrankdate='TODAY'");
    db::Query q(m_db.connection());
    // Only the two client 0 rows are cleared; the client 1 row keeps today's date, which is why
    // the overall null count is also 2.
    q.setSql("update keywords set lastrankdate=NULL where clientid=0");
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 2);
    EXPECT_EQ(m_db.scalar("select count(keywordid) as thecount from keywords where clientid=0 and "
                          "lastrankdate is null").asInteger(), 2);
    EXPECT_EQ(m_db.scalar("select count(*) from keywords where lastrankdate is null").asInteger(), 2);
}

// --- Named parameters

TEST_F(DatabaseTest, NamedParametersAreBoundByName)
{
    m_db.exec("insert into sites (clientid,sitetype,site) values (0,'Main Site','zero.com')");
    m_db.exec("insert into sites (clientid,sitetype,site) values (1,'Main Site','one.com')");
    // Inactive, so the isactive filter hides it even though its client is 0.
    m_db.exec("insert into sites (clientid,sitetype,site,isactive) values (0,'Other','gone.com','N')");

    db::Query q(m_db.connection());
    q.setSql("select * from sites where isactive='Y' and clientid=:clientid order by site");
    EXPECT_EQ(q.paramNames(), std::vector<std::string>{"clientid"});
    // The parameter is set under a different letter case than the statement uses; names are
    // matched case-blind.
    q.setParam("ClientId", 0);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("site").asString(), "zero.com");
    q.setParam("clientid", 1);
    q.open(); // a reopen runs again with the new value
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("site").asString(), "one.com");

    // A name used twice binds both places; a colon inside a literal or a comment is text.
    q.setSql("select site from sites where clientid=:c and siteid=:C+1 and site<>':c' "
             "/* :notaparam */ -- :nor this\n order by site");
    EXPECT_EQ(q.paramNames(), std::vector<std::string>{"c"});
    q.setParam("c", 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("site").asString(), "one.com");

    // After the statement change, clientid is no longer one of the parameters, so setting it
    // raises.
    EXPECT_THROW(q.setParam("clientid", 0), db::Error);
}

TEST_F(DatabaseTest, ParameterValuesOfEachType)
{
    db::Query insert(m_db.connection());
    insert.setSql("insert into keywords (clientid,keyword,lastrankdate,searchcount) values "
                  "(:clientid,:keyword,:lastrankdate,:searchcount)");
    db::Timestamp day;
    day.year = 2023;
    day.month = 12;
    day.day = 31;
    // The same prepared insert runs twice; the second run changes three of the four values and
    // keeps clientid 0 from the first.
    insert.setParam("clientid", 0);
    insert.setParam("keyword", std::string("o'neil \xc3\xa9t\xc3\xa9"));
    insert.setParam("lastrankdate", day);
    // A double bound to the integer column reads back as 12.
    insert.setParam("searchcount", 12.0);
    insert.execSql();
    insert.setParam("keyword", "second");
    // An empty Value binds SQL null.
    insert.setParam("lastrankdate", db::Value());
    // A text value bound to the integer column is converted, and it reads back as 77.
    insert.setParam("searchcount", "77");
    insert.execSql();

    db::Query q(m_db.connection());
    q.setSql("select keyword, lastrankdate, searchcount from keywords where keyword=:k");
    q.setParam("k", "o'neil \xc3\xa9t\xc3\xa9");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("lastrankdate").asTimestamp(), day);
    EXPECT_EQ(q.fieldByName("searchcount").asInteger(), 12);
    q.setParam("k", "second");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldByName("lastrankdate").isNull());
    EXPECT_EQ(q.fieldByName("searchcount").asInteger(), 77);

    // A new statement keeps the values of parameters of the same name.
    q.setSql("select count(*) from keywords where keyword=:K and clientid=:clientid");
    q.setParam("clientid", 0);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST(SqlParameters, NamesFoundOutsideLiteralsAndComments)
{
    // Each case gives the input SQL, the text with ? in place of each parameter, the distinct
    // names in order of first appearance, and for each ? the index of its name.
    const struct {
        const char* sql;
        const char* text;
        std::vector<std::string> names;
        std::vector<int> placeholders;
    } cases[] = {
        {"select * from sites where clientid=:clientid", "select * from sites where clientid=?",
         {"clientid"}, {0}},
        {"x=:a and y=:B and z=:A", "x=? and y=? and z=?", {"a", "B"}, {0, 1, 0}},
        {"k=':a' and j='it''s :b' and :c", "k=':a' and j='it''s :b' and ?", {"c"}, {0}},
        {"\"odd:name\" = :p1_$x", "\"odd:name\" = ?", {"p1_$x"}, {0}},
        {"a -- :x\n/* :y */ :z", "a -- :x\n/* :y */ ?", {"z"}, {0}},
        {"from rdb$database where t=': ' and u=:9 and v=: w", "from rdb$database where t=': ' and u=:9 and v=: w", {}, {}},
        {"k='unterminated :a", "k='unterminated :a", {}, {}},
    };
    for (const auto& c : cases) {
        const db::ParsedSql p = db::parseSqlParameters(c.sql);
        EXPECT_EQ(p.text, c.text) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
        EXPECT_EQ(p.placeholders, c.placeholders) << c.sql;
    }
}

// --- Values as read back

TEST_F(DatabaseTest, ColumnTypesMapToValues)
{
    m_db.exec("create table typed (i integer, s smallint, n numeric(9,2), w numeric(15,2), "
              "d double precision, c char(3), v varchar(5), t date)");
    // The date column is given a time of day, and reading it back shows that time is kept.
    m_db.exec("insert into typed values (-7, 3, 12.34, 1234567.89, 0.5, 'ab', 'xy ', "
              "'01/02/2024 13:14:15')");
    db::Query q(m_db.connection());
    q.setSql("select t.*, 7/2 as half from typed t");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("i").type(), db::Value::Type::Integer);
    EXPECT_EQ(q.fieldByName("i").asInteger(), -7);
    EXPECT_EQ(q.fieldByName("s").asInteger(), 3);
    // A numeric with a scale reads as Double, at both the small and the wide precision.
    EXPECT_EQ(q.fieldByName("n").type(), db::Value::Type::Double);
    EXPECT_DOUBLE_EQ(q.fieldByName("n").asDouble(), 12.34);
    EXPECT_DOUBLE_EQ(q.fieldByName("w").asDouble(), 1234567.89);
    EXPECT_DOUBLE_EQ(q.fieldByName("d").asDouble(), 0.5);
    EXPECT_EQ(q.fieldByName("c").asString(), "ab");  // CHAR padding dropped
    EXPECT_EQ(q.fieldByName("v").asString(), "xy "); // VARCHAR kept as stored
    const db::Timestamp t = q.fieldByName("t").asTimestamp();
    // Timestamps turn into text as year-month-day hours:minutes:seconds.
    EXPECT_EQ(q.fieldByName("t").asString(), "2024-01-02 13:14:15");
    EXPECT_EQ(t.hour, 13);
    EXPECT_DOUBLE_EQ(q.fieldByName("half").asDouble(), 3.5); // dialect 1 divides exactly
}

TEST(DatabaseValue, ConversionsAndDates)
{
    // A default Value is null, and null reads as 0, as an empty string and as the default
    // Timestamp.
    EXPECT_EQ(db::Value().asInteger(), 0);
    EXPECT_EQ(db::Value().asString(), "");
    EXPECT_EQ(db::Value().asTimestamp(), db::Timestamp{});
    EXPECT_EQ(db::Value("42").asInteger(), 42);
    // Surrounding spaces are accepted, but trailing junk makes the whole text read as 0, not as
    // the leading 4.
    EXPECT_EQ(db::Value(" 7 ").asInteger(), 7);
    EXPECT_EQ(db::Value("4x").asInteger(), 0);
    EXPECT_EQ(db::Value("").asDouble(), 0.0);
    EXPECT_EQ(db::Value(2.5).asString(), "2.5");
    EXPECT_EQ(db::Value(std::int64_t{-12}).asString(), "-12");
    // Year-month-day and month/day/year text read as the same day.
    EXPECT_EQ(db::Value("2024-02-29").asTimestamp().daysSinceEpoch(),
              db::Value("02/29/2024").asTimestamp().daysSinceEpoch());
    // A day that does not exist raises instead of rolling over into March.
    EXPECT_THROW(db::Value("02/30/2024").asTimestamp(), db::Error);
    EXPECT_THROW(db::Value(db::Timestamp::today()).asInteger(), db::Error);

    const struct {
        int y, m, d;
        long days;
    } dates[] = {{1970, 1, 1, 0}, {2000, 3, 1, 11017}, {1969, 12, 31, -1}, {2024, 2, 29, 19782}};
    for (const auto& c : dates) {
        db::Timestamp t;
        t.year = c.y;
        t.month = c.m;
        t.day = c.d;
        EXPECT_EQ(t.daysSinceEpoch(), c.days) << c.y << "-" << c.m << "-" << c.d;
        // The count converts back to the same date, negative ones included.
        EXPECT_EQ(db::Timestamp::fromDaysSinceEpoch(c.days), t);
    }
}

// --- Walking results and the query's life

TEST_F(DatabaseTest, WalkingAResultFetchedWhole)
{
    // Keywords k0 to k4, read back in descending order so the walk must give k4 first.
    for (int i = 0; i < 5; ++i)
        m_db.exec("insert into keywords (clientid,keyword) values (0,'k" + std::to_string(i) + "')");
    db::Query q(m_db.connection());
    q.setSql("select keyword from keywords order by keyword desc");
    q.open();
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 5);
    std::vector<std::string> seen;
    for (q.first(); !q.eof(); q.next())
        seen.push_back(q.fieldByName("keyword").asString());
    EXPECT_EQ(seen, (std::vector<std::string>{"k4", "k3", "k2", "k1", "k0"}));
    // Calling next at the end keeps eof, and reading a field there raises.
    q.next(); // past the end stays at the end
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.fieldByName("keyword"), db::Error);
    // The whole result was fetched, so going back to the first row works after reaching the end.
    q.first();
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(q.fieldByName("keyword").asString(), "k4");

    q.setSql("select keyword from keywords where keyword='none'");
    // A query with no rows still counts as open; it is empty and already at eof.
    q.open();
    EXPECT_TRUE(q.active());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    q.close();
    EXPECT_FALSE(q.active());

    // A select run through execSql leaves nothing open and can run again.
    q.setSql("select * from keywords");
    q.execSql();
    q.execSql();
    q.open();
    EXPECT_EQ(q.recordCount(), 5);
}

TEST_F(DatabaseTest, ChangesAreSeenByAnotherConnectionAtOnce)
{
    // A second connection to the same file, with its own login, separate from the fixture's.
    db::Connection other;
    other.setPath(m_db.path());
    other.setUsername("sysdba");
    other.setPassword("quietpond");
    other.connect();

    db::Query reader(other);
    reader.setSql("select count(*) as n from keywords where lastrankdate is null");
    reader.open();
    EXPECT_EQ(reader.fieldByName("n").asInteger(), 0);

    m_db.exec("insert into keywords (clientid,keyword) values (0,'new')");
    // Reopening sees the fixture's insert, so that insert was already committed when exec
    // returned.
    reader.open();
    EXPECT_EQ(reader.fieldByName("n").asInteger(), 1);

    db::Query writer(other);
    writer.setSql("update keywords set lastrankdate='TODAY' where keyword='new'");
    // The update from the other connection is likewise visible to the fixture right away.
    writer.execSql();
    EXPECT_EQ(m_db.scalar("select count(*) from keywords where lastrankdate is null").asInteger(), 0);
}

TEST_F(DatabaseTest, StatementMeetingAConcurrentChangeRunsAgainAfterIt)
{
    m_db.exec("insert into keywords (clientid,keyword) values (0,'k')");

    // Another connection changes the row in a transaction that commits 300 ms later.
    const std::string dpb = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
    db::fb::Attachment other = db::fb::Attachment::attach(m_db.path(), dpb);
    db::fb::Transaction transaction(other);
    db::fb::Status status;
    // The update runs inside a transaction that is not yet committed, so the row stays locked
    // against other writers until the thread commits.
    isc_dsql_execute_immediate(status.get(), other.handle(), transaction.handle(), 0,
                               "update keywords set searchcount=5", db::fb::Dialect, nullptr);
    ASSERT_FALSE(status.failed());
    // The lambda holds the transaction by reference; joining before the transaction goes out of
    // scope keeps it alive until the commit is done.
    std::thread committer([&transaction] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        transaction.commit();
    });

    db::Query q(m_db.connection());
    // Touches the locked row; the statement must not fail on the conflict but run again after the
    // commit, so it still changes one row.
    q.setSql("update keywords set lastrankdate='TODAY' where clientid=0");
    EXPECT_NO_THROW(q.execSql());
    committer.join();
    EXPECT_EQ(q.rowsAffected(), 1);
    // Both changes stand.
    EXPECT_EQ(m_db.scalar("select searchcount from keywords").asInteger(), 5);
    EXPECT_EQ(m_db.scalar("select lastrankdate from keywords").asTimestamp(), db::Timestamp::today());
}

// --- Bad input

TEST(DatabaseConnection, MissingFileGivesAClearError)
{
    // The temporary database is used only for its directory; the file is looked for in a folder
    // that does not exist.
    TempDatabase db; // sets up the temporary environment
    db::Connection c;
    const std::string path = db.dir() + "/no-such-folder/none.gdb";
    c.setPath(path);
    c.setUsername("sysdba");
    try {
        c.connect();
        FAIL() << "connected to a missing file";
    } catch (const db::Error& e) {
        // The error text must name the path, and it must carry an SQL state and a nonzero code.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_FALSE(e.sqlState().empty());
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_FALSE(c.connected());

    db::Connection empty;
    // A connection with no path set refuses to connect.
    EXPECT_THROW(empty.connect(), db::Error);
}

TEST_F(DatabaseTest, RefusedStatementRaisesAndTheConnectionGoesOn)
{
    db::Query q(m_db.connection());
    q.setSql("select * from nosuchtable");
    try {
        q.open();
        FAIL() << "opened a missing table";
    } catch (const db::Error& e) {
        // A missing table gives this SQL state, and the message names the table in upper case.
        EXPECT_EQ(e.sqlState(), "42S02");
        EXPECT_NE(std::string(e.what()).find("NOSUCHTABLE"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(q.active());

    m_db.exec("insert into keywords (clientid,keywordid,keyword) values (0,5,'five')");
    // keywordid 5 is already taken, so the insert breaks the key and gives this SQL state.
    q.setSql("insert into keywords (clientid,keywordid,keyword) values (0,5,'again')");
    try {
        q.execSql();
        FAIL() << "a duplicate key was accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), "23000");
    }
    q.setSql("selec nothing");
    EXPECT_THROW(q.execSql(), db::Error);

    // Nothing of the failed statements stays; the connection and the query work on.
    EXPECT_EQ(m_db.scalar("select count(*) from keywords").asInteger(), 1);
    q.setSql("select keyword from keywords");
    q.open();
    EXPECT_EQ(q.fieldByName("keyword").asString(), "five");
}

TEST_F(DatabaseTest, MisuseOfTheQueryRaises)
{
    db::Query q(m_db.connection());
    // open raises when no statement is set, and field raises before anything is open.
    EXPECT_THROW(q.open(), db::Error);  // no statement
    EXPECT_THROW(q.field(0), db::Error); // not open
    q.setSql("select clientid from clients");
    q.open();
    EXPECT_THROW(q.fieldByName("nosuchfield"), db::Error);
    // Only column 0 exists in this result.
    EXPECT_THROW(q.field(1), db::Error);
    q.setSql("update clients set daysbetweenranking=1");
    // open accepts only statements that return rows.
    EXPECT_THROW(q.open(), db::Error); // not a select
    q.setSql("select * from clients where clientid=?");
    // Only named parameters are supported; a bare ? is refused.
    EXPECT_THROW(q.open(), db::Error); // unnamed placeholders are not offered
}

TEST_F(DatabaseTest, DisconnectClosesQueriesAndReconnectWorks)
{
    db::Query q(m_db.connection());
    q.setSql("select * from clients");
    q.open();
    // Prepared as well as open, so the disconnect must undo both states.
    q.prepare();
    m_db.connection().disconnect();
    EXPECT_FALSE(m_db.connection().connected());
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(q.prepared());
    // While disconnected, open raises instead of reconnecting.
    EXPECT_THROW(q.open(), db::Error);
    m_db.connection().connect();
    // A second connect on a live connection does nothing and raises no error.
    m_db.connection().connect(); // already up: stays as it is
    // The same query works again after reconnecting, even though its earlier statement was
    // dropped.
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST(DatabaseConnection, QueryOutlivingItsConnectionRaises)
{
    TempDatabase db;
    auto c = std::make_unique<db::Connection>();
    c->setPath(db.path());
    c->setUsername("SYSDBA");
    c->connect();
    db::Query q(*c);
    q.setSql("select * from clients");
    q.open();
    // Destroying the connection leaves the query without it; the query reports itself closed and
    // refuses to open instead of using the freed connection.
    c.reset();
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.open(), db::Error);
}

} // namespace
