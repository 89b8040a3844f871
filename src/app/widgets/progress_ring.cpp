/*
 * Draws a ring whose mode follows fraction_: a negative value spins a 270° arc, turned 6° per 16
 * ms tick, and 0 or more draws a still arc. The timer runs only while the ring is spinning and
 * visible, a rule that setFraction, showEvent and hideEvent each keep.
 */
#include "widgets/progress_ring.h"

#include <QPainter>
#include <QTimer>

#include "theme/material_theme.h"

namespace quillon {

ProgressRing::ProgressRing(int diameter, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), diameter_(diameter), stroke_(strokeWidth), timer_(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void ProgressRing::setFraction(qreal fraction)
{
    fraction_ = fraction;
    if (fraction_ < 0 && isVisible())
        timer_->start();
    else
        timer_->stop();
    update();
}

void ProgressRing::showEvent(QShowEvent *)
{
    if (fraction_ < 0)
        timer_->start();
}

void ProgressRing::hideEvent(QHideEvent *) { timer_->stop(); }

void ProgressRing::setOnPrimary(bool onPrimary)
{
    onPrimary_ = onPrimary;
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = stroke_ / 2 + 1;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(onPrimary_ ? MaterialTheme::scheme().onPrimary : MaterialTheme::scheme().primary, stroke_, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (fraction_ >= 0) {
        // Angles are in sixteenths of a degree: the arc starts at 12 o'clock and a negative span
        // runs clockwise, so 0.5 gives -2880; fractions above 1 draw a full circle.
        p.drawArc(r, 90 * 16, -int(360 * 16 * std::min<qreal>(fraction_, 1.0)));
        return;
    }
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

} // namespace quillon
