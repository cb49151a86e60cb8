/*
 * Draws and edits grid cells. initStyleOption copies a valid foreground colour from the model into
 * both the normal and the highlighted text colour, so a coloured cell keeps its colour when
 * selected. setEditorData and setModelData first offer the editor to the combo helpers and use the
 * stock delegate only when a helper returns false.
 */
#include "widgets/GridItemDelegate.h"

#include "widgets/ComboEditor.h"
#include "widgets/GridProxyModel.h"

#include <QComboBox>

namespace quorist::widgets {

void GridItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QColor>() && fg.value<QColor>().isValid()) {
        const QColor color = fg.value<QColor>();
        option->palette.setColor(QPalette::Text, color);
        option->palette.setColor(QPalette::HighlightedText, color);
    }
}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const QStringList pickList = index.data(GridProxyModel::PickListRole).toStringList();
    // An empty or missing pick list means the column gets the ordinary editor for its value type.
    if (pickList.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->addItems(pickList);
    combo->setMaxVisibleItems(20);
    return combo;
}

void GridItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (!setComboEditorData(editor, index))
        QStyledItemDelegate::setEditorData(editor, index);
}

void GridItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (!setComboModelData(editor, model, index))
        QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace quorist::widgets
