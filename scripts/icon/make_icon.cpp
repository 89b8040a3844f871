// Draws the application icon (assets/icon_1024.png): a blue tile with a note page and a quill.
// Build and run once from the repository root:
//   g++ -std=c++20 -fPIC scripts/icon/make_icon.cpp -o /tmp/make_icon $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_icon assets/icon_1024.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const char *out = argc > 1 ? argv[1] : "icon_1024.png";
    constexpr int S = 1024;
    QImage img(S, S, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Tile: the brand blue, lighter towards the top left, with a soft glow.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, S, S), 224, 224);
    QLinearGradient bg(0, 0, S, S);
    bg.setColorAt(0, QColor(0x6A, 0x98, 0xFF));
    bg.setColorAt(0.55, QColor(0x4C, 0x7D, 0xF0));
    bg.setColorAt(1, QColor(0x2B, 0x4B, 0xB8));
    p.fillPath(tile, bg);
    QRadialGradient glow(QPointF(S * 0.28, S * 0.2), S * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(tile, glow);

    // Page, turned a little, with a shadow and ruled lines.
    p.save();
    p.translate(S * 0.44, S * 0.54);
    p.rotate(-6);
    const QRectF page(-230, -290, 460, 580);
    for (int i = 0; i < 14; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(page.translated(0, 18).adjusted(-i, -i, i, i), 48 + i, 48 + i);
        p.fillPath(shadow, QColor(10, 25, 80, 7));
    }
    QPainterPath pagePath;
    pagePath.addRoundedRect(page, 48, 48);
    QLinearGradient paper(0, page.top(), 0, page.bottom());
    paper.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    paper.setColorAt(1, QColor(0xEE, 0xF2, 0xFF));
    p.fillPath(pagePath, paper);
    p.setPen(QPen(QColor(0x4C, 0x7D, 0xF0), 30, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-150, -170), QPointF(60, -170));
    p.setPen(QPen(QColor(0xB9, 0xCB, 0xF7), 26, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const double y = -80 + i * 80;
        p.drawLine(QPointF(-150, y), QPointF(i == 3 ? 20 : 150, y));
    }
    p.restore();

    // Quill, drawn on a layer of its own so the gaps between its barbs are truly empty.
    QImage layer(S, S, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter q(&layer);
    q.setRenderHint(QPainter::Antialiasing);
    q.translate(S * 0.60, S * 0.43);
    q.rotate(36);
    // Local frame: the shaft runs from the tip (0, -380) down to the base (0, 300).
    QPainterPath vane;
    vane.moveTo(6, 240);
    vane.cubicTo(-60, 160, -125, 10, -112, -120);
    vane.cubicTo(-100, -250, -40, -340, 4, -385);
    vane.cubicTo(60, -320, 118, -210, 112, -80);
    vane.cubicTo(106, 40, 60, 170, 6, 240);
    QLinearGradient feather(-120, 0, 120, 0);
    feather.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    feather.setColorAt(0.5, QColor(0xF4, 0xF7, 0xFF));
    feather.setColorAt(1, QColor(0xD2, 0xDF, 0xFF));
    q.fillPath(vane, feather);
    // Gaps between barbs: slanted cuts from the edges towards the shaft.
    q.setCompositionMode(QPainter::CompositionMode_Clear);
    q.setPen(QPen(Qt::black, 9, Qt::SolidLine, Qt::RoundCap));
    q.drawLine(QPointF(-130, -40), QPointF(-60, -4));
    q.drawLine(QPointF(-120, -190), QPointF(-62, -150));
    q.drawLine(QPointF(130, -150), QPointF(66, -108));
    q.drawLine(QPointF(120, 20), QPointF(60, 60));
    q.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath shaft;
    shaft.moveTo(4, -370);
    shaft.cubicTo(8, -200, 10, 40, 0, 300);
    q.setPen(QPen(QColor(0x2B, 0x4B, 0xB8), 12, Qt::SolidLine, Qt::RoundCap));
    q.drawPath(shaft);
    // Nib: a split metal point below the feather.
    QPainterPath nib;
    nib.moveTo(-24, 290);
    nib.cubicTo(-24, 330, -12, 370, 0, 420);
    nib.cubicTo(12, 370, 24, 330, 24, 290);
    nib.closeSubpath();
    q.fillPath(nib, QColor(0x1E, 0x2F, 0x7A));
    q.setPen(QPen(QColor(0xDC, 0xE6, 0xFF), 4, Qt::SolidLine, Qt::RoundCap));
    q.drawLine(QPointF(0, 330), QPointF(0, 395));
    q.end();

    // A soft shadow under the quill, then the quill.
    QImage shadow = layer.copy();
    {
        QPainter sp(&shadow);
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shadow.rect(), QColor(10, 25, 80, 90));
    }
    // Blur by shrinking and enlarging again.
    shadow = shadow.scaled(S / 16, S / 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .scaled(S, S, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPointF(14, 22), shadow);
    p.drawImage(QPointF(0, 0), layer);
    p.end();

    if (!img.save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return 0;
}
