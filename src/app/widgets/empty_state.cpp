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
    return {fm.horizontalAdvance(text_) + 32, kIconSize + kGap + fm.height() + 32};
}

void EmptyState::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), s.surface);
    QFont f = font();
    f.setPixelSize(kTextPixels);
    const QFontMetrics fm(f);
    const int total = kIconSize + kGap + fm.height();
    const int top = (height() - total) / 2;
    materialIcons::paint(p, icon_, QRectF((width() - kIconSize) / 2.0, top, kIconSize, kIconSize),
                         s.onSurfaceVariant);
    p.setFont(f);
    p.setPen(s.onSurfaceVariant);
    p.drawText(QRect(0, top + kIconSize + kGap, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text_);
}

} // namespace quillon
