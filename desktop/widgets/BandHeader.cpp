/*
 * Draws a row of band captions above a QHeaderView, reading the header's live column order, sizes
 * and hidden state on every paint. setBands stores captions, alignments and each logical column's
 * band. setOffset moves the drawing so it lines up with the header's viewport. spans() turns the
 * shown columns into runs of one band, and paintEvent draws each run as a header section.
 */
#include "widgets/BandHeader.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

namespace quorist::widgets {

BandHeader::BandHeader(QHeaderView* header, QWidget* parent) : QWidget(parent), m_header(header)
{
    // Width follows the layout; height stays at sizeHint, which copies the column header's height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BandHeader::setBands(const QStringList& captions, const std::vector<Qt::Alignment>& alignments,
                          const std::vector<int>& columnBands)
{
    m_captions = captions;
    m_alignments = alignments;
    m_columnBands = columnBands;
    update();
}

void BandHeader::setOffset(int x)
{
    // Repaints only when the offset really changes.
    if (m_offset != x) {
        m_offset = x;
        update();
    }
}

std::vector<BandHeader::Span> BandHeader::spans() const
{
    std::vector<Span> out;
    // Walks the columns in visual order, so a moved column shows up where the user sees it.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical < 0 || m_header->isSectionHidden(logical))
            continue;
        // A column past the end of the band list counts as band 0.
        const int band = logical < static_cast<int>(m_columnBands.size()) ? m_columnBands[logical] : 0;
        const int left = m_header->sectionViewportPosition(logical) + m_offset;
        const int width = m_header->sectionSize(logical);
        // A column joins the previous span only if it has the same band and starts exactly where
        // that span ends. For example, band 0 columns at left 0 (width 50) and left 50 (width 60)
        // merge into {0, 0, 110}. A column of another band between them splits band 0 into two
        // spans.
        if (!out.empty() && out.back().band == band && out.back().left + out.back().width == left)
            out.back().width += width;
        else
            out.push_back({band, left, width});
    }
    return out;
}

QSize BandHeader::sizeHint() const { return QSize(200, m_header->sizeHint().height()); }

void BandHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Clips to the header viewport's area, so spans scrolled off to the left are not drawn past
    // it.
    p.setClipRect(QRect(m_offset, 0, m_header->viewport()->width(), height()));
    for (const Span& s : spans()) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = QRect(s.left, 0, s.width, height());
        opt.text = m_captions.value(s.band);
        // A band with no alignment entry is left aligned. value() gives an empty caption for a
        // band with no caption.
        opt.textAlignment = (s.band < static_cast<int>(m_alignments.size()) ? m_alignments[s.band] : Qt::AlignLeft)
            | Qt::AlignVCenter;
        opt.section = s.band;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    }
}

} // namespace quorist::widgets
