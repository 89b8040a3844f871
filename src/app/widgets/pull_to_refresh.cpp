/*
 * Stacks an indicator strip above the scroll area and watches the area's viewport for mouse drags
 * and wheel steps, both of which feed setPull. setPull clamps the pull and maps it to the strip's
 * height and the ring's still fraction; release starts refresh only when the pull reached
 * kThreshold. refresh holds the strip open with the ring spinning while it awaits the action, and
 * refreshing_ both blocks a second run and stops setPull from resizing the strip meanwhile.
 */
#include "widgets/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "widgets/progress_ring.h"

namespace quillon {

namespace {
constexpr int kIndicatorHeight = 48;
constexpr int kWheelResetMs = 350; // a pause longer than this starts a new wheel gesture
} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *content, QWidget *parent)
    : QWidget(parent), content_(content), indicatorArea_(new QWidget(this)),
      spinner_(new ProgressRing(28, 2.5, indicatorArea_))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *indicatorLayout = new QVBoxLayout(indicatorArea_);
    indicatorLayout->setContentsMargins(0, 0, 0, 0);
    indicatorLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    indicatorArea_->setFixedHeight(0);
    spinner_->hide();
    layout->addWidget(indicatorArea_);
    layout->addWidget(content_, 1);
    content_->setParent(this);
    content_->viewport()->installEventFilter(this);
    content_->installEventFilter(this);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });
}

bool PullToRefresh::atTop() const { return content_->verticalScrollBar()->value() <= content_->verticalScrollBar()->minimum(); }

void PullToRefresh::setPull(qreal pull)
{
    // The pull is kept between 0 and 108 (1.5 × 72), so a long drag cannot grow it without bound.
    pull_ = std::clamp<qreal>(pull, 0, kThreshold * 1.5);
    if (refreshing_)
        return;
    // The strip stops growing at 48 px and the ring appears after 8 px of pull; its fraction
    // reaches 0.8 at the threshold (36 px gives 0.4) and is never negative, so the ring stays
    // still here.
    indicatorArea_->setFixedHeight(int(std::min<qreal>(pull_, kIndicatorHeight)));
    spinner_->setVisible(pull_ > 8);
    spinner_->setFraction(std::min<qreal>(pull_ / kThreshold, 1.0) * 0.8);
}

void PullToRefresh::release()
{
    // The threshold is checked before setPull(0) clears the pull.
    const bool trigger = pull_ >= kThreshold;
    setPull(0);
    if (trigger)
        refresh();
}

QCoro::Task<void> PullToRefresh::refresh()
{
    if (refreshing_ || !action_)
        co_return;
    refreshing_ = true;
    indicatorArea_->setFixedHeight(kIndicatorHeight);
    spinner_->show();
    spinner_->setFraction(-1);
    // The await can outlive the widget; the guard keeps the reset below from touching a destroyed
    // object.
    QPointer<PullToRefresh> self(this);
    try {
        co_await action_();
    } catch (...) {
        // The action reports its own failures; the indicator must stop either way.
    }
    if (!self)
        co_return;
    refreshing_ = false;
    pull_ = 0;
    indicatorArea_->setFixedHeight(0);
    spinner_->hide();
    Q_EMIT refreshFinished();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != content_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            pulledDuringPress_ = false;
            pressY_ = int(e->position().y());
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!pressed_ || !(e->buttons() & Qt::LeftButton) || !atTop())
            break;
        const qreal dy = e->position().y() - pressY_;
        // A 6 px dead zone separates a click from a pull; once pulling, moving back up keeps the
        // gesture and setPull clamps the pull at 0. With the 0.6 factor a 120 px drag gives 72,
        // the threshold.
        if (dy > 6 || pulledDuringPress_) {
            pulledDuringPress_ = true;
            setPull(dy * 0.6); // resistance: the indicator moves slower than the pointer
            return true;       // no rubber-band selection while pulling
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !pressed_)
            break;
        pressed_ = false;
        if (pulledDuringPress_) {
            pulledDuringPress_ = false;
            release();
            return true; // the gesture is not a click on a row
        }
        break;
    }
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        // Positive dy means scrolling up. A trackpad's pixel delta is used as is; a wheel notch of
        // 120 eighths of a degree counts as 30 px.
        const int dy = !e->pixelDelta().isNull() ? e->pixelDelta().y() : e->angleDelta().y() / 4;
        if (!atTop() || dy <= 0) {
            // Scrolling down while the strip is out retracts it first, and the view does not
            // scroll until the pull is gone.
            if (pull_ > 0 && dy < 0) {
                setPull(pull_ + dy);
                return true;
            }
            break;
        }
        // After a pause longer than 350 ms a new gesture starts from zero rather than adding to
        // the old pull.
        if (wheelQuiet_.isValid() && wheelQuiet_.elapsed() > kWheelResetMs)
            setPull(0);
        wheelQuiet_.restart();
        setPull(pull_ + dy);
        if (pull_ >= kThreshold) {
            release();
        } else {
            // Let go when the wheel rests without reaching the threshold.
            QTimer::singleShot(kWheelResetMs + 50, this, [this] {
                // Fired 400 ms after the step, the check lets go only if no wheel step came in the
                // last 350 ms, so a gesture still going is not cut.
                if (!pressed_ && wheelQuiet_.isValid() && wheelQuiet_.elapsed() >= kWheelResetMs && !refreshing_)
                    setPull(0);
            });
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillon
