#pragma once
// Strip above the grid holding one button per grouped column, outermost first. Column
// headers dropped on it group by that column (at the drop position); a button dragged
// out of it and dropped on the header ungroups its column.

#include <QString>
#include <QWidget>

#include <vector>

namespace quorist::widgets {

class GroupPanel final : public QWidget {
    Q_OBJECT
public:
    // MIME type of a dragged grid column; the data is the column index in decimal.
    static QString mimeType();

    explicit GroupPanel(QWidget* parent = nullptr);

    // Captions of the grouped columns, outermost first, with their column indexes.
    void setGroups(const std::vector<int>& columns, const QStringList& captions);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void groupRequested(int column, int level); // a column dropped at that level
    void ungroupRequested(int column);          // a button dragged out and dropped elsewhere

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRect buttonRect(int i) const;
    int buttonAt(const QPoint& pos) const;
    int levelAt(const QPoint& pos) const;

    std::vector<int> m_columns;
    QStringList m_captions;
    int m_pressed = -1;
    QPoint m_pressPos;
};

} // namespace quorist::widgets
