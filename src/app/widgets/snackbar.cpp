/*
 * Shows one transient message per top-level window, as a child widget floating over its bottom
 * edge. showMessage dismisses the window's previous snackbar, builds the new one and records it in
 * a dynamic property on the window, so current() can find it later. It then places it, shows it,
 * and starts a single-shot timer that calls dismiss. While the snackbar lives, it filters the
 * window's events and places itself again on every resize. dismiss clears the window's record only
 * if it still names this snackbar, then hides it and schedules its deletion.
 */
#include "widgets/snackbar.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "widgets/navigation_bar.h"

namespace quillon {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
// The dynamic property on the window that holds the snackbar shown there: showMessage sets it,
// current reads it, and dismiss clears it.
const char *const kWindowProperty = "quillonSnackbar";

// The height of a navigation bar along the window's bottom edge, which the snackbar sits above.
int bottomInset(QWidget *window)
{
    int inset = 0;
    for (NavigationBar *bar : window->findChildren<NavigationBar *>()) {
        if (!bar->isVisible())
            continue;
        const QRect r(bar->mapTo(window, QPoint(0, 0)), bar->size());
        // Only bars whose bottom edge lies within 2 px of the window's bottom count. For example,
        // in an 800 px window a bar at y 720 with height 80 has bottom 799, which is at least 798,
        // so the inset is 80.
        if (r.bottom() >= window->height() - 2)
            inset = std::max(inset, r.height());
    }
    return inset;
}
} // namespace

Snackbar *Snackbar::showMessage(QWidget *context, const QString &message, const QString &actionLabel,
                         std::function<void()> action)
{
    QWidget *window = context->window();
    // The old one is dismissed while it is still the recorded snackbar, so it clears the property
    // before the new snackbar writes its own entry.
    if (Snackbar *old = current(window))
        old->dismiss();
    auto *bar = new Snackbar(window, message, actionLabel, std::move(action));
    window->setProperty(kWindowProperty, QVariant::fromValue<QObject *>(bar));
    // Geometry is set before the first show, so the snackbar never appears at its default
    // position.
    bar->place();
    bar->QWidget::show();
    bar->raise();
    // The timer exists only from here on: the constructor leaves hideTimer_ null, so setDurationMs
    // and durationMs need a snackbar that came from showMessage.
    bar->hideTimer_ = new QTimer(bar);
    bar->hideTimer_->setSingleShot(true);
    connect(bar->hideTimer_, &QTimer::timeout, bar, &Snackbar::dismiss);
    bar->hideTimer_->start(kDurationMs);
    return bar;
}

// start with a new interval restarts the countdown, so the new duration counts from this call and
// not from when the message appeared.
void Snackbar::setDurationMs(int ms) { hideTimer_->start(ms); }

int Snackbar::durationMs() const { return hideTimer_->interval(); }

Snackbar *Snackbar::current(QWidget *context)
{
    QWidget *window = context->window();
    return qobject_cast<Snackbar *>(window->property(kWindowProperty).value<QObject *>());
}

Snackbar::Snackbar(QWidget *window, const QString &message, const QString &actionLabel,
                   std::function<void()> action)
    : QWidget(window), action_(std::move(action))
{
    setObjectName(QStringLiteral("snackbar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    // The right margin is narrower when a text button ends the row.
    layout->setContentsMargins(16, 6, actionLabel.isEmpty() ? 16 : 8, 6);
    layout->setSpacing(8);
    label_ = new QLabel(message, this);
    // Plain text, so markup in a message is shown as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setMinimumHeight(36);
    layout->addWidget(label_, 1);
    if (!actionLabel.isEmpty()) {
        actionButton_ = new QPushButton(actionLabel, this);
        actionButton_->setProperty("variant", QStringLiteral("text"));
        actionButton_->setCursor(Qt::PointingHandCursor);
        // The action runs first, then the snackbar closes. dismiss only schedules deletion, so
        // `this` stays valid for the rest of the handler.
        connect(actionButton_, &QPushButton::clicked, this, [this] {
            if (action_)
                action_();
            dismiss();
        });
        layout->addWidget(actionButton_);
    }
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    window->installEventFilter(this);
}

QString Snackbar::message() const { return label_->text(); }

void Snackbar::dismiss()
{
    QWidget *window = parentWidget();
    // The check keeps a snackbar that is no longer the recorded one from erasing the entry of its
    // successor.
    if (window && current(window) == this)
        window->setProperty(kWindowProperty, QVariant());
    hide();
    // Deferred deletion, because dismiss runs from this object's own timer or button signals.
    deleteLater();
}

void Snackbar::place()
{
    QWidget *window = parentWidget();
    // For a 400 px window, width is min(560, 368) = 368 and x is 16. For a 1000 px window, width
    // is 560 and x is 220.
    const int width = std::min(kMaxWidth, window->width() - 2 * kMargin);
    // The wrapped label's height for that width is used when the layout reports one, otherwise the
    // size hint; either way the result is at least 48.
    const int height = std::max(48, layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width)
                                                                         : sizeHint().height());
    // Above a bottom navigation bar, if the window shows one near its bottom edge.
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin - bottomInset(window), width,
                height);
}

bool Snackbar::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the parent window reposition the snackbar; every event still passes on
    // unchanged.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace quillon
