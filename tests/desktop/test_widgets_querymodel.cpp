// QueryModel: a database result copied into a table model, on the real embedded engine.

#include "WidgetTestApp.h"
#include "widgets/DataGrid.h"
#include "widgets/QueryModel.h"

#include "support/TempDatabase.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace quorist;
using namespace quorist::widgets;

namespace {

using quorist::test::app;

// Tests QueryModel on a temporary database seeded with one site, two keywords and two rankings.
// rankSql joins sites, keywords, rankings and engines for client 0 and orders by seqid, so row 0
// is "shoes" (ranking 1) and row 1 is "boots" (ranking 7), with 12 selected columns. The first
// test checks that load copies every row, so values survive the query's end and a disconnect,
// along with field types, display formats and a calculated field placed before the query columns.
// The second shows the model in a DataGrid and then reloads it from a closed query to empty both.
const char* const rankSql =
    "select kr.seqid,kr.datecreated,kr.ranking,kr.lastranking,kr.engineid, k.keyword,k.searchcount,"
    "k.keywordid, s.site, s.siteid,s.sitetype,e.shortname as engine from sites s join keywords k on "
    "k.clientid=s.clientid join KEYWORDRANKINGS kr on (kr.keywordid=k.keywordid and kr.siteid=s.siteid) "
    "join keywordengines e on e.engineid=kr.engineid where s.clientid=0 order by kr.seqid";

class QueryModelTest : public ::testing::Test {
protected:
    QueryModelTest()
    {
        app();
        db.exec("insert into sites (siteid,clientid,site,sitetype) values (1,0,'a.com','Main Site')");
        db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (10,0,'shoes',100)");
        // searchcount is inserted as null here; the test expects it to read back as 0.
        db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (11,0,'boots',null)");
        db.exec("insert into keywordrankings (seqid,keywordid,siteid,engineid,datecreated,ranking,lastranking) "
                "values (1,10,1,1,'2024-03-05',1,null)");
        db.exec("insert into keywordrankings (seqid,keywordid,siteid,engineid,datecreated,ranking,lastranking) "
                "values (2,11,1,2,'2024-03-06',7,3)");
    }
    test::TempDatabase db;
};

TEST_F(QueryModelTest, CopiesEveryRowWithTypedFieldsAndCalculatedOnes)
{
    QueryModel model;
    // The calculated field is worked out for each row from that row's values and becomes field 0,
    // ahead of the query's columns.
    model.setCalculatedFields({{"Traffic", FieldType::Integer, [&](const QueryRow& row) {
                                    // any value of the row, by name without regard to case
                                    return QVariant::fromValue<qlonglong>(row.field("searchcount").asInteger() * 2
                                                                          + row.field("RANKING").asInteger());
                                }}});
    // With this format the date 2024-03-06 displays as "03/06/24".
    model.setFieldFormat("datecreated", "mm/dd/yy");
    {
        db::Query query(db.connection());
        query.setSql(rankSql);
        query.open();
        model.load(query);
    } // the query is gone: the model keeps its copy
    // Disconnecting after load shows that reading the model no longer needs the database.
    db.connection().disconnect();

    ASSERT_EQ(model.recordCount(), 2);
    // The 12 selected columns plus the calculated Traffic field make 13.
    EXPECT_EQ(model.fieldCount(), 13);
    EXPECT_EQ(model.fieldName(0), "Traffic");
    const int ranking = model.fieldIndex("ranking"), keyword = model.fieldIndex("Keyword"),
              date = model.fieldIndex("DATECREATED"), last = model.fieldIndex("lastranking"),
              searches = model.fieldIndex("searchcount"), engine = model.fieldIndex("engine");
    ASSERT_GE(ranking, 0);
    ASSERT_GE(keyword, 0);
    ASSERT_GE(engine, 0);
    EXPECT_EQ(model.fieldType(ranking), FieldType::Integer);
    EXPECT_EQ(model.fieldType(keyword), FieldType::Text);
    EXPECT_EQ(model.fieldType(date), FieldType::Date);
    EXPECT_EQ(model.value(0, ranking).toInt(), 1);
    EXPECT_EQ(model.value(1, keyword).toString(), "boots");
    EXPECT_EQ(model.value(1, engine).toString(), "FAST");
    EXPECT_EQ(model.value(0, date).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(model.displayText(1, date), "03/06/24");
    EXPECT_TRUE(model.isNull(0, last));
    EXPECT_EQ(model.value(1, searches).toInt(), 0); // the schema stores 0 for a missing count
    EXPECT_EQ(model.value(0, 0).toInt(), 201); // 100 * 2 + 1
    // For "boots": searchcount 0 * 2 + ranking 7 = 7.
    EXPECT_EQ(model.value(1, 0).toInt(), 7);
    EXPECT_EQ(model.data(model.index(1, keyword)).toString(), "boots");
}

TEST_F(QueryModelTest, AGridShowsTheModelAndAnInactiveQueryEmptiesIt)
{
    QueryModel model;
    db::Query query(db.connection());
    query.setSql(rankSql);
    query.open();
    model.load(query);

    DataGrid grid;
    grid.setSource(&model);
    GridDefinition d;
    // The grid refers to fields by uppercase names and uses the lowercased name as each column
    // caption.
    for (const char* f : {"RANKING", "KEYWORD", "ENGINE"}) {
        GridColumnDef c;
        c.fieldName = f;
        c.caption = QString(f).toLower();
        d.columns.push_back(c);
    }
    grid.setDefinition(d);
    // Grid column 1 is the keyword, so sorting puts "boots" before "shoes"; copyText gives the
    // caption line followed by one tab-separated line per row.
    grid.sortBy(1);
    EXPECT_EQ(grid.copyText(false), "ranking\tkeyword\tengine\n7\tboots\tFAST\n1\tshoes\tGoogle\n");

    query.close();
    // Loading a closed query clears both rows and fields, and the attached grid follows, showing
    // no rows and empty cell text.
    model.load(query);
    EXPECT_EQ(model.recordCount(), 0);
    EXPECT_EQ(model.fieldCount(), 0);
    EXPECT_EQ(grid.shownRowCount(), 0);
    EXPECT_EQ(grid.cellText(0, 0), "");
}

} // namespace
