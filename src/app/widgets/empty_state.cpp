/*
 * Draws a centred icon above one line of text in the on-surface-variant colour. The static paint
 * lets any widget draw the same picture into any rectangle; paintEvent uses it over an opaque
 * surface fill. sizeHint measures with the same 16 px font.
 */
#include "widgets/empty_state.h"

#include <QPainter>

#include "theme/material_theme.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {
constexpr int kIconSize = 48;
constexpr int kGap = 12;
constexpr int kTextPixels = 16;
} // namespace

EmptyState::EmptyState(const QString &icon, const QString &text, QWidget *parent)
    : QWidget(parent), icon_(icon), text_(text)
{
    // This attribute holds because paintEvent fills its whole rectangle before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(text);
}

void EmptyState::setText(const QString &text)
{
    text_ = text;
    setAccessibleName(text);
    update();
}

QSize EmptyState::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(kTextPixels);
    const QFontMetrics fm(f);
    // Example: text 200 px wide with a 20 px line height gives 232 by 112, which is 48 + 12 + 20 +
    // 32 in height.
    return {fm.horizontalAdvance(text_) + 32, kIconSize + kGap + fm.height() + 32};
}

void EmptyState::paint(QPainter &p, const QRect &r, const QString &icon, const QString &text, const QFont &base)
{
    const ColorScheme &s = MaterialTheme::scheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = base;
    f.setPixelSize(kTextPixels);
    const QFontMetrics fm(f);
    const int total = kIconSize + kGap + fm.height();
    // The icon and the text are centred as one block. Example: a rectangle 300 high and a block 80
    // high give a top 110 px down.
    const int top = r.top() + (r.height() - total) / 2;
    materialIcons::paint(p, icon, QRectF(r.left() + (r.width() - kIconSize) / 2.0, top, kIconSize, kIconSize),
                         s.onSurfaceVariant);
    p.setFont(f);
    p.setPen(s.onSurfaceVariant);
    // The text is not elided; it is centred across the whole rectangle, directly below the icon
    // and the gap.
    p.drawText(QRect(r.left(), top + kIconSize + kGap, r.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    p.restore();
}

void EmptyState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MaterialTheme::scheme().surface);
    paint(p, rect(), icon_, text_, font());
}

} // namespace quillon
