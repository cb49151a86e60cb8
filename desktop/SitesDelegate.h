#pragma once
// In-place editors of the site grid: a text box for the domain (at most 100 characters, the
// column's size) and a drop-down restricted to the site types. Enter, like Tab, commits the
// cell and moves to the next one. The dialog can commit an editor that is still open, as
// leaving the grid for one of its buttons does.

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

namespace quorist::desktop {

class SitesDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int SiteLength = 100;

    explicit SitesDelegate(QObject* parent = nullptr);

    // "Affiliate", "Competitor", "Feeder", "Main Site", "Other".
    static const QStringList& SiteTypes();

    // Writes an open editor's text into the model and closes it; false when none is open.
    bool commitOpenEditor();
    QWidget* openEditor() const { return m_editor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<QWidget> m_editor;
};

} // namespace quorist::desktop
