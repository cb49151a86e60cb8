/*
 * Strip of buttons for grouped columns, laid out from left to right by caption width. Dropping
 * data of the column MIME type emits groupRequested with a level counted from the button centres
 * left of the drop point; pressing and dragging a button starts a move drag carrying "p:" plus its
 * column. setGroups must get captions in the same order as columns: the layout uses the captions,
 * while hit tests, drags and drops use the columns.
 */
#include "widgets/GroupPanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace quorist::widgets {

namespace {
// The macro only marks the text for extraction; paintEvent translates it with tr, whose context is
// this class.
const char* const hint = QT_TRANSLATE_NOOP("GroupPanel", "Drag a column header here to group by that column");
constexpr int margin = 6;
constexpr int spacing = 8;
}

QString GroupPanel::mimeType() { return QStringLiteral("application/x-quorist-grid-column"); }

GroupPanel::GroupPanel(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
}

void GroupPanel::setGroups(const std::vector<int>& columns, const QStringList& captions)
{
    m_columns = columns;
    m_captions = captions;
    updateGeometry();
    update();
}

QSize GroupPanel::sizeHint() const
{
    // Height is one text line plus 8 px of button padding, plus the margin above and below; the
    // width is only a hint, as the size policy expands horizontally.
    const int h = fontMetrics().height() + 8;
    return QSize(200, h + 2 * margin);
}

QSize GroupPanel::minimumSizeHint() const { return sizeHint(); }

QRect GroupPanel::buttonRect(int i) const
{
    // Each button is its caption width plus 16 px, and x adds up earlier buttons and the spacing:
    // with margin 6, spacing 8 and captions 40 and 30 px wide, button 0 spans x 6 to 61 and button
    // 1 starts at x 70.
    const int h = fontMetrics().height() + 8;
    int x = margin;
    for (int k = 0; k < i; ++k)
        x += fontMetrics().horizontalAdvance(m_captions.value(k)) + 16 + spacing;
    return QRect(x, margin, fontMetrics().horizontalAdvance(m_captions.value(i)) + 16, h);
}

int GroupPanel::buttonAt(const QPoint& pos) const
{
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        if (buttonRect(i).contains(pos))
            return i;
    return -1;
}

int GroupPanel::levelAt(const QPoint& pos) const
{
    // Buttons run left to right, so this is the number of button centres left of the point: 0 left
    // of every centre, the button count past the last one.
    int level = 0;
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        if (buttonRect(i).center().x() < pos.x())
            level = i + 1;
    return level;
}

void GroupPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_columns.empty()) {
        p.setPen(palette().color(QPalette::Dark).darker(150));
        p.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter, tr(hint));
        return;
    }
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = buttonRect(i);
        opt.text = m_captions.value(i);
        opt.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
        // From the second button on, a line joins it to the previous one across the spacing gap at
        // mid-height.
        if (i > 0) {
            const QRect prev = buttonRect(i - 1);
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(prev.right() + 1, prev.center().y(), opt.rect.left() - 1, prev.center().y());
        }
    }
}

void GroupPanel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a button arms a drag; the position is kept in every case as the start
    // for the distance test.
    m_pressed = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
}

void GroupPanel::mouseMoveEvent(QMouseEvent* event)
{
    // The drag starts only once the pointer has moved the platform start-drag distance with the
    // left button held.
    if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int column = m_columns[m_pressed];
    // Cleared before exec, which runs until the drop, so later moves of the same press start no
    // second drag.
    m_pressed = -1;
    auto* mime = new QMimeData;
    mime->setData(mimeType(), QByteArray("p:") + QByteArray::number(column));
    auto* drag = new QDrag(this);
    // setMimeData hands the QMimeData to the drag, which owns it from then on.
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the grid column type is accepted, on enter and on every move, so other drags show no
    // drop.
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
}

void GroupPanel::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent* event)
{
    const QByteArray data = event->mimeData()->data(mimeType());
    // A payload shorter than three bytes cannot hold the prefix and one digit; such drops are not
    // accepted.
    if (data.size() < 3)
        return;
    const int column = data.mid(2).toInt();
    const QPoint pos = event->position().toPoint();
    // With buttons for columns 5 and 2, dropping column 5 right of both centres gives level 1, not
    // 2.
    int level = 0;
    // Levels are counted among the other buttons, so a button dropped on itself stays put.
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        if (m_columns[i] != column && buttonRect(i).center().x() < pos.x())
            ++level;
    event->acceptProposedAction();
    emit groupRequested(column, level);
}

} // namespace quorist::widgets
