#pragma once
// The data transfer of a drop-down cell editor, shared by the item delegates: the editor shows
// the cell's value as its choice (none when the value is not in the list), and a cell takes
// the editor's text only when a choice is made, so a value outside the list is kept.

class QAbstractItemModel;
class QModelIndex;
class QWidget;

namespace quorist::widgets {

// Each returns false when `editor` is no combo box, leaving it to the delegate's own handling.
bool setComboEditorData(QWidget* editor, const QModelIndex& index);
bool setComboModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index);

} // namespace quorist::widgets
