// Display formats of grid cells.

#include "widgets/DisplayFormat.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace quorist::widgets;

namespace {

struct Case {
    QVariant value;
    FieldType type;
    const char* format;
    const char* expected;
};

class FormatTest : public ::testing::Test {
protected:
    // A fixed US locale makes the group separator ',' and the decimal point '.' whatever the
    // machine's locale is.
    QLocale us{QLocale::English, QLocale::UnitedStates};
};

TEST_F(FormatTest, NumberAndDateFormats)
{
    const QDate day(2024, 3, 5);
    // From these cases: zero under "#" or "#," shows nothing, while "0.0" keeps its zero; "#.00"
    // drops the leading zero (0.3 gives ".30"), rounds 0.005 up to ".01" and shows -0.001 as ".00"
    // with no sign; 9007199254740993 is above 2^53 and would not survive a trip through double, so
    // its exact digits show that integers are formatted without one; a quoted '#' is printed as it
    // stands; in a time, "nn" gives minutes; Text values are shown as they are, format and all.
    const std::vector<Case> cases = {
        {QVariant::fromValue<qlonglong>(0), FieldType::Integer, "#,", ""},
        {QVariant::fromValue<qlonglong>(1234567), FieldType::Integer, "#,", "1,234,567"},
        {QVariant::fromValue<qlonglong>(999), FieldType::Integer, "#,", "999"},
        {QVariant::fromValue<qlonglong>(-1234), FieldType::Integer, "#,", "-1,234"},
        {QVariant::fromValue<qlonglong>(9007199254740993LL), FieldType::Integer, "#,", "9,007,199,254,740,993"},
        {QVariant(), FieldType::Integer, "#,", ""},
        {QVariant::fromValue<qlonglong>(42), FieldType::Integer, "", "42"},
        {0.3, FieldType::Float, "#.00", ".30"},
        {0.0, FieldType::Float, "#.00", ".00"},
        {12.5, FieldType::Float, "#.00", "12.50"},
        {9.5, FieldType::Float, "#.00", "9.50"},
        {1234.567, FieldType::Float, "#.00", "1234.57"},
        {0.005, FieldType::Float, "#.00", ".01"},
        {-0.001, FieldType::Float, "#.00", ".00"},
        {QVariant(), FieldType::Float, "#.00", ""},
        {1234.6, FieldType::Float, "#,", "1,235"},
        {0.0, FieldType::Float, "0.0", "0.0"},
        {2.5, FieldType::Float, "", "2.5"},
        {QVariant::fromValue<qlonglong>(3), FieldType::Integer, "Top Rank: #", "Top Rank: 3"},
        {QVariant::fromValue<qlonglong>(12345), FieldType::Integer, "Max Searches: #,", "Max Searches: 12,345"},
        {QVariant::fromValue<qlonglong>(0), FieldType::Integer, "Max Traffic: #,", "Max Traffic: "},
        {QVariant::fromValue<qlonglong>(7), FieldType::Integer, "'#'0", "#7"},
        {QVariant(day), FieldType::Date, "mm/dd/yy", "03/05/24"},
        {QVariant(day), FieldType::Date, "m/d/yy", "3/5/24"},
        {QVariant(day), FieldType::Date, "yyyy-mm-dd", "2024-03-05"},
        {QVariant(QDateTime(day, QTime(14, 7, 9))), FieldType::DateTime, "mm/dd/yy hh:mm:ss", "03/05/24 14:07:09"},
        {QVariant(QDateTime(day, QTime(14, 7, 9))), FieldType::DateTime, "yyyy-mm-dd hh:nn", "2024-03-05 14:07"},
        {QVariant(), FieldType::Date, "mm/dd/yy", ""},
        {QString("as typed #,"), FieldType::Text, "#,", "as typed #,"},
    };
    // On a failure, the format and the value are printed with the message.
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.type, QString::fromLatin1(c.format), us), QString::fromUtf8(c.expected))
            << "format \"" << c.format << "\" of " << c.value.toString().toStdString();
}

// German groups with '.' and uses ',' as its decimal sign, so 1234.5 under "#,.00" becomes
// "1.234,50".
TEST_F(FormatTest, SeparatorsComeFromTheLocale)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(formatValue(QVariant::fromValue<qlonglong>(1234567), FieldType::Integer, "#,", de), "1.234.567");
    EXPECT_EQ(formatNumber(0.3, "#.00", de), ",30");
    EXPECT_EQ(formatNumber(1234.5, "#,.00", de), "1.234,50");
}

} // namespace
