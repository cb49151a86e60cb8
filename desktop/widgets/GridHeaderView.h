#pragma once
// Column header of the grid: draws a filter button in each section when filtering is on
// (pressing it asks for the filter drop-down instead of sorting), starts a drag of the
// column when a section is pulled up out of the header (towards the group panel), and
// accepts group-panel buttons dropped on it (ungroup).

#include <QHeaderView>

namespace quorist::widgets {

class GridHeaderView final : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeaderView(QWidget* parent = nullptr);

    void setFilterButtons(bool on);
    void setFilterActive(int logical, bool active);
    void setDragToGroup(bool on) { m_dragToGroup = on; }
    QRect filterButtonRect(int logical) const; // in viewport coordinates

signals:
    void filterButtonClicked(int logical, const QPoint& globalPos);
    void ungroupDropped(int column);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool m_filterButtons = false;
    bool m_dragToGroup = false;
    std::vector<bool> m_filterActive;
    int m_pressedSection = -1;
    QPoint m_pressPos;
    bool m_swallowRelease = false;
};

} // namespace quorist::widgets
