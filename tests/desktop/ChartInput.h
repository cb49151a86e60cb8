#pragma once
// A user's mouse on a ranking chart: left drags that zoom, right drags that scroll, sent to the
// view's viewport as real mouse events. And an impatient user: zooms one after the other, each
// before the previous movement of the axes ends, mixed with scrolls and whatever else the
// caller gives (resets, reloads, resizes).

#include "desktop/RankChartView.h"

#include <QApplication>
#include <QChart>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <iterator>

namespace quorist::test {

// Presses `button` at `from`, moves to `to` and releases there (viewport coordinates).
inline void dragOnChart(desktop::RankChartView& view, Qt::MouseButton button, QPoint from, QPoint to)
{
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton changed, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), changed, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, from, button, button);
    send(QEvent::MouseMove, to, Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// The point at the fractions (fx, fy) of the plot area, in viewport coordinates.
inline QPoint plotPoint(desktop::RankChartView& view, qreal fx, qreal fy)
{
    const QRectF plot = view.chart()->plotArea();
    return view.mapFromScene(plot.topLeft() + QPointF(plot.width() * fx, plot.height() * fy));
}

// Zooms into the rectangle at the fractions (fx, fy) of the plot area, (fw, fh) of its size.
inline void zoomOnChart(desktop::RankChartView& view, qreal fx, qreal fy, qreal fw, qreal fh)
{
    dragOnChart(view, Qt::LeftButton, plotPoint(view, fx, fy), plotPoint(view, fx + fw, fy + fh));
}

// Processes events until the zoom's movement has ended (or five seconds passed).
inline void waitForZoomEnd(desktop::RankChartView& view)
{
    for (int waited = 0; view.isZooming() && waited < 5000; waited += 10)
        QTest::qWait(10);
}

// Zooms of every size (down to less than a day and a position, where the labels shrink to one)
// in quick succession, each a few tens of milliseconds after the last, with a right-drag scroll
// now and then, and `between(round)` called after every zoom for the caller's other input.
// Returns how many zooms began while the axes still moved.
inline int impatientZooms(desktop::RankChartView& view, int rounds, const std::function<void(int)>& between)
{
    struct Rect {
        qreal fx, fy, fw, fh;
    };
    static const Rect rects[] = {{0.1, 0.1, 0.6, 0.6}, {0.3, 0.2, 0.05, 0.04}, {0.5, 0.5, 0.4, 0.3},
                                 {0.2, 0.6, 0.01, 0.3}, {0.05, 0.05, 0.9, 0.02}, {0.4, 0.3, 0.2, 0.5}};
    int whileMoving = 0;
    for (int round = 0; round < rounds; ++round) {
        const Rect& r = rects[round % std::size(rects)];
        whileMoving += view.isZooming();
        zoomOnChart(view, r.fx, r.fy, r.fw, r.fh);
        QTest::qWait(15 + (round * 37) % 90);
        if (round % 3 == 1) {
            const QPoint at = plotPoint(view, 0.5, 0.5);
            dragOnChart(view, Qt::RightButton, at, at + QPoint(-25 + round % 50, 20 - round % 40));
            QTest::qWait(10);
        }
        between(round);
        QApplication::processEvents();
    }
    return whileMoving;
}

} // namespace quorist::test
