// Loading the rank history in one pass: the query hands each fetched row over without keeping
// it (columns known before the first row), and the grid's model built that way holds what a
// model copied from a whole result holds.

#include "DesktopTestSupport.h"

#include "desktop/RankHistoryPage.h"
#include "widgets/QueryModel.h"

#include <QDateTime>

using namespace quorist;
using namespace quorist::test;

namespace {

// Each test starts from the same seed: client 0 gets two sites, one of them with a NULL sitetype,
// and three keywords whose searchcount is 1000 times their loop index (0, 1000 and 2000). Ranking
// rows are then derived from these.
class RankHistoryLoadingTest : public DesktopTest {
protected:
    void SetUp() override
    {
        db.exec("insert into sites(clientid,site,sitetype) values (0,'own.com','Main Site')");
        db.exec("insert into sites(clientid,site,sitetype) values (0,'rival.com',NULL)");
        for (int k = 0; k < 3; ++k)
            db.exec("insert into keywords(clientid,keyword,searchcount) values (0,'keyword " + std::to_string(k) +
                    "'," + std::to_string(1000 * k) + ")");
        // The cross join writes one ranking for each keyword, site and engine. With three
        // keywords, two sites and the four engines the tests count on, that makes 24 rows. The
        // ranking is keywordid+engineid, lastranking is left NULL, and datecreated is engineid
        // days before today.
        db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking,lastranking,datecreated) "
                "select k.keywordid, s.siteid, e.engineid, k.keywordid+e.engineid, NULL, cast('today' as date)-e.engineid "
                "from keywords k cross join sites s cross join keywordengines e");
    }

    // Both models get the same calculated Traffic column and DATECREATED format. A comparison of
    // their display texts therefore also covers computed and formatted cells. The model is
    // returned so that load or openAndLoad can be chained straight onto it.
    static widgets::QueryModel& withTraffic(widgets::QueryModel& model)
    {
        model.setCalculatedFields({{QStringLiteral("Traffic"), widgets::FieldType::Integer,
                                    [](const widgets::QueryRow& row) {
                                        return QVariant::fromValue<qlonglong>(desktop::RankHistoryPage::RankHistoryTraffic(
                                            row.field("searchcount").asInteger(), row.field("ranking").asInteger(),
                                            row.field("engineid").asInteger()));
                                    }}});
        model.setFieldFormat(QStringLiteral("DATECREATED"), QStringLiteral("mm/dd/yy"));
        return model;
    }
    // The later steps append " order by kr.seqid" or " and 1=0" to this text, so both suffixes
    // must give valid SQL.
    static std::string statement() { return desktop::RankHistoryPage::RankHistorySql("", false, false, true); }
};

TEST_F(RankHistoryLoadingTest, TheQueryHandsOverEachRowWithItsColumnsKnownAndKeepsNone)
{
    db::Query q(db.connection());
    q.setSql(statement() + " order by kr.seqid");
    int rows = 0;
    std::vector<db::Value::Type> types;
    // openEach calls the lambda once per fetched row. Column count, index and types are read
    // inside the first call, which proves they are known before any row has been handed over.
    q.openEach([&](const std::vector<db::Value>& row) {
        if (rows++ == 0) {
            EXPECT_EQ(q.fieldCount(), 12);
            EXPECT_EQ(q.fieldIndex("engine"), 11);
            for (int i = 0; i < q.fieldCount(); ++i)
                types.push_back(q.fieldType(i));
        }
        EXPECT_EQ(row.size(), 12u);
        EXPECT_TRUE(row[3].isNull()); // lastranking
    });
    // 3 keywords × 2 sites × 4 engines = 24 calls.
    EXPECT_EQ(rows, 3 * 2 * 4);
    using T = db::Value::Type;
    EXPECT_EQ(types, (std::vector<T>{T::Integer, T::Timestamp, T::Integer, T::Integer, T::Integer, T::Text, T::Integer,
                                     T::Integer, T::Text, T::Integer, T::Text, T::Text}));
    // After the pass the query is still active, yet it holds no records and is at eof: openEach
    // kept none of the rows it handed over.
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof());

    // An empty result still tells its columns; a failing statement raises.
    q.setSql(statement() + " and 1=0");
    // " and 1=0" leaves the result empty, so the callback must never run, but the column count and
    // types must still be reported.
    q.openEach([&](const std::vector<db::Value>&) { ADD_FAILURE() << "no row expected"; });
    EXPECT_EQ(q.fieldCount(), 12);
    EXPECT_EQ(q.fieldType(1), db::Value::Type::Timestamp);
    q.setSql("select nothing from nowhere");
    // A statement the server rejects throws db::Error out of openEach and leaves the query
    // inactive.
    EXPECT_THROW(q.openEach([](const std::vector<db::Value>&) {}), db::Error);
    EXPECT_FALSE(q.active());
}

TEST_F(RankHistoryLoadingTest, OnePassLoadHoldsWhatACopiedResultHolds)
{
    // Two queries on the same connection run the same statement. whole is opened first and copied
    // with load, while openAndLoad opens streamed itself and fills the model row by row.
    db::Query whole(db.connection()), streamed(db.connection());
    whole.setSql(statement() + " order by kr.seqid");
    streamed.setSql(statement() + " order by kr.seqid");
    whole.open();
    widgets::QueryModel copied, loaded;
    withTraffic(copied).load(whole);
    withTraffic(loaded).openAndLoad(streamed);

    ASSERT_EQ(loaded.fieldCount(), copied.fieldCount());
    ASSERT_EQ(loaded.recordCount(), 24);
    ASSERT_EQ(loaded.recordCount(), copied.recordCount());
    for (int f = 0; f < loaded.fieldCount(); ++f) {
        EXPECT_EQ(loaded.fieldName(f), copied.fieldName(f));
        for (int r = 0; r < loaded.recordCount(); ++r)
            EXPECT_EQ(loaded.displayText(r, f), copied.displayText(r, f)) << loaded.fieldName(f).toStdString() << r;
    }
    // The model types DATECREATED as DateTime, even though the query reported the column as
    // Timestamp.
    EXPECT_EQ(loaded.fieldType(loaded.fieldIndex("DATECREATED")), widgets::FieldType::DateTime);
    EXPECT_EQ(loaded.value(0, loaded.fieldIndex("DATECREATED")).toDateTime().date(), QDate::currentDate().addDays(-1));
    EXPECT_TRUE(loaded.isNull(0, loaded.fieldIndex("lastranking")));
    int nullTypes = 0;
    for (int r = 0; r < loaded.recordCount(); ++r)
        nullTypes += loaded.isNull(r, loaded.fieldIndex("SITETYPE")) ? 1 : 0;
    // rival.com was inserted with a NULL sitetype, and it has one row per keyword and engine: 3 ×
    // 4 = 12.
    EXPECT_EQ(nullTypes, 12); // rival.com's rows

    // A statement that fails leaves the model empty.
    streamed.setSql("select nothing from nowhere");
    // The model had just loaded 24 rows; a failed openAndLoad both throws and clears its rows and
    // columns.
    EXPECT_THROW(loaded.openAndLoad(streamed), db::Error);
    EXPECT_EQ(loaded.recordCount(), 0);
    EXPECT_EQ(loaded.fieldCount(), 0);
}

} // namespace
