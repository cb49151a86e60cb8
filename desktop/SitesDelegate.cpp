/*
 * Supplies the editors of the sites grid: a fixed, non-editable list of site types for the site
 * type column and a frameless line edit limited to SiteLength characters elsewhere. The editor
 * created last is remembered so commitOpenEditor can commit and close it from outside the view,
 * and Return or Enter commits and moves to the next item. Values pass through the combo helpers
 * first, falling back to the default behaviour.
 */
#include "desktop/SitesDelegate.h"

#include "desktop/SitesModel.h"
#include "widgets/ComboEditor.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace quorist::desktop {

SitesDelegate::SitesDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

const QStringList& SitesDelegate::SiteTypes()
{
    // Built once on first call; the order here is the order the combo shows.
    static const QStringList types = {QStringLiteral("Affiliate"), QStringLiteral("Competitor"),
                                      QStringLiteral("Feeder"), QStringLiteral("Main Site"),
                                      QStringLiteral("Other")};
    return types;
}

QWidget* SitesDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    if (index.column() == SitesModel::ColumnSiteType) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->addItems(SiteTypes());
        combo->setMaxVisibleItems(20);
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setMaxLength(SiteLength);
        line->setFrame(false);
        editor = line;
    }
    // Only the most recent editor is tracked; destroyEditor clears the pointer when that editor
    // goes.
    m_editor = editor;
    return editor;
}

void SitesDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void SitesDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (!widgets::setComboEditorData(editor, index))
        QStyledItemDelegate::setEditorData(editor, index);
}

void SitesDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (!widgets::setComboModelData(editor, model, index))
        QStyledItemDelegate::setModelData(editor, model, index);
}

bool SitesDelegate::commitOpenEditor()
{
    // Returns false when no editor is open; otherwise the value is written to the model before the
    // editor closes without moving on.
    QWidget* editor = m_editor;
    if (!editor)
        return false;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool SitesDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are consumed here so the editor never sees them; other keys go to the
        // default filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace quorist::desktop
