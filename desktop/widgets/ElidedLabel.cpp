/*
 * Draws the label's text on one line, cut with a trailing ellipsis to the room left after margin,
 * frame and indent, and shows the full text as a tooltip only while it is cut. textRect is shared
 * by painting and isElided, so both judge against the same width.
 */
#include "widgets/ElidedLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace quorist::widgets {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // An ignored horizontal policy together with zero-width size hints lets the layout shrink the
    // label below its text's width.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize ElidedLabel::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    QRect rect = contentsRect().adjusted(m, m, -m, -m);
    // As QLabel: a negative indent means half the width of an "x" when there is a frame.
    int indent = this->indent();
    if (indent < 0)
        indent = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignLeft)
        rect.setLeft(rect.left() + indent);
    else if (horizontal & Qt::AlignRight)
        rect.setRight(rect.right() - indent);
    return rect;
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > textRect().width();
}

bool ElidedLabel::event(QEvent* event)
{
    // An explicitly set tooltip is left to QLabel; otherwise the event is consumed here, so an
    // uncut text shows no tooltip at all.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect rect = textRect();
    // Elision uses the same rectangle the text is drawn into, keeping the ellipsis point and
    // isElided in agreement.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, rect.width());
    style()->drawItemText(&painter, rect, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace quorist::widgets
