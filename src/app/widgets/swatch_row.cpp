/*
 * Draws a row of colour circles and reports picks. current_ is the colour shown as selected, and
 * focusIndex_ is the circle the keyboard points at. A click or Space/Enter only emits picked and
 * leaves current_ unchanged; the selection moves once setCurrent is called. Positions are mirrored
 * in right-to-left layouts, and mouse hit tests and arrow keys use the same mirroring.
 */
#include "widgets/swatch_row.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "theme/material_theme.h"

namespace quillon {

namespace {
// Room around each circle for the selection ring and the focus layer.
constexpr int kMargin = 4;
} // namespace

SwatchRow::SwatchRow(std::vector<uint32_t> colors, QWidget *parent) : QWidget(parent), colors_(std::move(colors))
{
    setObjectName(QStringLiteral("themeSwatches"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwatchRow::setCurrent(uint32_t argb)
{
    // A colour that is not in the row is still stored, but then no circle is drawn as selected and
    // focusIndex_ keeps its old value.
    current_ = argb;
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i] == argb)
            focusIndex_ = int(i);
    update();
}

QRect SwatchRow::swatchRect(int index) const
{
    // Index 2 gives x = 4 + 2 × 38 = 80. Right to left, in a 112 px wide row, it becomes 112 - 80
    // - 28 = 4.
    int x = kMargin + index * (kSize + kGap);
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - kSize;
    return QRect(x, kMargin, kSize, kSize);
}

QSize SwatchRow::sizeHint() const
{
    const int n = int(colors_.size());
    // Three colours give 8 + 84 + 20 = 112 px wide by 36 px high.
    return QSize(2 * kMargin + n * kSize + std::max(0, n - 1) * kGap, 2 * kMargin + kSize);
}

void SwatchRow::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < colors_.size(); ++i) {
        const QRectF r = swatchRect(int(i));
        const bool selected = colors_[i] == current_;
        // The focus layer is drawn only while the widget has focus, behind the focused circle and
        // kMargin larger on every side.
        if (hasFocus() && int(i) == focusIndex_) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(c.onSurface, 0.12));
            p.drawEllipse(r.adjusted(-kMargin, -kMargin, kMargin, kMargin));
        }
        p.setPen(selected ? QPen(c.onSurface, 2) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(colors_[i]));
        // The circle is inset by 1 px, so a selected circle's 2 px ring stays inside its square.
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        if (selected) {
            QPainterPath tick;
            // The check mark's points are fractions of the circle's box, so the mark scales with
            // kSize.
            tick.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
            tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
            tick.lineTo(r.left() + r.width() * 0.73, r.top() + r.height() * 0.36);
            p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
}

void SwatchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (size_t i = 0; i < colors_.size(); ++i) {
        // The hit area extends half a gap sideways and kMargin vertically, so a click in the space
        // between two circles goes to the nearer one.
        if (swatchRect(int(i)).adjusted(-kGap / 2, -kMargin, kGap / 2, kMargin).contains(event->position().toPoint())) {
            focusIndex_ = int(i);
            Q_EMIT picked(colors_[i]);
            return;
        }
    }
}

void SwatchRow::keyPressEvent(QKeyEvent *event)
{
    const int n = int(colors_.size());
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    switch (event->key()) {
    case Qt::Key_Right:
        // Adding n keeps the value non-negative before the modulo. For example, with 5 colours,
        // index 0 moving back gives (0 - 1 + 5) % 5 = 4. Right to left, forward is -1, so Right
        // still moves visually right.
        focusIndex_ = (focusIndex_ + forward + n) % n;
        update();
        return;
    case Qt::Key_Left:
        focusIndex_ = (focusIndex_ - forward + n) % n;
        update();
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusIndex_ >= 0 && focusIndex_ < n)
            Q_EMIT picked(colors_[size_t(focusIndex_)]);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SwatchRow::focusInEvent(QFocusEvent *event)
{
    // Repaints so the focus layer appears or disappears.
    update();
    QWidget::focusInEvent(event);
}

void SwatchRow::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace quillon
