#pragma once
// Tree view of the grid: draws group rows across the whole width, keeps cell colours from
// the model for selected rows too, and hands typed text to the grid's incremental search.

#include <QElapsedTimer>
#include <QTreeView>

#include <functional>

namespace quorist::widgets {

class GridTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit GridTreeView(QWidget* parent = nullptr);

    // Called with the typed text (accumulated until a pause); returns true when found.
    void setSearchHandler(std::function<bool(const QString&)> handler) { m_search = std::move(handler); }

    void keyboardSearch(const QString& search) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QRect groupBranchRect(const QModelIndex& index, const QRect& rowRect) const;

    std::function<bool(const QString&)> m_search;
    QString m_buffer;
    QElapsedTimer m_sinceLastKey;
};

} // namespace quorist::widgets
