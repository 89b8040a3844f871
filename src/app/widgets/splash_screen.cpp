/*
 * Paints the launch splash: a vertical gradient, the icon clipped to a rounded square, the title
 * and a spinning arc, all centred as one column. A 16 ms timer moves the arc's start angle by 6
 * degrees and repaints, so one full turn takes 60 ticks, about 960 ms.
 */
#include "widgets/splash_screen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace quillon {

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    // If the resource does not load, icon_ stays null and paintEvent fills the rounded square with
    // translucent white instead.
    icon_.load(QStringLiteral(":/assets/icon_1024.png"));
    timer_ = startTimer(16);
}

void SplashScreen::timerEvent(QTimerEvent *event)
{
    // Timers other than the spinner's are handled by the base class.
    if (event->timerId() != timer_)
        return QWidget::timerEvent(event);
    angle_ = (angle_ + 6) % 360;
    update();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor::fromRgba(0xFF4C7DF0));
    bg.setColorAt(1, QColor::fromRgba(0xFF2B4BB8));
    p.fillRect(rect(), bg);

    QFont title = font();
    title.setPixelSize(22);
    title.setWeight(QFont::DemiBold);
    const int titleHeight = QFontMetrics(title).height();
    // The column is the icon (128), a 24 gap, the title, a 28 gap and the spinner (22). With a 27
    // px title that totals 229, so in a 600 px tall widget the column starts at y 185.
    const int total = 128 + 24 + titleHeight + 28 + 22;
    int y = (height() - total) / 2;
    const int cx = width() / 2;

    QRect iconRect(cx - 64, y, 128, 128);
    QPainterPath clip;
    clip.addRoundedRect(iconRect, 28, 28);
    p.save();
    p.setClipPath(clip);
    if (!icon_.isNull())
        p.drawPixmap(iconRect, icon_);
    else
        p.fillRect(iconRect, QColor(255, 255, 255, 60));
    p.restore();
    y += 128 + 24;

    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, y, width(), titleHeight), Qt::AlignCenter, QStringLiteral("Quillon"));
    y += titleHeight + 28;

    QPen pen(QColor(255, 255, 255, int(255 * 0.7)));
    pen.setWidthF(2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The 19 px box starts at cx - 9.5, so the arc is centred on cx. Angles are in sixteenths of a
    // degree, and the start is negated, so the 270 degree arc turns clockwise as angle_ grows.
    p.drawArc(QRectF(cx - 11 + 1.5, y + 1.5, 19, 19), -angle_ * 16, 270 * 16);
}

} // namespace quillon
