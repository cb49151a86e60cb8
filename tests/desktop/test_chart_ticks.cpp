// Where the ranking chart labels its axes: midnights and whole positions inside the view, none
// within a label's half size of either end, and one centred label for a view that holds none.

#include "desktop/ChartTicks.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using quorist::desktop::AxisTicks;
using quorist::desktop::dayTicks;
using quorist::desktop::positionTicks;

namespace {

constexpr qreal Hour = 3600.0 * 1000;

// Local time on a day of November 2001, in milliseconds since the epoch.
qreal nov(int day, qreal hours = 0)
{
    return static_cast<qreal>(QDate(2001, 11, day).startOfDay().toMSecsSinceEpoch()) + hours * Hour;
}

std::vector<std::string> texts(const AxisTicks& ticks)
{
    std::vector<std::string> out;
    for (const auto& tick : ticks.labels)
        out.push_back(tick.second.toStdString());
    return out;
}

struct Case {
    const char* name;
    qreal from, to, margin;
    std::vector<std::string> labels;
    bool centred;
};

// The case's labels, centred or not; a centred label sits at the centre of the view, any other
// at the value it names, at least `margin` inside both ends.
void expectTicks(const Case& c, const AxisTicks& ticks, qreal (*valueOf)(const QString&))
{
    EXPECT_EQ(texts(ticks), c.labels);
    EXPECT_EQ(ticks.centred, c.centred);
    for (const auto& [value, label] : ticks.labels) {
        SCOPED_TRACE(label.toStdString());
        if (ticks.centred) {
            EXPECT_DOUBLE_EQ(value, c.from + (c.to - c.from) / 2);
            continue;
        }
        EXPECT_EQ(value, valueOf(label));
        EXPECT_GE(value, c.from + c.margin);
        EXPECT_LE(value, c.to - c.margin);
    }
}

// "yy" reads as a year of the 1900s.
qreal midnightOf(const QString& label)
{
    const QDate day = QDate::fromString(label, QStringLiteral("M/d/yy")).addYears(100);
    return static_cast<qreal>(day.startOfDay().toMSecsSinceEpoch());
}

qreal numberOf(const QString& label)
{
    return label.toDouble();
}

TEST(ChartTicks, DaysInsideTheViewAndClearOfItsEnds)
{
    const Case cases[] = {
        {"inside one day", nov(19, 6), nov(19, 18), 0, {"11/19/01"}, true},
        {"the last hour before a midnight", nov(19, 23), nov(19, 23.99), 0, {"11/19/01"}, true},
        {"the only midnight too near the start", nov(18, 23), nov(19, 10), 2 * Hour, {"11/19/01"}, true},
        {"the only midnight too near the end", nov(19, 14), nov(20, 1), 2 * Hour, {"11/19/01"}, true},
        {"first midnight at the very start", nov(19), nov(22, 12), 2 * Hour, {"11/20/01", "11/21/01", "11/22/01"}, false},
        {"last midnight at the very end", nov(17, 12), nov(20), 2 * Hour, {"11/18/01", "11/19/01"}, false},
        {"a midnight within the margin", nov(18, 23), nov(21, 12), 2 * Hour, {"11/20/01", "11/21/01"}, false},
        {"two days padded by half a day", nov(18, 12), nov(20, 12), Hour, {"11/19/01", "11/20/01"}, false},
        {"a month: every seventh Julian day", nov(1), nov(30), 0, {"11/5/01", "11/12/01", "11/19/01", "11/26/01"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTicks(c, dayTicks(c.from, c.to, 6, c.margin), midnightOf);
    }
}

TEST(ChartTicks, PositionsInsideTheViewAndClearOfItsEnds)
{
    const Case cases[] = {
        {"less than one position", 3.1, 3.7, 0, {"3"}, true},
        {"less than one position, nearer the next", 3.55, 3.95, 0, {"4"}, true},
        {"above position 1", 0.2, 0.8, 0, {"1"}, true},
        {"the only position too near an end", 3.95, 4.6, 0.1, {"4"}, true},
        {"first position at the very top", 3, 9.5, 0.3, {"4", "5", "6", "7", "8", "9"}, false},
        {"last position at the very bottom", 2.5, 9, 0.3, {"3", "4", "5", "6", "7", "8"}, false},
        {"three positions padded by half a position", 3.5, 6.5, 0.1, {"4", "5", "6"}, false},
        {"1 to 500, padded", -23.95, 524.95, 5, {"100", "200", "300", "400", "500"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTicks(c, positionTicks(c.from, c.to, 8, c.margin), numberOf);
    }
}

TEST(ChartTicks, NoLabelsWithoutARange)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const std::pair<qreal, qreal> ranges[] = {{nan, 5}, {1, inf}, {6, 5}, {1, 1e300}};
    for (const auto& [from, to] : ranges) {
        SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
        EXPECT_TRUE(dayTicks(from, to, 6).labels.isEmpty());
        EXPECT_TRUE(positionTicks(from, to, 8).labels.isEmpty());
    }
}

} // namespace
