#pragma once
// The ranking chart shared by the graph window and the Manage Keywords page: four engine
// lines (one point per day: the best position of that day), dates along the bottom, the
// position on an inverted left axis so that position 1 is at the top, the legend below.
// Dragging with the left button zooms into the dragged rectangle, the axes moving there
// smoothly; dragging with the right button scrolls; resetView() goes back to the automatic
// ranges. Whatever the range shown, also on the way of a zoom, the dates are labelled on whole
// days and the positions on whole numbers, each at most once, none cut by an end of its axis;
// a view that holds no such label gets one in its middle for the day and the position it shows.

#include <QChartView>
#include <QPoint>

class QCategoryAxis;
class QLineSeries;
class QVariantAnimation;

namespace quorist::db {
class Query;
}

namespace quorist::desktop {

class RankChartView : public QChartView {
    Q_OBJECT
public:
    explicit RankChartView(QWidget* parent = nullptr);

    // The title as plain text (drawn as it stands, without markup).
    void setTitle(const QString& title);
    QString title() const;

    // Replaces every series' points with the rows of its query: x the column DATECREATED,
    // y the column MIN. A closed query gives an empty series. The view then shows the
    // automatic ranges (any zoom or scroll is undone).
    void loadSeries(const db::Query& google, const db::Query& altavista, const db::Query& fast,
                    const db::Query& inktomi);
    // Undoes zoom and scroll: back to the automatic axis ranges of the points shown.
    void resetView();
    // The chart drawn at its own size on a white background.
    QImage toImage();
    // The axes are still moving to the rectangle of a zoom.
    bool isZooming() const;

    // In series order: "Google", "AltaVista", "Fast", "Inktomi".
    QLineSeries* Series1 = nullptr;
    QLineSeries* Series2 = nullptr;
    QLineSeries* Series3 = nullptr;
    QLineSeries* Series4 = nullptr;
    // Days as milliseconds since the epoch, labelled "M/d/yy" at midnight.
    QCategoryAxis* BottomAxis = nullptr;
    // Positions, inverted: position 1 at the top.
    QCategoryAxis* LeftAxis = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Ranges {
        qreal minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool operator==(const Ranges& other) const;
    };

    // Label the axes for the range they show now.
    void labelDays();
    void labelPositions();

    Ranges ranges() const;
    void setRanges(const Ranges& ranges);
    // One frame of the zoom's movement, `progress` from 0 (where it began) to 1 (its rectangle).
    void zoomFrame(qreal progress);
    // A running zoom arrives at its rectangle at once.
    void finishZoom();

    QString m_title;
    QVariantAnimation* m_zoom = nullptr;
    Ranges m_zoomFrom, m_zoomTo;
    bool m_scrolling = false;
    QPoint m_lastScrollPos;
};

} // namespace quorist::desktop
