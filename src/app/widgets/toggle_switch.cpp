/*
 * A fixed-size on/off switch whose only state is checked_. setChecked changes it silently, while
 * toggle, which a left click released inside the widget or Space/Enter calls, flips it and emits
 * toggled. paintEvent derives the whole picture from checked_, focus and the enabled state.
 */
#include "widgets/toggle_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/material_theme.h"

namespace quillon {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toggleSwitch"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A fixed size keeps the drawing geometry constant: the track is always 50 × 30 with radius
    // 15.
    setFixedSize(sizeHint());
}

void ToggleSwitch::setChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    update();
}

void ToggleSwitch::toggle()
{
    checked_ = !checked_;
    update();
    Q_EMIT toggled(checked_);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is drawn inset once more, to 48 × 28 with radius 14, so the 2 px outline of the
    // off state stays within the widget.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    // A disabled switch draws its colours at 38 % opacity, except the off-state fill.
    const double opacity = isEnabled() ? 1.0 : 0.38;
    if (checked_) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.primary, opacity));
    } else {
        p.setPen(QPen(withOpacity(c.outline, opacity), 2));
        p.setBrush(c.surfaceContainerHighest);
    }
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    // The handle: small and outlined when off, large and in the on-primary colour when on.
    const double d = checked_ ? 24 : 16;
    // The handle sits one radius in from the track's end. With the track spanning x 1 to 51, on
    // gives cx 36 and a 24 px handle from 24 to 48; off gives cx 16 and a 16 px handle from 8 to
    // 24.
    const double cx = checked_ ? track.right() - radius : track.left() + radius;
    const QRectF handle(cx - d / 2, track.center().y() - d / 2, d, d);
    if (hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(checked_ ? c.primary : c.onSurface, 0.12));
        // The focus halo is a 40 px circle centred on the handle, tinted to match the state.
        p.drawEllipse(handle.center(), 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(checked_ ? c.onPrimary : c.outline, opacity));
    p.drawEllipse(handle);
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release inside the widget toggles, so pressing and then dragging out cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        return;
    }
    // Other keys, such as Tab, go to the base class.
    QWidget::keyPressEvent(event);
}

} // namespace quillon
