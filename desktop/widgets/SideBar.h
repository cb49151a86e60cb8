#pragma once
// Side bar of one group of large (32x32) icon items with captions, each carrying a tag.
// A click emits itemClicked; marking an item selected from code emits nothing.

#include <QIcon>
#include <QListWidget>
#include <QString>

namespace quorist::widgets {

class SideBar final : public QListWidget {
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);

    int addItem(const QIcon& icon, const QString& caption, int tag); // returns the item index
    int itemTag(int index) const;                                    // 0 when out of range
    void setSelectedIndex(int index); // highlights only
    int selectedIndex() const;        // -1 when none

signals:
    void itemClicked(int index, int tag);
};

} // namespace quorist::widgets
