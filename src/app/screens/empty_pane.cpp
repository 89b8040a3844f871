#include "screens/empty_pane.h"

#include <QPainter>

#include "theme/material_theme.h"
#include "widgets/icons.h"
#include "l10n/app_localizations.h"

namespace quillon {

namespace {
constexpr int kIconSize = 48;
constexpr int kGap = 12;
} // namespace

EmptyPane::EmptyPane(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

QString EmptyPane::text() const { return AppL10n::of().pickNote(); }

void EmptyPane::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), s.surface);
    QFont f = font();
    f.setPixelSize(16);
    const QFontMetrics fm(f);
    const int total = kIconSize + kGap + fm.height();
    const int top = (height() - total) / 2;
    icons::paint(p, IconName::documentOutline, QRectF((width() - kIconSize) / 2.0, top, kIconSize, kIconSize),
                 s.onSurfaceVariant);
    p.setFont(f);
    p.setPen(s.onSurfaceVariant);
    p.drawText(QRect(0, top + kIconSize + kGap, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace quillon
