#include "desktop/RankChartView.h"

#include "desktop/ChartTicks.h"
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
#include <QVariantAnimation>

#include <algorithm>
#include <limits>

namespace quorist::desktop {

namespace {

// Square points of 2 pixels either side of the point.
constexpr int PointSize = 4;

constexpr qreal Day = 24.0 * 3600 * 1000;
// At most this many labels along each axis, fewer when the plot area has no room for them.
constexpr int MaxDayLabels = 6;
constexpr int MaxPositionLabels = 8;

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

// The axis' labels become `ticks`, each drawn at its value. A centred label names the whole
// view, not the value at its place: the axis then draws no grid line, which would mark that
// value. Labels already in place are left alone: a change lays the chart out again.
void setTicks(QCategoryAxis& axis, const AxisTicks& ticks)
{
    axis.setGridLineVisible(!ticks.centred);
    const QStringList labels = axis.categoriesLabels();
    bool same = labels.size() == ticks.labels.size() && axis.startValue() == axis.min();
    for (int i = 0; same && i < ticks.labels.size(); ++i)
        same = labels[i] == ticks.labels[i].second && axis.endValue(labels[i]) == ticks.labels[i].first;
    if (same)
        return;
    for (const QString& label : labels)
        axis.remove(label);
    axis.setStartValue(axis.min());
    for (const auto& [value, label] : ticks.labels)
        axis.append(label, value);
}

// How far from either end of an axis `range` long, drawn `length` pixels long, the centre of a
// label `extent` pixels long must stay so that the end does not cut it (a pixel more for the
// chart's rounding of label positions). An unknown length (not laid out yet) gives none.
qreal endMargin(qreal length, qreal extent, qreal range)
{
    return length > 0 ? (extent / 2 + 1) * range / length : 0;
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
    // The chart animates nothing itself. Its axis animation keeps drawing from the layout of the
    // labels it began with, which the relabelling on every range change replaces; a zoom is
    // animated here instead, as a plain change of the ranges on every frame (below).
    chart->setAnimationOptions(QChart::NoAnimation);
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

    // A zoom moves the axes as long and as eased as the chart's own animation would.
    m_zoom = new QVariantAnimation(this);
    m_zoom->setStartValue(0.0);
    m_zoom->setEndValue(1.0);
    m_zoom->setDuration(chart->animationDuration());
    m_zoom->setEasingCurve(chart->animationEasingCurve());
    connect(m_zoom, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
        zoomFrame(progress.toReal());
    });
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
    m_zoom->stop();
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
    const qreal length = chart()->plotArea().width();
    const int most = labelRoom(length, width, MaxDayLabels);
    const qreal min = BottomAxis->min(), max = BottomAxis->max();
    setTicks(*BottomAxis, dayTicks(min, max, most, endMargin(length, width, max - min)));
}

void RankChartView::labelPositions()
{
    const qreal height = labelSize(LeftAxis->labelsFont(), QStringLiteral("0")).height();
    const qreal length = chart()->plotArea().height();
    const int most = labelRoom(length, height, MaxPositionLabels);
    const qreal min = LeftAxis->min(), max = LeftAxis->max();
    setTicks(*LeftAxis, positionTicks(min, max, most, endMargin(length, height, max - min)));
}

bool RankChartView::Ranges::operator==(const Ranges& other) const
{
    return minX == other.minX && maxX == other.maxX && minY == other.minY && maxY == other.maxY;
}

RankChartView::Ranges RankChartView::ranges() const
{
    return {BottomAxis->min(), BottomAxis->max(), LeftAxis->min(), LeftAxis->max()};
}

void RankChartView::setRanges(const Ranges& ranges)
{
    BottomAxis->setRange(ranges.minX, ranges.maxX);
    LeftAxis->setRange(ranges.minY, ranges.maxY);
}

bool RankChartView::isZooming() const
{
    return m_zoom->state() == QAbstractAnimation::Running;
}

void RankChartView::zoomFrame(qreal progress)
{
    // Exactly the zoom's ranges at progress 1.
    const auto at = [progress](qreal from, qreal to) { return from * (1 - progress) + to * progress; };
    setRanges({at(m_zoomFrom.minX, m_zoomTo.minX), at(m_zoomFrom.maxX, m_zoomTo.maxX),
               at(m_zoomFrom.minY, m_zoomTo.minY), at(m_zoomFrom.maxY, m_zoomTo.maxY)});
}

void RankChartView::finishZoom()
{
    if (!isZooming())
        return;
    m_zoom->stop();
    setRanges(m_zoomTo);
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
    // A new drag, to zoom or to scroll, starts from the rectangle of a zoom still moving.
    finishZoom();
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
    if (event->button() != Qt::LeftButton) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    // The chart zooms into the dragged rectangle at once; the axes go back to where they were
    // and move there smoothly.
    const Ranges from = ranges();
    QChartView::mouseReleaseEvent(event);
    const Ranges to = ranges();
    if (to == from)
        return;
    m_zoomFrom = from;
    m_zoomTo = to;
    setRanges(from);
    m_zoom->start();
}

} // namespace quorist::desktop
