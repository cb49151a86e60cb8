#include "widgets/GridHeaderView.h"

#include "widgets/GroupPanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace quorist::widgets {

namespace {
// How far above the header a section must be pulled before it becomes a group drag.
constexpr int pullOutDistance = 10;
// Space kept around the filter button inside its section.
constexpr int buttonMargin = 1;

// The strip at the right edge of a section that holds its filter button, margin included.
QRect filterStrip(const QRect& section)
{
    const int width = qMin(10, section.width() / 2) + 2 * buttonMargin;
    return QRect(section.right() + 1 - width, section.top(), width, section.height());
}
} // namespace

GridHeaderView::GridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setFirstSectionMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setAcceptDrops(true);
}

void GridHeaderView::setFilterButtons(bool on)
{
    m_filterButtons = on;
    viewport()->update();
}

void GridHeaderView::setFilterActive(int logical, bool active)
{
    if (logical < 0)
        return;
    if (logical >= static_cast<int>(m_filterActive.size()))
        m_filterActive.resize(logical + 1, false);
    m_filterActive[logical] = active;
    viewport()->update();
}

QRect GridHeaderView::filterButtonRect(int logical) const
{
    if (!m_filterButtons || logical < 0 || isSectionHidden(logical))
        return {};
    const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
    return filterStrip(section).adjusted(buttonMargin, buttonMargin, -buttonMargin, -buttonMargin);
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // The caption and the sort mark keep out of the filter button, which is drawn as a small
    // section of its own at the right edge.
    const QRect strip = m_filterButtons ? filterStrip(rect) : QRect();
    const QRect caption = rect.adjusted(0, 0, -strip.width(), 0);
    // The style's header drawing leaves a painter that had no clip clipped to nothing, so
    // nothing drawn after it would show: the painter's state is kept around it.
    painter->save();
    QHeaderView::paintSection(painter, caption, logical);
    painter->restore();
    if (!m_filterButtons)
        return;

    painter->save();
    QStyleOptionHeader button;
    initStyleOption(&button);
    button.rect = strip;
    style()->drawControl(QStyle::CE_HeaderSection, &button, painter, this);

    QStyleOption arrow;
    arrow.initFrom(this);
    const int size = qMin(strip.width() - 2 * buttonMargin, 9);
    arrow.rect = QRect(0, 0, size, size);
    arrow.rect.moveCenter(button.rect.center());
    const bool active = logical < static_cast<int>(m_filterActive.size()) && m_filterActive[logical];
    if (active) {
        // Styles draw the arrow in one or the other of these.
        arrow.palette.setColor(QPalette::WindowText, Qt::blue);
        arrow.palette.setColor(QPalette::ButtonText, Qt::blue);
    }
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
    painter->restore();
}

void GridHeaderView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_swallowRelease = false;
    m_pressedSection = -1;
    if (event->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(pos);
        if (m_filterButtons && logical >= 0 && filterButtonRect(logical).contains(pos)) {
            m_swallowRelease = true;
            const QRect r = filterButtonRect(logical);
            emit filterButtonClicked(logical, viewport()->mapToGlobal(QPoint(sectionViewportPosition(logical), r.bottom() + 3)));
            return;
        }
        m_pressedSection = logical;
        m_pressPos = pos;
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_swallowRelease)
        return;
    const QPoint pos = event->position().toPoint();
    if (m_dragToGroup && m_pressedSection >= 0 && (event->buttons() & Qt::LeftButton) && pos.y() < -pullOutDistance) {
        const int column = m_pressedSection;
        m_pressedSection = -1;
        // End the header's own section move where it began, so nothing moves or sorts.
        QMouseEvent back(QEvent::MouseMove, QPointF(m_pressPos), event->globalPosition(), Qt::NoButton,
                         Qt::LeftButton, event->modifiers());
        QHeaderView::mouseMoveEvent(&back);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-10000, m_pressPos.y()), event->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, event->modifiers());
        QHeaderView::mouseReleaseEvent(&release);

        auto* mime = new QMimeData;
        mime->setData(GroupPanel::mimeType(), QByteArray("h:") + QByteArray::number(column));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedSection = -1;
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

bool GridHeaderView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->mimeData()->data(GroupPanel::mimeType()).startsWith("p:")) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QByteArray data = e->mimeData()->data(GroupPanel::mimeType());
        if (data.startsWith("p:")) {
            e->acceptProposedAction();
            emit ungroupDropped(data.mid(2).toInt());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QHeaderView::viewportEvent(event);
}

} // namespace quorist::widgets
