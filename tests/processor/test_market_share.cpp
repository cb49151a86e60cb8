/*
 * Tests for the market-share step: how domains from engine result lists are grouped into estimated
 * click totals, how those totals are ordered, the insert statement text, and the rows that
 * InsertMarketShare writes through the data module into the test's own database. The fixture reads
 * the written rows back per keyword and engine, and the last test covers how the domain column's
 * width is taken from the table.
 */
#include "processor/MarketShare.h"
#include "processor/TdmMain.h"
#include "shared/Estimates.h"

#include "DataModuleTest.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

// Adds a read-back of the marketshare table to the data-module fixture; every case here writes
// with client 0, so each row is also checked for that.
class MarketShareTest : public test::DataModuleTest {
protected:
    // domainname -> clicks of the keyword's rows on the engine (each domain at most once).
    std::map<std::string, int> rows(int keyword, int engine)
    {
        db::Query q(db.connection());
        q.setSql("select domainname,clicks,clientid from marketshare where keywordid=" + std::to_string(keyword)
                 + " and engineid=" + std::to_string(engine));
        q.open();
        std::map<std::string, int> out;
        for (q.first(); !q.eof(); q.next()) {
            EXPECT_EQ(q.fieldByName("clientid").asInteger(), 0);
            // emplace reports false for a domain already in the map, which is how a second row for
            // one domain is caught.
            const auto [it, added] = out.emplace(q.fieldByName("domainname").asString(),
                                                 static_cast<int>(q.fieldByName("clicks").asInteger()));
            EXPECT_TRUE(added) << "two rows for " << it->first;
        }
        return out;
    }
};

} // namespace

TEST(MarketShareTotals, CompareObjectsDesc)
{
    EXPECT_LT(CompareObjectsDesc({"a", 9}, {"b", 3}), 0);
    EXPECT_GT(CompareObjectsDesc({"a", 3}, {"b", 9}), 0);
    EXPECT_EQ(CompareObjectsDesc({"a", 3}, {"b", 3}), 0);
    // The extreme values check that the sign stays right at both ends of the int range, where the
    // difference of the two counts would not fit in 32 bits.
    EXPECT_LT(CompareObjectsDesc({"a", 2147483647}, {"b", -2147483647 - 1}), 0);
}

TEST(MarketShareTotals, GroupsCaseBlindUnderTheFirstFormAndTruncatesEachItem)
{
    const DomainList list = {
        {"Example.COM", 1}, {"other.org", 3}, {"example.com", 2}, {"", 4}, {"EXAMPLE.com", 40}, {"", 9},
    };
    // Engine 1 with 1000 searches: Example.COM is at positions 1, 2 and 40, other.org at 3, and
    // the empty domain at 4 and 9; totals come out in descending order.
    const auto totals = DomainTotals(1, 1000, list);
    ASSERT_EQ(totals.size(), 3u);
    // 139 + 118 + 0, not one truncation of the summed products (258).
    EXPECT_EQ(totals[0].domain, "Example.COM");
    EXPECT_EQ(totals[0].clicks, 257);
    EXPECT_EQ(totals[1].domain, "other.org");
    EXPECT_EQ(totals[1].clicks, 105);
    EXPECT_EQ(totals[2].domain, "");
    EXPECT_EQ(totals[2].clicks, EstimatedClicks(1000, 4, 1) + EstimatedClicks(1000, 9, 1));

    // Only A-Z fold: other bytes keep domains apart.
    const auto accented = DomainTotals(1, 1000, {{"\xC3\x89x.com", 1}, {"\xC3\xA9x.com", 2}});
    EXPECT_EQ(accented.size(), 2u);

    // Equal totals keep the order their domains first appeared in.
    const auto ties = DomainTotals(1, 1000, {{"b.com", 31}, {"a.com", 32}, {"c.com", 7}});
    ASSERT_EQ(ties.size(), 3u);
    EXPECT_EQ(ties[0].domain, "c.com");
    EXPECT_EQ(ties[1].domain, "b.com");
    EXPECT_EQ(ties[2].domain, "a.com");

    // Both calls throw out_of_range: position 101 is out of range, and so is engine 5, since the
    // engines are 1 to 4.
    EXPECT_THROW(DomainTotals(1, 1000, {{"a.com", 101}}), std::out_of_range);
    EXPECT_THROW(DomainTotals(5, 1000, {{"a.com", 1}}), std::out_of_range);
    EXPECT_TRUE(DomainTotals(1, 1000, {}).empty());
}

TEST(MarketShareTotals, StatementText)
{
    EXPECT_EQ(MarketShareInsertSql("example.com", 12, 1, 257, 0),
              "insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values "
              "('example.com',12,1,257,0)");
    // Each apostrophe in the domain is doubled inside the quoted SQL literal.
    EXPECT_EQ(MarketShareInsertSql("o'neil's.co.uk", 3, 2, 5, 7),
              "insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values "
              "('o''neil''s.co.uk',3,2,5,7)");
}

TEST_F(MarketShareTest, RowsPerDomain)
{
    struct Case {
        const char* name;
        int engine;
        std::int32_t searchcount;
        DomainList list;
        std::map<std::string, int> rows;
    } cases[] = {
        {"one item at position 1", 1, 100, {{"example.com", 1}, {"b.com", 2}}, {{"example.com", 13}, {"b.com", 11}}},
        {"two items of one domain", 1, 1000, {{"example.com", 1}, {"example.com", 2}}, {{"example.com", 257}}},
        {"letter case", 1, 1000, {{"Example.COM", 2}, {"example.com", 5}},
         {{"Example.COM", 118 + EstimatedClicks(1000, 5, 1)}}},
        {"only positions beyond 30", 1, 1000, {{"deep.com", 31}, {"deep.com", 45}, {"deeper.com", 99}}, {}},
        {"no search count", 1, 0, {{"example.com", 1}}, {}},
        {"empty list", 2, 1000, {}, {}},
        {"apostrophe", 3, 500, {{"o'neil.com", 3}, {"it's.o'k.co.uk", 1}}, {{"o'neil.com", 7}, {"it's.o'k.co.uk", 10}}},
        {"empty domain", 4, 1000, {{"", 2}, {"", 3}}, {{"", 8 + 7}}},
        {"one click is enough", 4, 100, {{"a.com", 1}, {"b.com", 2}}, {{"a.com", 1}}},
    };
    // Each case gets its own keyword id, so its rows never mix with an earlier case's.
    int keyword = 0;
    for (const auto& c : cases) {
        ++keyword;
        InsertMarketShare(dm(), c.engine, c.searchcount, keyword, c.list, 0, MarketShareDomainWidth);
        EXPECT_EQ(rows(keyword, c.engine), c.rows) << c.name;
    }
    // The cases write 2+1+1+0+0+0+2+1+1 = 8 rows; a zero total, from zero searches or from deep
    // positions such as b.com at 100 searches, writes no row.
    EXPECT_EQ(db.scalar("select count(*) from marketshare").asInteger(), 8);
}

// Domain i totals 700*(i+1), so the 100 largest are d50 to d149, and d0 to d49 get no row.
TEST_F(MarketShareTest, OnlyTheHundredLargestTotals)
{
    // Domain i stands i+1 times at position 31: with a million searches each item is 700 clicks.
    DomainList list;
    for (int i = 0; i < 150; ++i)
        for (int n = 0; n <= i; ++n)
            list.push_back({"d" + std::to_string(i) + ".com", 31});
    ASSERT_EQ(EstimatedClicks(1000000, 31, 1), 700);

    InsertMarketShare(dm(), 1, 1000000, 20, list, 0, MarketShareDomainWidth);
    const auto written = rows(20, 1);
    ASSERT_EQ(written.size(), 100u);
    for (int i = 50; i < 150; ++i) {
        const auto it = written.find("d" + std::to_string(i) + ".com");
        ASSERT_NE(it, written.end()) << i;
        EXPECT_EQ(it->second, 700 * (i + 1));
    }
}

TEST_F(MarketShareTest, RefusedInsertIsPassedOver)
{
    // The database refuses that row alone.
    db.exec("alter table marketshare add constraint ck_test_refused check (domainname <> 'refused.com')");
    InsertMarketShare(dm(), 1, 1000, 30, {{"refused.com", 1}, {"fine.com", 2}, {"also.com", 3}}, 0,
                      MarketShareDomainWidth);
    EXPECT_EQ(rows(30, 1), (std::map<std::string, int>{{"fine.com", 118}, {"also.com", 105}}));
}

// The Windows-1252 byte E9 is read as é, so both forms of café.com merge into one UTF-8 row. The
// cut counts characters, not bytes: the wide domain keeps MarketShareDomainWidth two-byte
// characters, including its leading é.
TEST_F(MarketShareTest, DomainsAreStoredAsUtf8AndCutToTheColumn)
{
    const std::string e = "\xC3\xA9"; // é in UTF-8
    const std::string long120 = std::string(116, 'l') + ".com";
    std::string wide; // 300 characters of two bytes each
    for (int i = 0; i < 300; ++i)
        wide += e;
    const DomainList list = {
        {"caf\xE9.com", 1},        // a page in Windows-1252
        {"caf" + e + ".com", 2},   // the same domain from a UTF-8 page: one row for both
        {long120, 3},
        {std::string(300, 'x'), 4},
        {"\xE9" + wide, 5},
    };
    // The test database's own column must have the default width, so the insert below is cut at
    // the same place the expected rows are.
    ASSERT_EQ(ReadDomainWidth(dm()), MarketShareDomainWidth);
    InsertMarketShare(dm(), 1, 1000, 40, list, 0, ReadDomainWidth(dm()));

    std::string wideCut = e;
    for (std::size_t i = 1; i < MarketShareDomainWidth; ++i)
        wideCut += e;
    const auto clicks = [](int position) { return EstimatedClicks(1000, position, 1); };
    EXPECT_EQ(rows(40, 1), (std::map<std::string, int>{{"caf" + e + ".com", clicks(1) + clicks(2)},
                                                        {long120, clicks(3)},
                                                        {std::string(MarketShareDomainWidth, 'x'), clicks(4)},
                                                        {wideCut, clicks(5)}}));
}

TEST_F(MarketShareTest, TheDomainWidthIsTheColumnsOwnAndOneHundredWhenUnknown)
{
    struct Case {
        const char* column; // the domain column of a new marketshare table
        std::size_t width;
    };
    const Case cases[] = {
        {"domainname varchar(253)", 253},
        {"domainname varchar(100)", 100},
        {"domainname varchar(40) character set none", 40},
        {"domain varchar(253)", FallbackDomainWidth}, // no such column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The table is dropped and made anew with the case's column, while dm() stays connected;
        // each ReadDomainWidth call must therefore read the width afresh from the current table.
        db.exec("drop table marketshare");
        db.exec(std::string("create table marketshare (") + c.column
                + ",keywordid integer,engineid integer,clicks integer,clientid integer)");
        EXPECT_EQ(ReadDomainWidth(dm()), c.width);
    }
}
