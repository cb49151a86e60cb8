#include "widgets/ComboEditor.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace quorist::widgets {

// setComboEditorData selects the item whose text equals the cell's edit value. findText returns -1
// when there is none, which leaves no item chosen.
bool setComboEditorData(QWidget* editor, const QModelIndex& index)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return false;
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    return true;
}

bool setComboModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return false;
    // With no item chosen, the model is left as it was.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
    return true;
}

} // namespace quorist::widgets
