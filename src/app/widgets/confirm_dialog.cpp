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

#include <QCoro/QCoroSignal>

#include "main/material_theme.h"
#include "widgets/shell_texts.h"

namespace quillon {

namespace {
constexpr int kCardMinWidth = 280;
constexpr int kCardMaxWidth = 560;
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
    auto *title = new QLabel(message, card_);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(texts::cancel(), card_);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(destructive ? texts::deleteAction() : texts::ok(), card_);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setProperty("variant", destructive ? QStringLiteral("danger") : QStringLiteral("filled"));
    for (QPushButton *b : {cancel_, confirm_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Enter answers the harmless question; a destructive one needs a deliberate click or
    // Space on the focused button.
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
        const int width = std::clamp(parentWidget()->width() - 48, kCardMinWidth, kCardMaxWidth);
        const int cardWidth = std::min(width, std::max(kCardMinWidth, card_->sizeHint().width() + 40));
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
    auto *dialog = new ConfirmDialog(context, message, destructive);
    const std::shared_ptr<bool> alive = dialog->alive();
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!*alive)
        co_return false;
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace quillon
