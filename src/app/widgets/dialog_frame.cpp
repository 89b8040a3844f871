/*
 * Implements the frame that all dialogs share. With a context, the constructor parents the dialog
 * to the widget it covers and turns it into a plain child with a separate card. showEvent and the
 * parent's resizes call placeCard, which fills the parent and centres the card at the size given
 * by cardWidth and cardHeight. Filters on the parent and on the application keep the card placed
 * and swallow shortcuts outside the dialog. done and the destructor make sure finished is emitted
 * even when the dialog dies unanswered. Without a context, the dialog itself is the card, in a
 * modal window.
 */
#include "widgets/dialog_frame.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QPainter>

#include <algorithm>

#include "theme/material_theme.h"

namespace quillon {

namespace {
// The widget an overlay covers: the dialog frame over the context's window that holds the
// context (a dialog opened from a dialog covers that one), or the window itself.
QWidget *coveredBy(QWidget *context)
{
    if (!context)
        return nullptr;
    // Example: a DiffDialog opened from a ConflictDialog's button gets that overlay as its
    // context, so it is parented to the overlay and covers it rather than the window below.
    for (QWidget *w = context; w; w = w->parentWidget()) {
        auto *frame = qobject_cast<DialogFrame *>(w);
        if (frame && frame->isOverlay())
            return frame;
    }
    return context->window();
}
} // namespace

// overlay_ depends only on whether a context was given; for any non-null context, coveredBy
// returns a widget.
DialogFrame::DialogFrame(QWidget *context) : QDialog(coveredBy(context)), overlay_(context != nullptr)
{
    card_ = overlay_ ? new QWidget(this) : this;
    if (overlay_) {
        // A child that covers the whole window: the scrim catches every click outside the card.
        setWindowFlags(Qt::Widget);
        setAttribute(Qt::WA_NoSystemBackground);
        card_->setObjectName(QStringLiteral("dialogCard"));
        card_->setAttribute(Qt::WA_StyledBackground);
        auto *shadow = new QGraphicsDropShadowEffect(card_);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 60));
        card_->setGraphicsEffect(shadow);
        // The parent's filter feeds resizes to placeCard; the application-wide filter sees every
        // Shortcut event so that eventFilter can swallow them.
        parentWidget()->installEventFilter(this);
        qApp->installEventFilter(this);
    } else {
        setModal(true);
    }
}

QVBoxLayout *DialogFrame::cardColumn(const QString &title, int spacing)
{
    auto *layout = new QVBoxLayout(card_);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(spacing);
    if (!title.isEmpty()) {
        title_ = new QLabel(title, card_);
        title_->setObjectName(QStringLiteral("dialogTitle"));
        title_->setTextFormat(Qt::PlainText);
        title_->setWordWrap(true);
        layout->addWidget(title_);
    }
    return layout;
}

// Holders of an alive() copy can still read the cleared flag after this object is gone, since the
// shared_ptr keeps the bool.
DialogFrame::~DialogFrame()
{
    *alive_ = false;
    // Destroyed with its window before an answer: the dialog answers Rejected.
    if (!answered_)
        Q_EMIT finished(QDialog::Rejected);
}

// accept, reject and custom codes all pass through here, so answered_ stops the destructor from
// emitting a second finished.
void DialogFrame::done(int result)
{
    answered_ = true;
    QDialog::done(result);
}

int DialogFrame::cardWidth(int room) const
{
    // Example: a hint of 300 is raised to 360; with room 330 the card is 330 wide.
    return std::min(room, std::clamp(card_->sizeHint().width(), kPreferredMinWidth, kMaxWidth));
}

int DialogFrame::cardHeight(int width, int room) const
{
    // heightForWidth gives -1 when the content has no width-dependent height; the size hint's
    // height is then used.
    const int wanted = card_->heightForWidth(width) > 0 ? card_->heightForWidth(width) : card_->sizeHint().height();
    return std::min(wanted, room);
}

void DialogFrame::placeCard()
{
    if (!overlay_ || !parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // Example: a parent 500 wide leaves room 452 and the card sits 24 px from each side. A parent
    // 300 wide gives 252, which is raised to 280.
    const int room = std::max(kMinWidth, width() - 2 * kWindowMargin);
    const int w = std::max(kMinWidth, cardWidth(room));
    const int h = cardHeight(w, std::max(120, height() - 2 * kWindowMargin));
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void DialogFrame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (overlay_) {
        placeCard();
        // The overlay is raised above any sibling created after it.
        raise();
    }
    QWidget *focus = initialFocus();
    if (!focus) {
        // Without a preferred widget, the focus goes to the first visible, enabled, tab-focusable
        // child in findChildren order.
        for (QWidget *w : card_->findChildren<QWidget *>())
            if (w->isVisibleTo(card_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                focus = w;
                break;
            }
    }
    if (focus)
        focus->setFocus(Qt::PopupFocusReason);
}

void DialogFrame::paintEvent(QPaintEvent *event)
{
    if (!overlay_)
        return QDialog::paintEvent(event);
    QPainter p(this);
    // In an overlay, only the scrim is painted, at 32% opacity; the card paints its own styled
    // background.
    p.fillRect(rect(), withOpacity(MaterialTheme::scheme().scrim, 0.32));
}

void DialogFrame::mousePressEvent(QMouseEvent *event)
{
    if (overlay_ && !card_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool DialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        placeCard();
    // While the dialog is open, the window's shortcuts must not act behind it.
    if (event->type() == QEvent::Shortcut && isVisible()) {
        // A Shortcut event may go to an object that is not a widget, such as a QShortcut; its
        // parent then stands for the receiver.
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver && watched->parent())
            receiver = qobject_cast<QWidget *>(watched->parent());
        // Returning true swallows the shortcut; shortcuts whose receiver is inside the dialog pass
        // on.
        if (!receiver || !isAncestorOf(receiver))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool DialogFrame::focusNextPrevChild(bool next)
{
    if (!overlay_)
        return QDialog::focusNextPrevChild(next);
    // Tab cycles through the card's controls only.
    QList<QWidget *> chain;
    for (QWidget *w : card_->findChildren<QWidget *>())
        if (w->isVisibleTo(card_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype n = chain.size();
    // The focus wraps around the chain. Example: with 3 controls, Tab from index 2 goes to 0, and
    // Shift+Tab from 0 goes to 2. Focus outside the chain moves to index 0.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // This is true even for an empty chain, so the focus never leaves the card.
    return true;
}

} // namespace quillon
