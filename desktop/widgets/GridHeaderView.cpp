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

// Where the style puts the caption of a section drawn as `option`. Beside a filter button a
// caption too wide for the style's padding may use up to half of it, on the right first, so
// that the short captions of narrow columns stay whole.
QRect captionTextRect(const QStyle* style, const QStyleOptionHeader& option, bool besideButton,
                      const QWidget* widget)
{
    QRect text = style->subElementRect(QStyle::SE_HeaderLabel, &option, widget);
    if (!besideButton)
        return text;
    int missing = option.fontMetrics.horizontalAdvance(option.text) - text.width();
    if (missing > 0) {
        const int right = qMin(missing, (option.rect.right() - text.right()) / 2);
        text.setRight(text.right() + right);
        missing -= right;
    }
    if (missing > 0)
        text.setLeft(text.left() - qMin(missing, (text.left() - option.rect.left()) / 2));
    return text;
}

// The sort mark: a small triangle centred at the top of the caption area, pointing up for
// ascending order and down for descending. It sits in the room the caption leaves above
// itself, 7 px wide and 4 high where there is room for that, 5 by 3 in a header of one line.
void paintSortMark(QPainter* painter, const QStyleOptionHeader& option, const QRect& text, Qt::SortOrder order)
{
    const QRect& area = option.rect;
    const QRect block = option.fontMetrics.boundingRect(text, int(option.textAlignment), option.text);
    const int room = block.top() - area.top();
    const int height = room >= 6 ? 4 : 3;
    const int top = area.top() + qBound(0, room - height - 1, 2);
    const int centre = area.left() + area.width() / 2;
    for (int row = 0; row < height; ++row) {
        const int half = order == Qt::AscendingOrder ? row : height - 1 - row;
        painter->fillRect(centre - half, top + row, 2 * half + 1, 1, option.palette.color(QPalette::ButtonText));
    }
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
    if (!rect.isValid())
        return;
    // The caption and the sort mark keep out of the filter button, which is drawn as a small
    // section of its own at the right edge.
    const QRect strip = m_filterButtons ? filterStrip(rect) : QRect();
    const QRect caption = rect.adjusted(0, 0, -strip.width(), 0);

    // The section and its caption as the style draws a header section, but without the style's
    // sort indicator, which would take its width from the caption; the sort mark goes above it.
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logical);
    option.rect = caption;
    option.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    painter->setClipRect(caption, Qt::IntersectClip);
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QRect text = captionTextRect(style(), option, m_filterButtons, this);
    QStyleOptionHeaderV2 label = option;
    label.rect = text;
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (isSortIndicatorShown() && sortIndicatorSection() == logical)
        paintSortMark(painter, option, text, sortIndicatorOrder());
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
