#pragma once
// The application's line icons, drawn on a 24-unit grid and tinted at paint time.
#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace quillon {

enum class IconName { notes, history, personOutline, documentOutline, close };

namespace icons {
// Paints the icon into `rect` in `color`.
void paint(QPainter &painter, IconName name, const QRectF &rect, const QColor &color);
// The icon as a device-pixel-ratio-aware pixmap of `size` logical pixels.
QPixmap pixmap(IconName name, int size, const QColor &color, qreal devicePixelRatio = 1.0);
QIcon icon(IconName name, const QColor &color);
} // namespace icons

} // namespace quillon
