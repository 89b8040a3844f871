#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "theme/material_theme.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog_await.h"

namespace quillon {

namespace {
constexpr int kCardMinWidth = 280;
constexpr int kCardMaxWidth = 560;
constexpr int kCardPreferredMinWidth = 360;
} // namespace

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &message, bool destructive)
    : QDialog(context ? context->window() : nullptr), overlay_(context != nullptr)
{
    setObjectName(QStringLiteral("confirmDialog"));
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
        parentWidget()->installEventFilter(this);
        qApp->installEventFilter(this);
    } else {
        setWindowTitle(message);
        setModal(true);
    }

    auto *layout = new QVBoxLayout(card_);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(24);
    title_ = new QLabel(message, card_);
    title_->setObjectName(QStringLiteral("dialogTitle"));
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(AppL10n::of().cancel(), card_);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(destructive ? AppL10n::of().delete_() : AppL10n::of().ok(), card_);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setProperty("variant", destructive ? QStringLiteral("danger") : QStringLiteral("filled"));
    for (QPushButton *b : {cancel_, confirm_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(true); // Enter presses the focused button
        buttons->addWidget(b);
    }
    // The harmless question starts on its confirming button; the destructive one starts on
    // cancel, so a stray Enter never deletes.
    confirm_->setDefault(!destructive);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    card_->setMinimumWidth(kCardMinWidth);
    card_->setMaximumWidth(kCardMaxWidth);
}

ConfirmDialog::~ConfirmDialog()
{
    *alive_ = false;
    // Destroyed with its window before an answer: the question answers false.
    if (!answered_)
        Q_EMIT finished(QDialog::Rejected);
}

void ConfirmDialog::done(int result)
{
    answered_ = true;
    QDialog::done(result);
}

void ConfirmDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (overlay_) {
        setGeometry(parentWidget()->rect());
        raise();
        // As wide as the question needs, between 360 px and 560 px, and never wider than the
        // window allows.
        const int room = std::max(kCardMinWidth, parentWidget()->width() - 48);
        const int natural = title_->fontMetrics().horizontalAdvance(title_->text()) + 48 + 8;
        const int cardWidth = std::min(room, std::clamp(natural, kCardPreferredMinWidth, kCardMaxWidth));
        const int cardHeight = card_->heightForWidth(cardWidth) > 0 ? card_->heightForWidth(cardWidth)
                                                                    : card_->sizeHint().height();
        card_->setGeometry((this->width() - cardWidth) / 2, (this->height() - cardHeight) / 2, cardWidth,
                           cardHeight);
    }
    (confirm_->isDefault() ? confirm_ : cancel_)->setFocus(Qt::PopupFocusReason);
}

void ConfirmDialog::paintEvent(QPaintEvent *event)
{
    if (!overlay_)
        return QDialog::paintEvent(event);
    QPainter p(this);
    p.fillRect(rect(), withOpacity(MaterialTheme::scheme().scrim, 0.32));
}

void ConfirmDialog::mousePressEvent(QMouseEvent *event)
{
    if (overlay_ && !card_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool ConfirmDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        QShowEvent again;
        showEvent(&again);
    }
    // While the question is open, the window's shortcuts must not act behind it.
    if (event->type() == QEvent::Shortcut && isVisible()) {
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver && watched->parent())
            receiver = qobject_cast<QWidget *>(watched->parent());
        if (!receiver || !isAncestorOf(receiver))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ConfirmDialog::focusNextPrevChild(bool next)
{
    if (!overlay_)
        return QDialog::focusNextPrevChild(next);
    // Keep the focus on the dialog's two buttons.
    (cancel_->hasFocus() ? static_cast<QWidget *>(confirm_) : cancel_)->setFocus(Qt::TabFocusReason);
    return true;
}

QCoro::Task<bool> confirmAction(QWidget *context, QString message, bool destructive)
{
    // The dialog may die with its window before it answers; awaitDialog then answers
    // Rejected, and the QPointer tells not to touch it.
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(context, message, destructive);
    auto answering = awaitDialog(dialog);
    const int result = co_await std::move(answering);
    if (!dialog)
        co_return false;
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace quillon
