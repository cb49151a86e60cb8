#include "desktop/RankChartView.h"

#include "shared/Database.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFont>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace quorist::desktop {

namespace {

// Square points of 2 pixels either side of the point.
constexpr int PointSize = 4;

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

    BottomAxis = new QDateTimeAxis(chart);
    BottomAxis->setFormat(QStringLiteral("M/d/yy"));
    BottomAxis->setTickCount(6);
    LeftAxis = new QValueAxis(chart);
    LeftAxis->setReverse(true);
    LeftAxis->setTitleText(QStringLiteral("Search Engine Ranking"));
    LeftAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(BottomAxis, Qt::AlignBottom);
    chart->addAxis(LeftAxis, Qt::AlignLeft);
    for (QLineSeries* s : {Series1, Series2, Series3, Series4}) {
        s->attachAxis(BottomAxis);
        s->attachAxis(LeftAxis);
    }

    setChart(chart);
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
    constexpr qreal Day = 24.0 * 3600 * 1000;
    if (!any) {
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        BottomAxis->setRange(today.addDays(-7), today);
        LeftAxis->setTickCount(6);
        LeftAxis->setRange(0, 10);
        return;
    }
    // A little room around the points so that none sits on a border.
    const qreal padX = maxX > minX ? (maxX - minX) * 0.02 : Day;
    const qreal padY = maxY > minY ? std::max<qreal>(1, (maxY - minY) * 0.05) : 1;
    BottomAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX - padX)),
                         QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX + padX)));
    LeftAxis->setRange(std::max<qreal>(0, minY - padY), maxY + padY);
    LeftAxis->setTickCount(6); // nice numbers change the tick count; start alike every time
    LeftAxis->applyNiceNumbers(); // whole positions at round steps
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
