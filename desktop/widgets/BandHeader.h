#pragma once
// Row of band captions above a grid's column header; each band spans the shown columns
// that belong to it (a band split by a moved column is drawn in pieces).

#include <QStringList>
#include <QWidget>

#include <vector>

class QHeaderView;

namespace quorist::widgets {

class BandHeader final : public QWidget {
    Q_OBJECT
public:
    BandHeader(QHeaderView* header, QWidget* parent = nullptr);

    // Captions and alignments of the bands, and each column's band (by logical column).
    void setBands(const QStringList& captions, const std::vector<Qt::Alignment>& alignments,
                  const std::vector<int>& columnBands);
    // Horizontal offset of the header's viewport inside this widget's coordinates.
    void setOffset(int x);

    struct Span {
        int band;
        int left;  // in this widget
        int width;
    };
    std::vector<Span> spans() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHeaderView* m_header;
    QStringList m_captions;
    std::vector<Qt::Alignment> m_alignments;
    std::vector<int> m_columnBands;
    int m_offset = 0;
};

} // namespace quorist::widgets
