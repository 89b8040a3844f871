/*
 * Draws an arc that keeps turning: a timer, running only between show and hide, adds 6° every 16
 * ms, and paint draws a 270° arc from that angle in the current colour.
 */
#include "widgets/progress_spinner.h"

#include <QPainter>
#include <QTimer>

namespace quillon {

ProgressSpinner::ProgressSpinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), size_(size), color_(color), timer_(new QTimer(this))
{
    setFixedSize(size, size);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the size but at least 2 px (24 gives 3, 12 gives 2); the
    // half-stroke inset keeps the pen inside the widget.
    const qreal stroke = qMax(2.0, size_ / 8.0);
    QPen pen(color_, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

void ProgressSpinner::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void ProgressSpinner::showEvent(QShowEvent *) { timer_->start(); }
void ProgressSpinner::hideEvent(QHideEvent *) { timer_->stop(); }

} // namespace quillon
