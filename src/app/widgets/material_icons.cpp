/*
 * Draws Material icon ligatures with a font loaded once from a fixed system path. paint() draws a
 * ligature name as a glyph, pixmap() renders it into a transparent, DPI-scaled pixmap, and icon()
 * builds normal and disabled pixmaps. When the font is missing, every drawing call does nothing,
 * so the pixmaps stay transparent.
 */
#include "widgets/material_icons.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>

namespace quillon::materialIcons {

namespace {
const QString &family()
{
    // The lambda runs once. A missing file or a failed font load leaves an empty family name, and
    // that empty name is what available() checks.
    static const QString name = [] {
        const QString path =
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        if (!QFile::exists(path))
            return QString();
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.first();
    }();
    return name;
}
} // namespace

bool available() { return !family().isEmpty(); }

void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    if (!available())
        return;
    QFont font(family());
    // The glyph size is the rectangle's smaller side, so a 24 × 32 rectangle draws a 24 px icon.
    font.setPixelSize(int(std::min(rect.width(), rect.height())));
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // The backing store is scaled by the ratio: size 24 at ratio 2 gives 48 × 48 device pixels,
    // drawn as 24 × 24 logical.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, name, QRectF(0, 0, size, size), color);
    }
    return pm;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, size, color), QIcon::Normal);
    QColor disabled = color;
    // The disabled form is the same glyph at 38 % opacity.
    disabled.setAlphaF(0.38f);
    icon.addPixmap(pixmap(name, size, disabled), QIcon::Disabled);
    return icon;
}

} // namespace quillon::materialIcons
