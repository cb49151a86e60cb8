/*
 * Sets up a QListWidget as a single non-wrapping column of icon items and keeps each item's tag
 * under a private role one above Qt::UserRole. A click in the view is re-emitted with the item's
 * index and tag, while setSelectedIndex blocks signals so that selecting from code emits nothing.
 */
#include "widgets/SideBar.h"

namespace quorist::widgets {

namespace {
constexpr int tagRole = Qt::UserRole + 1;
}

SideBar::SideBar(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setIconSize(QSize(32, 32));
    setFlow(QListView::TopToBottom);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(false);
    setWordWrap(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Naming QListWidget::itemClicked picks the base signal, because SideBar declares its own
    // itemClicked with other arguments.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = row(item);
        emit itemClicked(index, itemTag(index));
    });
}

int SideBar::addItem(const QIcon& icon, const QString& caption, int tag)
{
    auto* item = new QListWidgetItem(icon, caption, this);
    item->setData(tagRole, tag);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Width follows the list's current inner width less 8, never below 60; height fits the
    // 32-pixel icon and two text lines, so a font height of 16 gives 32 + 32 + 8 = 72.
    item->setSizeHint(QSize(qMax(60, width() - 2 * frameWidth() - 8), 32 + 2 * fontMetrics().height() + 8));
    return row(item);
}

int SideBar::itemTag(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(tagRole).toInt() : 0;
}

void SideBar::setSelectedIndex(int index)
{
    // The blocker silences every signal of this object, currentRowChanged included, until the
    // scope ends.
    const QSignalBlocker block(this);
    setCurrentRow(index);
}

int SideBar::selectedIndex() const { return currentRow(); }

} // namespace quorist::widgets
