/*
 * Paints and drives a row of equal-width destination slots. destinationRect is the one source of
 * geometry: painting, hit testing and right-to-left mirroring all use it. Clicks and arrow keys
 * both go through choose(), which selects and emits even when the index is already selected, while
 * setSelectedIndex only repaints. The hover index and the keyboard-focus flag affect painting
 * only.
 */
#include "widgets/navigation_bar.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "theme/material_theme.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {
constexpr int kIndicatorWidth = 56;
constexpr int kIndicatorHeight = 30;
constexpr int kIconSize = 22;
constexpr int kLabelGap = 4;
} // namespace

NavigationBar::NavigationBar(int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Allowed because paintEvent fills the whole rect before drawing anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NavigationBar::setDestinations(const QList<Destination> &destinations)
{
    destinations_ = destinations;
    // Keeps the selection inside the new list: a selection of 4 with 3 destinations becomes 2, and
    // an empty list leaves 0.
    selected_ = std::clamp(selected_, 0, std::max(0, int(destinations_.size()) - 1));
    update();
}

void NavigationBar::setSelectedIndex(int index)
{
    // No signal here; only choose() emits.
    if (index == selected_)
        return;
    selected_ = index;
    update();
}

QSize NavigationBar::sizeHint() const { return QSize(int(destinations_.size()) * 96, height()); }

QRect NavigationBar::destinationRect(int index) const
{
    // Edges come from integer division of cumulative widths, so slots never leave gaps: width 100
    // with 3 slots gives 0–33, 33–66 and 66–100. With no destinations n is 1, which avoids
    // dividing by zero.
    const int n = std::max<int>(1, int(destinations_.size()));
    // Right to left, index 0 takes the last slot.
    const int slot = isRightToLeft() ? n - 1 - index : index;
    const int left = width() * slot / n;
    const int right = width() * (slot + 1) / n;
    return QRect(left, 0, right - left, height());
}

int NavigationBar::indexAt(const QPoint &pos) const
{
    for (int i = 0; i < destinations_.size(); ++i)
        if (destinationRect(i).contains(pos))
            return i;
    // -1 means no destination: choose() ignores it, and hover clears.
    return -1;
}

void NavigationBar::choose(int index)
{
    if (index < 0 || index >= destinations_.size())
        return;
    setSelectedIndex(index);
    Q_EMIT destinationSelected(index);
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), s.surfaceContainer);

    QFont labelFont = font();
    labelFont.setPixelSize(12);
    const QFontMetrics fm(labelFont);
    // The pill, the gap and one label line form a block that is centred vertically in the bar.
    const int contentHeight = kIndicatorHeight + kLabelGap + fm.height();
    const int top = (height() - contentHeight) / 2;

    for (int i = 0; i < destinations_.size(); ++i) {
        const QRect area = destinationRect(i);
        const bool selected = i == selected_;
        const QRectF pill(area.center().x() - kIndicatorWidth / 2.0 + 0.5, top, kIndicatorWidth, kIndicatorHeight);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
        if (selected)
            p.fillPath(pillPath, s.secondaryContainer);
        if (i == hovered_)
            p.fillPath(pillPath, withOpacity(s.onSurface, 0.08));
        // The ring shows only when focus came by Tab or Backtab, not after a click.
        if (keyboardFocus_ && hasFocus() && selected)
            p.strokePath(pillPath, QPen(s.secondary, 2));
        const QRectF iconRect(pill.center().x() - kIconSize / 2.0, pill.center().y() - kIconSize / 2.0,
                              kIconSize, kIconSize);
        materialIcons::paint(p, destinations_[i].icon, iconRect, selected ? s.onSecondaryContainer : s.onSurfaceVariant);

        labelFont.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        p.setFont(labelFont);
        p.setPen(selected ? s.onSurface : s.onSurfaceVariant);
        // Four pixels of inset on each side keep elided labels of neighbouring slots apart.
        const QRect labelRect(area.left() + 4, int(pill.bottom()) + kLabelGap, area.width() - 8, fm.height());
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(destinations_[i].label, Qt::ElideRight, labelRect.width()));
    }
}

void NavigationBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        choose(indexAt(event->position().toPoint()));
}

void NavigationBar::mouseMoveEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index != hovered_) {
        hovered_ = index;
        setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void NavigationBar::focusInEvent(QFocusEvent *event)
{
    // Set before the base handler runs, and repainted afterwards, so the ring appears on the same
    // focus change.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void NavigationBar::focusOutEvent(QFocusEvent *event)
{
    keyboardFocus_ = false;
    QWidget::focusOutEvent(event);
    update();
}

void NavigationBar::leaveEvent(QEvent *)
{
    hovered_ = -1;
    update();
}

void NavigationBar::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    if (event->key() == Qt::Key_Right)
        step = isRightToLeft() ? -1 : 1;
    else if (event->key() == Qt::Key_Left)
        step = isRightToLeft() ? 1 : -1;
    // Other keys, and arrows with no destinations, go to the base class.
    if (step == 0 || destinations_.isEmpty())
        return QWidget::keyPressEvent(event);
    const int n = int(destinations_.size());
    // Wraps around; adding n keeps a step left from index 0 non-negative, so 0 with step -1 and n
    // 3 gives 2.
    choose((selected_ + step + n) % n);
}

} // namespace quillon
