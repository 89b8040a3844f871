#pragma once
// Material icons from the "Material Icons" ligature font (Debian's
// fonts-material-design-icons-iconfont): an icon is named by its ligature ("folder",
// "chevron_right", "lock", …) and tinted when drawn. When the font is missing the icons are
// empty and every control still shows its tooltip or label.
#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace quillon::materialIcons {

// The glyph centred in rect.
void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color);
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 2.0);
// Normal and disabled (38 % opacity) forms for buttons.
QIcon icon(const QString &name, const QColor &color, int size = 24);
bool available();

} // namespace quillon::materialIcons
