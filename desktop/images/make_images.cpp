// Draws the pictures wardview ships (splash, wizard side picture, side-bar icons, program
// icon) with QPainter. Build and run by hand when a picture changes:
//   g++ -std=c++17 -fPIC make_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_images
//   QT_QPA_PLATFORM=offscreen ./make_images <output folder>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// Two backgrounds and the program icon run a gradient from Navy to Teal. Amber draws the rank line
// and its accents.
const QColor Navy(16, 38, 84);
const QColor Teal(0, 128, 128);
const QColor Amber(240, 168, 32);

// Uses an alpha format with a transparent fill for the PNG icons. Uses an opaque format filled
// with white for the JPG pictures, which cannot keep transparency.
QImage canvas(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.fill(alpha ? Qt::transparent : Qt::white);
    return img;
}

// Rising rank line with points, the motif of the program.
void drawRankLine(QPainter& p, const QRectF& r, const QColor& colour, qreal width)
{
    // Heights are fractions of the rectangle from its top, so smaller values sit higher. The line
    // falls from 0.85 to 0.08, so it climbs from left to right.
    const qreal ys[] = {0.85, 0.70, 0.76, 0.52, 0.58, 0.34, 0.20, 0.08};
    QPainterPath path;
    const int n = sizeof(ys) / sizeof(ys[0]);
    for (int i = 0; i < n; ++i) {
        // Spreads the 8 points evenly over the width. In a 200-wide rectangle they sit about 28.6
        // apart, with the first on the left edge and the last on the right edge.
        QPointF pt(r.left() + r.width() * i / (n - 1), r.top() + r.height() * ys[i]);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // Each point gets a dot whose radius is 1.3 times the line width, so 3.9 for a width of 3.
    p.setBrush(colour);
    for (int i = 0; i < n; ++i)
        p.drawEllipse(QPointF(r.left() + r.width() * i / (n - 1), r.top() + r.height() * ys[i]),
                      width * 1.3, width * 1.3);
}

QImage splash()
{
    QImage img = canvas(450, 300, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top left corner to the bottom right corner.
    QLinearGradient bg(0, 0, 450, 300);
    bg.setColorAt(0, Navy);
    bg.setColorAt(1, Teal);
    p.fillRect(img.rect(), bg);
    // faint grid of a results chart
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Gives 14 vertical lines (x 30 to 420) and 7 horizontal lines (y 160 to 280). The grid covers
    // the lower part and leaves the title area plain.
    for (int x = 30; x < 450; x += 30)
        p.drawLine(x, 150, x, 280);
    for (int y = 160; y < 290; y += 20)
        p.drawLine(20, y, 430, y);
    // bars of market share
    const int bars[] = {30, 55, 45, 80, 70, 105};
    for (int i = 0; i < 6; ++i) {
        // The bars stand on y 280 and are spaced 28 apart starting at x 250. Their opacity rises
        // from 70 to 170 from left to right.
        QRect bar(250 + i * 28, 280 - bars[i], 18, bars[i]);
        p.fillRect(bar, QColor(255, 255, 255, 70 + i * 20));
    }
    // The rank line fills the left half of the grid, and the bars fill the right half.
    drawRankLine(p, QRectF(30, 170, 200, 100), Amber, 3);
    QFont title("DejaVu Sans", 44, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(30, 30, 400, 70), Qt::AlignLeft | Qt::AlignVCenter, "Quorist");
    QFont sub("DejaVu Sans", 13);
    p.setFont(sub);
    p.setPen(QColor(220, 235, 245));
    p.drawText(QRect(33, 95, 400, 24), Qt::AlignLeft, "Search engine rankings and market share");
    QFont small("DejaVu Sans", 9);
    p.setFont(small);
    p.drawText(QRect(33, 122, 400, 18), Qt::AlignLeft, "Version 1.01");
    p.setPen(QColor(255, 255, 255, 160));
    // The loading text is right aligned along the bottom edge.
    p.drawText(QRect(20, 282, 410, 16), Qt::AlignRight, "Loading...");
    return img;
}

QImage wizardPicture()
{
    QImage img = canvas(100, 250, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient, because the picture is tall and narrow.
    QLinearGradient bg(0, 0, 0, 250);
    bg.setColorAt(0, Navy);
    bg.setColorAt(1, Teal);
    p.fillRect(img.rect(), bg);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int y = 20; y < 250; y += 20)
        p.drawLine(8, y, 92, y);
    drawRankLine(p, QRectF(12, 120, 76, 90), Amber, 2.5);
    // magnifying glass
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(255, 255, 255, 50));
    // The handle begins at (62, 77). That is 17 pixels along each axis from the lens centre (45,
    // 60), about 24.04 away, so it starts right on the lens rim.
    p.drawEllipse(QPointF(45, 60), 24, 24);
    p.drawLine(QPointF(62, 77), QPointF(82, 97));
    return img;
}

QImage iconLookup()
{
    QImage img = canvas(32, 32, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Navy, 3));
    p.setBrush(QColor(200, 230, 250));
    // The handle starts at (20, 20). That is just outside the lens of radius 9 around (13, 13), so
    // the lens outline stays whole.
    p.drawEllipse(QPointF(13, 13), 9, 9);
    p.setPen(QPen(Amber, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    return img;
}

QImage iconKeywords()
{
    QImage img = canvas(32, 32, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Navy, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
    p.setPen(QPen(Teal, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(10, 9 + i * 5.5), QPointF(i % 2 ? 18 : 22, 9 + i * 5.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    // The amber disc with a white cross sits over the page's bottom right corner.
    p.drawEllipse(QPointF(25, 25), 5, 5);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(25, 22), QPointF(25, 28));
    p.drawLine(QPointF(22, 25), QPointF(28, 25));
    return img;
}

QImage iconHistory()
{
    QImage img = canvas(32, 32, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Navy, 2));
    // The two axes form an L, and the red rank line sits inside it.
    p.drawLine(4, 3, 4, 28);
    p.drawLine(4, 28, 29, 28);
    drawRankLine(p, QRectF(7, 6, 21, 18), QColor(200, 30, 30), 1.6);
    return img;
}

QImage iconMarketShare()
{
    QImage img = canvas(32, 32, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(3, 3, 26, 26);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Teal);
    // Angles are in sixteenths of a degree. The slices cover 150, 80 and 70 degrees from 90
    // onward. That leaves the 60 degrees from 30 to 90 for amber.
    p.drawPie(r, 90 * 16, 150 * 16);
    p.setBrush(Navy);
    p.drawPie(r, 240 * 16, 80 * 16);
    p.setBrush(QColor(120, 170, 210));
    p.drawPie(r, 320 * 16, 70 * 16);
    p.setBrush(Amber);
    // The amber slice is shifted 1.5 right and up, so it stands out from the pie.
    p.drawPie(r.translated(1.5, -1.5), 30 * 16, 60 * 16);
    return img;
}

QImage programIcon(int size)
{
    QImage img = canvas(size, size, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 32-unit grid whatever the size. For size 64 every coordinate and pen width
    // doubles.
    p.scale(size / 32.0, size / 32.0);
    QLinearGradient bg(0, 0, 32, 32);
    bg.setColorAt(0, Navy);
    bg.setColorAt(1, Teal);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(Qt::white, 3.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(15, 15), 8.5, 8.5);
    p.setPen(QPen(Amber, 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(26, 26));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text needs a QGuiApplication to exist.
    QGuiApplication app(argc, argv);
    // Without an argument, the pictures go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Every save is tried even after one fails. ok collects the results, so the exit code is 1 if
    // any save failed.
    bool ok = splash().save(out + "/splash.jpg", "JPG", 90);
    ok &= wizardPicture().save(out + "/wizard.jpg", "JPG", 90);
    ok &= iconLookup().save(out + "/lookup.png");
    ok &= iconKeywords().save(out + "/keywords.png");
    ok &= iconHistory().save(out + "/history.png");
    ok &= iconMarketShare().save(out + "/marketshare.png");
    ok &= programIcon(32).save(out + "/quorist.png");
    ok &= programIcon(64).save(out + "/quorist64.png");
    return ok ? 0 : 1;
}
