// MemData: the in-memory table's dataset walk, RecId, value rules and model signals.

#include "WidgetTestApp.h"
#include "widgets/MemData.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quorist::widgets;

namespace {

using quorist::test::app;

// Exercises MemData through a fixture that defines three fields before any Open: text sized 80,
// integer formatted "#," and float formatted "#.00". appendRow wraps Append, two field writes and
// Post, so each call adds one posted record and leaves it current. The tests cover the
// First/Next/Eof walk, RecId numbering that restarts after Close and Open and is never reused
// after Cancel, nulls and text cutting, misuse exceptions, and rowsInserted per post versus a
// single modelReset for a beginUpdate/endUpdate batch.
class MemDataTest : public ::testing::Test {
protected:
    MemDataTest()
    {
        app();
        // Fields are added here, before Open, because addFieldDef throws once the table is open.
        md.addFieldDef("domainname", FieldType::Text, 80);
        md.addFieldDef("clicks", FieldType::Integer, 0, "#,");
        md.addFieldDef("sharepercent", FieldType::Float, 0, "#.00");
    }
    void appendRow(const QString& domain, int clicks)
    {
        md.Append();
        md.setFieldValue("domainname", domain);
        md.setFieldValue("clicks", clicks);
        md.Post();
    }
    MemData md;
};

TEST_F(MemDataTest, AppendPostAndWalkInAppendOrderWithRecIds)
{
    md.Open();
    EXPECT_TRUE(md.IsEmpty());
    appendRow("a.com", 10);
    appendRow("b.com", 20);
    appendRow("c.com", 30);
    ASSERT_EQ(md.RecordCount(), 3);
    EXPECT_EQ(md.RecNo(), 2); // the posted row is current

    QStringList seen;
    std::vector<qint64> recIds;
    for (md.First(); !md.Eof(); md.Next()) {
        // Field names are matched without regard to case, so "DOMAINNAME" and "Clicks" find the
        // fields defined in lowercase.
        seen << md.asString("DOMAINNAME") + ":" + QString::number(md.asInteger("Clicks"));
        recIds.push_back(md.RecId());
    }
    EXPECT_EQ(seen, QStringList({"a.com:10", "b.com:20", "c.com:30"}));
    // RecIds start at 1 and follow append order.
    EXPECT_EQ(recIds, (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(md.RecNo(), 2); // Next past the end stays on the last row
    // RecId can also be read as a field named "RecId", which is model column 0.
    EXPECT_EQ(md.asInteger("RecId"), 3);

    md.First();
    EXPECT_EQ(md.asString("domainname"), "a.com");
    md.Last();
    EXPECT_EQ(md.asString("domainname"), "c.com");
    md.Prior();
    EXPECT_EQ(md.asString("domainname"), "b.com");
}

TEST_F(MemDataTest, CloseDropsRowsAndOpenStartsRecIdsAgain)
{
    md.Open();
    appendRow("a.com", 1);
    appendRow("b.com", 2);
    md.Close();
    EXPECT_FALSE(md.Active());
    EXPECT_EQ(md.RecordCount(), 0);
    md.Open();
    appendRow("z.com", 9);
    md.First();
    // Close resets the id counter, so z.com gets 1 rather than 3.
    EXPECT_EQ(md.RecId(), 1);
    EXPECT_EQ(md.asString("domainname"), "z.com");
}

TEST_F(MemDataTest, UnpostedAppendIsPostedByTheNextAppendAndDroppedByCloseOrCancel)
{
    md.Open();
    md.Append();
    md.setFieldValue("domainname", "first");
    EXPECT_EQ(md.RecordCount(), 0); // not a record before Post
    EXPECT_EQ(md.asString("domainname"), "first");
    // The unposted row already has an id and readable values, although RecordCount is still 0.
    EXPECT_EQ(md.RecId(), 1);
    md.Append(); // posts "first"
    md.setFieldValue("domainname", "second");
    EXPECT_EQ(md.RecordCount(), 1);
    md.Cancel();
    // Cancel drops "second" but its id 2 stays used, which is why "third" gets 3.
    EXPECT_EQ(md.RecordCount(), 1);
    md.Append();
    md.setFieldValue("domainname", "third");
    EXPECT_EQ(md.RecId(), 3); // ids are not reused
    md.Close();
    md.Open();
    // The unposted "third" is discarded by Close, not posted.
    EXPECT_EQ(md.RecordCount(), 0);
}

TEST_F(MemDataTest, UnsetFieldsAreNullAndTextsAreCutToTheirSize)
{
    md.Open();
    md.Append();
    md.setFieldValue("domainname", QString(100, 'x'));
    md.Post();
    // The 100 characters are cut to the size of 80 given in addFieldDef.
    EXPECT_EQ(md.asString("domainname").size(), 80);
    // clicks was never set, so it is null: asInteger reads 0 and fieldValue is an invalid
    // QVariant.
    EXPECT_TRUE(md.fieldIsNull("clicks"));
    EXPECT_EQ(md.asInteger("clicks"), 0);
    EXPECT_EQ(md.asFloat("sharepercent"), 0.0);
    EXPECT_FALSE(md.fieldValue("sharepercent").isValid());
    // Display formats of the fields: null shows empty.
    EXPECT_EQ(md.displayText(0, md.fieldIndex("clicks")), "");
    md.setFieldValue("sharepercent", 0.3); // browse state: writes the current row
    EXPECT_DOUBLE_EQ(md.asFloat("sharepercent"), 0.3);
}

TEST_F(MemDataTest, MisuseIsReported)
{
    EXPECT_THROW(md.Append(), std::logic_error); // closed
    md.Open();
    EXPECT_THROW(md.addFieldDef("late", FieldType::Integer), std::logic_error);
    // Open alone gives no current row, so there is nothing to write to until Append.
    EXPECT_THROW(md.setFieldValue("clicks", 1), std::logic_error); // no current row
    md.Append();
    EXPECT_THROW(md.setFieldValue("nosuchfield", 1), std::invalid_argument);
    EXPECT_THROW(md.fieldValue("nosuchfield"), std::invalid_argument);
    md.Close();
    // Once closed, fields can be added again, but a name differing only in case counts as a
    // duplicate.
    EXPECT_THROW(md.addFieldDef("CLICKS", FieldType::Integer), std::invalid_argument); // duplicate, case-blind
}

TEST_F(MemDataTest, ModelAnnouncesPostsOneByOneAndBatchesAsOneReset)
{
    md.Open();
    int inserted = 0, reset = 0;
    QObject::connect(&md, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&md, &QAbstractItemModel::modelReset, [&] { ++reset; });
    appendRow("a.com", 1);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(md.rowCount(), 1);
    EXPECT_EQ(md.data(md.index(0, md.fieldIndex("domainname"))).toString(), "a.com");

    // Inside the batch the 100 posts emit no rowsInserted, and endUpdate emits one modelReset, so
    // inserted stays 1 while rowCount becomes 1 + 100 = 101.
    md.beginUpdate();
    for (int i = 0; i < 100; ++i)
        appendRow("x", i);
    md.endUpdate();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(md.rowCount(), 101);
    EXPECT_EQ(md.columnCount(), 4); // RecId + 3
    EXPECT_EQ(md.headerData(0, Qt::Horizontal).toString(), "RecId");
}

} // namespace
