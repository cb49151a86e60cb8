#pragma once
// A one-line label that takes the width its layout gives it: a text too long for it is drawn
// cut short with an ellipsis, and the whole text shows as its tooltip (unless a tooltip of its
// own is set). Its text never widens the window it sits in; text() is always the whole text.

#include <QLabel>

namespace quorist::widgets {

class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text is cut short at the present width.
    bool isElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The room for the text: the contents less margin and the indent on the aligned side.
    QRect textRect() const;
};

} // namespace quorist::widgets
