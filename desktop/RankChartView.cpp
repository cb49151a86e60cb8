#include "desktop/RankChartView.h"

#include "shared/Database.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QFont>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorist::desktop {

namespace {

// Square points of 2 pixels either side of the point.
constexpr int PointSize = 4;

constexpr qreal Day = 24.0 * 3600 * 1000;
// At most this many labels along each axis, fewer when the plot area has no room for them.
constexpr int MaxDayLabels = 6;
constexpr int MaxPositionLabels = 8;

using Ticks = QList<QPair<qreal, QString>>;

// How many labels as wide (or high) as `extent` fit along `length` pixels: the chart gives
// each label an equal share of the axis, one share more than there are labels, and elides a
// label that does not fit its share. An unknown length (not laid out yet) gives `most`.
int labelRoom(qreal length, qreal extent, int most)
{
    if (length <= 0)
        return most;
    constexpr qreal Padding = 8; // the chart's padding on both sides of a label, and a little more
    return std::clamp(static_cast<int>(length / (extent + Padding)) - 1, 1, most);
}

// Labels at the local midnights within [from, to] (milliseconds since the epoch), every
// step days for the smallest step that keeps them within `most`. The days labelled are
// multiples of the step in the Julian day count, so scrolling keeps them in place.
Ticks dayTicks(qreal from, qreal to, int most)
{
    Ticks ticks;
    if (!std::isfinite(from) || !std::isfinite(to) || from > to)
        return ticks;
    QDate first = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(from))).date();
    if (first.isValid() && first.startOfDay().toMSecsSinceEpoch() < from)
        first = first.addDays(1);
    const QDate last = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(to))).date();
    if (!first.isValid() || !last.isValid() || first > last)
        return ticks;
    const qint64 low = first.toJulianDay(), high = last.toJulianDay();
    const auto count = [&](qint64 step) { return high / step - (low + step - 1) / step + 1; };
    qint64 step = 1;
    for (qint64 candidate : {1, 2, 3, 7, 14, 28}) {
        step = candidate;
        if (count(step) <= most)
            break;
    }
    while (count(step) > most)
        step *= 2;
    for (qint64 day = (low + step - 1) / step * step; day <= high; day += step) {
        const QDate date = QDate::fromJulianDay(day);
        ticks.append({static_cast<qreal>(date.startOfDay().toMSecsSinceEpoch()),
                      date.toString(QStringLiteral("M/d/yy"))});
    }
    return ticks;
}

// Labels at the whole positions (1 and above) within [from, to] that are multiples of the
// smallest step of 1, 2 or 5 times a power of ten that keeps them within `most`.
Ticks positionTicks(qreal from, qreal to, int most)
{
    Ticks ticks;
    if (!std::isfinite(from) || !std::isfinite(to))
        return ticks;
    const qreal low = std::max<qreal>(1, std::ceil(from));
    const qreal high = std::floor(to);
    if (low > high)
        return ticks;
    const auto count = [&](qreal step) { return std::floor(high / step) - std::ceil(low / step) + 1; };
    const qreal step = [&] {
        for (qreal magnitude = 1;; magnitude *= 10)
            for (qreal factor : {1, 2, 5})
                if (count(factor * magnitude) <= most)
                    return factor * magnitude;
    }();
    for (qreal value = std::ceil(low / step) * step; value <= high; value += step)
        ticks.append({value, QString::number(static_cast<qint64>(value))});
    return ticks;
}

// The axis' labels become `ticks`, each drawn at its value. Labels already in place are left
// alone: a change lays the chart out again.
void setTicks(QCategoryAxis& axis, const Ticks& ticks)
{
    const QStringList labels = axis.categoriesLabels();
    bool same = labels.size() == ticks.size() && axis.startValue() == axis.min();
    for (int i = 0; same && i < ticks.size(); ++i)
        same = labels[i] == ticks[i].second && axis.endValue(labels[i]) == ticks[i].first;
    if (same)
        return;
    for (const QString& label : labels)
        axis.remove(label);
    axis.setStartValue(axis.min());
    for (const auto& [value, label] : ticks)
        axis.append(label, value);
}

// The size of a label as the chart measures it (a text item with a half-pixel margin).
QSizeF labelSize(const QFont& font, const QString& text)
{
    QGraphicsTextItem item;
    item.document()->setDocumentMargin(0.5);
    item.setFont(font);
    item.setPlainText(text);
    return item.boundingRect().size();
}

QLineSeries* makeSeries(QChart* chart, const QString& name, const QColor& colour)
{
    auto* series = new QLineSeries(chart);
    series->setName(name);
    series->setColor(colour);
    QImage point(PointSize, PointSize, QImage::Format_ARGB32);
    point.fill(colour);
    series->setLightMarker(point);
    series->setMarkerSize(PointSize);
    series->setPointsVisible(true);
    series->setPointLabelsVisible(false);
    chart->addSeries(series);
    return series;
}

QList<QPointF> pointsOf(const db::Query& query)
{
    QList<QPointF> points;
    if (!query.active())
        return points;
    const int date = query.fieldIndex("DATECREATED");
    const int min = query.fieldIndex("MIN");
    if (date < 0 || min < 0)
        return points;
    points.reserve(query.recordCount());
    for (const auto& row : query.rows()) {
        if (row[date].isNull() || row[min].isNull())
            continue;
        const db::Timestamp t = row[date].asTimestamp();
        const QDateTime day(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        points.append(QPointF(static_cast<qreal>(day.toMSecsSinceEpoch()), static_cast<qreal>(row[min].asInteger())));
    }
    return points;
}

} // namespace

RankChartView::RankChartView(QWidget* parent)
    : QChartView(parent)
{
    auto* chart = new QChart;
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(13);
    chart->setTitleFont(titleFont);
    chart->setTitleBrush(QColor(0, 0, 255));
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false); // the back wall is not filled
    chart->setAnimationOptions(QChart::NoAnimation); // zooming alone animates (below)
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);

    Series1 = makeSeries(chart, QStringLiteral("Google"), QColor(255, 0, 0));
    Series2 = makeSeries(chart, QStringLiteral("AltaVista"), QColor(0, 255, 0));
    Series3 = makeSeries(chart, QStringLiteral("Fast"), QColor(128, 0, 128));
    Series4 = makeSeries(chart, QStringLiteral("Inktomi"), QColor(0, 64, 128));

    // Axes whose labels are placed by value: evenly spaced ticks would fall between days and
    // between positions for short ranges.
    BottomAxis = new QCategoryAxis(chart);
    BottomAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    LeftAxis = new QCategoryAxis(chart);
    LeftAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    LeftAxis->setReverse(true);
    LeftAxis->setTitleText(QStringLiteral("Search Engine Ranking"));
    chart->addAxis(BottomAxis, Qt::AlignBottom);
    chart->addAxis(LeftAxis, Qt::AlignLeft);
    for (QLineSeries* s : {Series1, Series2, Series3, Series4}) {
        s->attachAxis(BottomAxis);
        s->attachAxis(LeftAxis);
    }
    // Zooming and scrolling change the ranges: label them anew.
    connect(BottomAxis, &QValueAxis::rangeChanged, this, &RankChartView::labelDays);
    connect(LeftAxis, &QValueAxis::rangeChanged, this, &RankChartView::labelPositions);
    // So does a new size: the labels that fit change.
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        labelDays();
        labelPositions();
    });

    // The view comes with a chart of its own, which setChart only lets go of.
    QChart* const shipped = this->chart();
    setChart(chart);
    delete shipped;
    setTitle(QStringLiteral("Ranking History"));
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    resetView();
}

void RankChartView::setTitle(const QString& title)
{
    // The chart draws its title as rich text; the texts in it are shown as they are stored.
    m_title = title;
    chart()->setTitle(title.toHtmlEscaped());
}

QString RankChartView::title() const
{
    return m_title;
}

void RankChartView::loadSeries(const db::Query& google, const db::Query& altavista, const db::Query& fast,
                               const db::Query& inktomi)
{
    Series1->replace(pointsOf(google));
    Series2->replace(pointsOf(altavista));
    Series3->replace(pointsOf(fast));
    Series4->replace(pointsOf(inktomi));
    resetView();
}

void RankChartView::resetView()
{
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->zoomReset();
    qreal minX = std::numeric_limits<qreal>::max(), maxX = std::numeric_limits<qreal>::lowest();
    qreal minY = minX, maxY = maxX;
    bool any = false;
    for (QLineSeries* s : {Series1, Series2, Series3, Series4}) {
        for (const QPointF& p : s->points()) {
            any = true;
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    if (!any) {
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        BottomAxis->setRange(static_cast<qreal>(today.addDays(-7).toMSecsSinceEpoch()),
                             static_cast<qreal>(today.toMSecsSinceEpoch()));
        LeftAxis->setRange(0, 10);
    } else {
        // Room around the points so that none sits on the frame: at least half a day and half
        // a position, so that a single day or position is labelled alone in the middle.
        const qreal padX = std::max(Day / 2, (maxX - minX) * 0.02);
        const qreal padY = std::max<qreal>(0.5, (maxY - minY) * 0.05);
        BottomAxis->setRange(minX - padX, maxX + padX);
        LeftAxis->setRange(minY - padY, maxY + padY);
    }
    // An unchanged range raises no change signal.
    labelDays();
    labelPositions();
}

void RankChartView::labelDays()
{
    const qreal width = labelSize(BottomAxis->labelsFont(), QStringLiteral("12/31/00")).width();
    const int most = labelRoom(chart()->plotArea().width(), width, MaxDayLabels);
    setTicks(*BottomAxis, dayTicks(BottomAxis->min(), BottomAxis->max(), most));
}

void RankChartView::labelPositions()
{
    const qreal height = labelSize(LeftAxis->labelsFont(), QStringLiteral("0")).height();
    const int most = labelRoom(chart()->plotArea().height(), height, MaxPositionLabels);
    setTicks(*LeftAxis, positionTicks(LeftAxis->min(), LeftAxis->max(), most));
}

QImage RankChartView::toImage()
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, grab());
    return image;
}

void RankChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_scrolling = true;
        m_lastScrollPos = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void RankChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_scrolling) {
        chart()->setAnimationOptions(QChart::NoAnimation);
        const QPoint pos = event->position().toPoint();
        const QPoint delta = pos - m_lastScrollPos;
        m_lastScrollPos = pos;
        // The content follows the pointer. The left axis is inverted, so a downward drag
        // (positive y) shows smaller positions, which the chart's scroll does for dy > 0.
        chart()->scroll(-delta.x(), delta.y());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void RankChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_scrolling) {
        m_scrolling = false;
        event->accept();
        return; // no zoom-out on a right click: the right button scrolls
    }
    // A zoom by the dragged rectangle moves the axes smoothly; nothing else does.
    if (event->button() == Qt::LeftButton)
        chart()->setAnimationOptions(QChart::GridAxisAnimations);
    QChartView::mouseReleaseEvent(event);
}

} // namespace quorist::desktop
