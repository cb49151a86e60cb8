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
}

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
    const int x = sectionViewportPosition(logical);
    const int w = sectionSize(logical);
    const int bw = qMin(14, w / 2);
    return QRect(x + w - bw - 2, 2, bw, height() - 4);
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    QHeaderView::paintSection(painter, rect, logical);
    if (!m_filterButtons)
        return;
    const QRect button = filterButtonRect(logical);
    if (button.isEmpty())
        return;
    painter->save();
    QStyleOption opt;
    opt.initFrom(this);
    const int size = qMin(button.width(), 9);
    opt.rect = QRect(button.center().x() - size / 2, button.center().y() - size / 2, size, size);
    const bool active = logical < static_cast<int>(m_filterActive.size()) && m_filterActive[logical];
    if (active)
        opt.palette.setColor(QPalette::ButtonText, Qt::blue);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, painter, this);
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
