/*
 * Draws the application's line icons by wrapping a fixed SVG outline in an svg element whose
 * stroke is the requested colour, then rendering it with QSvgRenderer. paint() is the one drawing
 * path: pixmap() renders through it into a cleared, device-pixel-sized buffer, and icon() gathers
 * pixmaps at four sizes into one QIcon.
 */
#include "widgets/icons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace quillon::icons {

namespace {

// Stroked outlines on a 24 × 24 grid; "currentColor" is replaced by the tint.
const char *svgBody(IconName name)
{
    switch (name) {
    case IconName::notes:
        return "<rect x='4.5' y='3' width='15' height='18' rx='2.5'/>"
               "<path d='M8 8h8M8 12h8M8 16h5'/>";
    case IconName::history:
        return "<path d='M4.2 12a7.8 7.8 0 1 0 2.3-5.5'/><path d='M4 4.5v4h4'/>"
               "<path d='M12 8v4.4l3 1.8'/>";
    case IconName::personOutline:
        return "<circle cx='12' cy='8' r='3.6'/>"
               "<path d='M4.8 20c0-3.6 3.2-6 7.2-6s7.2 2.4 7.2 6'/>";
    case IconName::documentOutline:
        return "<path d='M13.5 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8.5z'/>"
               "<path d='M13.5 3v5.5H19'/><path d='M8.5 13h7M8.5 16.5h5'/>";
    case IconName::close:
        return "<path d='M6 6l12 12M18 6L6 18'/>";
    }
    return "";
}

QByteArray svg(IconName name, const QColor &color)
{
    // color.name() gives #rrggbb without alpha, so the colour's transparency is applied by paint()
    // through the painter's opacity instead.
    return QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                             "stroke='") +
           color.name().toLatin1() +
           QByteArrayLiteral("' stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round'>") +
           svgBody(name) + QByteArrayLiteral("</svg>");
}

} // namespace

void paint(QPainter &painter, IconName name, const QRectF &rect, const QColor &color)
{
    // The SVG is rebuilt and parsed on each call, so every paint honours the colour passed in.
    QSvgRenderer renderer(svg(name, color));
    painter.save();
    // Multiplies onto the painter's own opacity: a tint at alpha 0.5 drawn at opacity 0.8 ends up
    // at 0.4.
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

QPixmap pixmap(IconName name, int size, const QColor &color, qreal devicePixelRatio)
{
    // A 24 px icon at ratio 2 gets a 48 × 48 buffer; the ratio set next keeps its logical size at
    // 24.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap's contents are undefined, so it is cleared before the strokes are drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, name, QRectF(0, 0, size, size), color);
    return pm;
}

QIcon icon(IconName name, const QColor &color)
{
    QIcon result;
    // Renders at ratio 1 in four logical sizes; QIcon picks the closest one for each requested
    // size.
    for (int size : {16, 24, 32, 48})
        result.addPixmap(pixmap(name, size, color));
    return result;
}

} // namespace quillon::icons
