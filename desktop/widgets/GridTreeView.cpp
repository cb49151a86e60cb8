/*
 * Tree view for the grid proxy model: group rows get a clickable expand area indented by their
 * depth and a bold group caption painted across the row, and typed text goes to a search handler
 * when one is set. groupBranchRect is shared by mousePressEvent and drawRow, so the area that
 * reacts to clicks is the same one the caption is drawn to the right of. Whether a row is a group,
 * its level and its text come from the model through IsGroupRole, groupLevel and GroupTextRole.
 */
#include "widgets/GridTreeView.h"

#include "widgets/GridProxyModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace quorist::widgets {

GridTreeView::GridTreeView(QWidget* parent) : QTreeView(parent)
{
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The standard root decoration is off; group rows instead use the area computed in
    // groupBranchRect.
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setSortingEnabled(false);
}

void GridTreeView::keyboardSearch(const QString& search)
{
    if (!m_search) {
        QTreeView::keyboardSearch(search);
        return;
    }
    // The timer is invalid until the first key, so the buffer restarts on the first key and after
    // any pause longer than the platform's keyboard input interval; typing "a" then "b" quickly
    // searches "a", then "ab". The handler's bool result is not used here.
    if (!m_sinceLastKey.isValid() || m_sinceLastKey.elapsed() > QApplication::keyboardInputInterval())
        m_buffer.clear();
    m_sinceLastKey.start();
    m_buffer += search;
    m_search(m_buffer);
}

QRect GridTreeView::groupBranchRect(const QModelIndex& index, const QRect& rowRect) const
{
    // A tree position of -1 means the tree sits at visual index 0, so the logical section shown
    // first is used.
    int logical = treePosition();
    if (logical < 0)
        logical = header()->logicalIndex(0);
    const int x = header()->sectionViewportPosition(logical);
    // Data rows count as level 0. For a group at level 2 with indentation 20 and the section at x
    // 0, the rect spans x 40 to 59.
    const int level = index.data(GridProxyModel::IsGroupRole).toBool()
        ? static_cast<const GridProxyModel*>(model())->groupLevel(index) : 0;
    return QRect(x + indentation() * level, rowRect.y(), indentation(), rowRect.height());
}

void GridTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.data(GridProxyModel::IsGroupRole).toBool() && event->button() == Qt::LeftButton) {
        // Expansion and selection are read and set on column 0 of the row, whichever cell was
        // clicked.
        const QModelIndex first = index.siblingAtColumn(0);
        if (groupBranchRect(first, visualRect(index)).contains(event->position().toPoint())) {
            // The press is consumed here, so the base class never sees a click on the branch area.
            setExpanded(first, !isExpanded(first));
            setCurrentIndex(index);
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void GridTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base row is painted first; group rows are then overpainted right of the branch (with
    // alternateBase unless selected) and the caption is drawn on top.
    QTreeView::drawRow(painter, option, index);
    if (!index.data(GridProxyModel::IsGroupRole).toBool())
        return;
    const QModelIndex first = index.siblingAtColumn(0);
    const QRect branch = groupBranchRect(first, option.rect);
    // Text starts 4 px right of the branch and leaves the last 2 px of the viewport free: with
    // branch.right() 59 and a 500 px viewport, the rect is x 63, width 435.
    const QRect textRect(branch.right() + 4, option.rect.y(), viewport()->width() - branch.right() - 6,
                         option.rect.height());
    const bool selected = selectionModel() && selectionModel()->isSelected(first);
    painter->save();
    if (!selected)
        painter->fillRect(QRect(branch.right() + 1, option.rect.y(), viewport()->width(), option.rect.height()),
                          palette().alternateBase());
    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString text = first.data(GridProxyModel::GroupTextRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    // Restoring keeps the bold font and pen from reaching rows painted later with the same
    // painter.
    painter->restore();
}

} // namespace quorist::widgets
