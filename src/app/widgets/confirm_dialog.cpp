#include "widgets/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/dialog_await.h"

namespace quillon {

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &message, bool destructive) : DialogFrame(context)
{
    setObjectName(QStringLiteral("confirmDialog"));
    if (!isOverlay())
        setWindowTitle(message);
    QWidget *card = this->card();
    QVBoxLayout *layout = cardColumn(message, 24);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(AppL10n::of().cancel(), card);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(destructive ? AppL10n::of().delete_() : AppL10n::of().ok(), card);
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
    card->setMinimumWidth(kMinWidth);
    card->setMaximumWidth(kMaxWidth);
}

int ConfirmDialog::cardWidth(int room) const
{
    // As wide as the question needs, between 360 px and 560 px, and never wider than the
    // window allows.
    const int natural = titleLabel()->fontMetrics().horizontalAdvance(titleLabel()->text()) + 48 + 8;
    return std::min(room, std::clamp(natural, kPreferredMinWidth, kMaxWidth));
}

QWidget *ConfirmDialog::initialFocus() const { return confirm_->isDefault() ? confirm_ : cancel_; }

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
