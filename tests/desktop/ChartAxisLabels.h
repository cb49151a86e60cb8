#pragma once
// Reads a ranking chart's axis labels as drawn: the visible texts of the chart's scene that
// are dates ("M/d/yy", along the bottom) or whole numbers (positions, along the left), each
// checked against the place of the value it names, and the points' places in the plot area.

#include "desktop/RankChartView.h"

#include <QApplication>
#include <QChart>
#include <QDate>
#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorist::test {

struct ChartAxisLabels {
    std::vector<std::string> dates;     // left to right
    std::vector<std::string> positions; // top to bottom
    // Labels drawn away from the place of the value they name (each as "label@offset"), and
    // labels cut short for want of room.
    std::vector<std::string> misplaced;
    // Points that sit on or outside the plot area's frame.
    std::vector<std::string> pointsOnFrame;
};

inline std::string dateLabel(const QDate& day)
{
    return day.toString(QStringLiteral("M/d/yy")).toStdString();
}

inline ChartAxisLabels readAxisLabels(desktop::RankChartView& view)
{
    QApplication::processEvents();
    QChart& chart = *view.chart();
    QLineSeries* series = view.Series1;
    const QRectF plot = chart.plotArea();
    const QPointF inside = chart.mapToValue(plot.center(), series);
    static const QRegularExpression date(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d\\d)$"));
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    static const QRegularExpression elided(QStringLiteral("^[\\d/]*(\\.\\.\\.|\u2026)$"));

    std::vector<std::pair<qreal, std::string>> dates, positions;
    ChartAxisLabels out;
    for (QGraphicsItem* item : view.scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible())
            continue;
        const QString label = text->toPlainText();
        const QPointF centre = text->mapToScene(text->boundingRect().center());
        if (const auto m = date.match(label); m.hasMatch()) {
            const QDate day(2000 + m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
            const qreal x = chart.mapToPosition(QPointF(day.startOfDay().toMSecsSinceEpoch(), inside.y()), series).x();
            if (std::abs(x - centre.x()) > 2 || centre.y() < plot.bottom())
                out.misplaced.push_back(label.toStdString() + "@" + std::to_string(centre.x() - x));
            dates.emplace_back(centre.x(), label.toStdString());
        } else if (whole.match(label).hasMatch()) {
            const qreal y = chart.mapToPosition(QPointF(inside.x(), label.toDouble()), series).y();
            if (std::abs(y - centre.y()) > 2 || centre.x() > plot.left())
                out.misplaced.push_back(label.toStdString() + "@" + std::to_string(centre.y() - y));
            positions.emplace_back(centre.y(), label.toStdString());
        } else if (elided.match(label).hasMatch()) {
            out.misplaced.push_back("elided " + label.toStdString());
        }
    }
    std::sort(dates.begin(), dates.end());
    std::sort(positions.begin(), positions.end());
    for (const auto& d : dates)
        out.dates.push_back(d.second);
    for (const auto& p : positions)
        out.positions.push_back(p.second);

    constexpr qreal Margin = 3; // pixels between a point and the frame
    for (QLineSeries* s : {view.Series1, view.Series2, view.Series3, view.Series4})
        for (const QPointF& p : s->points()) {
            const QPointF at = chart.mapToPosition(p, s);
            if (!plot.adjusted(Margin, Margin, -Margin, -Margin).contains(at))
                out.pointsOnFrame.push_back(s->name().toStdString() + ":" + std::to_string(static_cast<int>(p.y())));
        }
    return out;
}

// No label is drawn twice.
inline bool allDistinct(std::vector<std::string> labels)
{
    std::sort(labels.begin(), labels.end());
    return std::adjacent_find(labels.begin(), labels.end()) == labels.end();
}

// The labels of a chart at rest or in the middle of a movement: days and positions each
// labelled at least once and at most once, every label at the place of the value it names, none
// cut short. Returns them for further checks.
inline ChartAxisLabels expectWholeLabels(desktop::RankChartView& view)
{
    ChartAxisLabels labels = readAxisLabels(view);
    EXPECT_FALSE(labels.dates.empty());
    EXPECT_FALSE(labels.positions.empty());
    EXPECT_TRUE(allDistinct(labels.dates)) << ::testing::PrintToString(labels.dates);
    EXPECT_TRUE(allDistinct(labels.positions)) << ::testing::PrintToString(labels.positions);
    EXPECT_TRUE(labels.misplaced.empty()) << ::testing::PrintToString(labels.misplaced);
    return labels;
}

} // namespace quorist::test
