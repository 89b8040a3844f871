/*
 * Builds the conflict picker on DialogFrame's card: the note's path and message, an optional
 * comparison button, and one button per version that closes the dialog with its own done() code.
 * pickConflictVersion opens it through awaitDialog and turns the result code into a ConflictChoice
 * with choiceFor, throwing when no version was chosen. cardWidth switches the button row between
 * side by side and stacked each time the frame places the card, so the row's direction is state
 * shared between construction and placement.
 */
#include "widgets/conflict_dialog.h"

#include <QDateTime>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "util/errors.h"
#include "widgets/dialog_await.h"
#include "widgets/diff_dialog.h"

namespace quillon {

ConflictDialog::ConflictDialog(const QString &path, int64_t localMs, int64_t remoteMs,
                               std::optional<QString> localText, std::optional<QString> remoteText, QWidget *context)
    : DialogFrame(context)
{
    const AppL10n &t = AppL10n::of();
    setObjectName(QStringLiteral("conflictDialog"));
    setWindowTitle(t.conflictTitle());
    QWidget *card = this->card();

    auto *title = new QLabel(t.conflictTitle(), card);
    title->setObjectName(QStringLiteral("dialogTitle"));

    auto *message = new QLabel(path + QStringLiteral("\n\n") + t.conflictMessage(), card);
    message->setObjectName(QStringLiteral("conflictMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(360);

    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons_ = buttons;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto button = [card](const QString &text, const char *name, const char *variant) {
        auto *b = new QPushButton(text, card);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("variant", QString::fromLatin1(variant));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        return b;
    };
    // The comparison is offered only when both texts exist. Both texts are captured by value, so
    // the button keeps working however long the dialog lives.
    if (localText && remoteText) {
        diffButton_ = button(t.showDiff(), "conflictShowDiff", "text");
        const QString local = *localText, remote = *remoteText;
        connect(diffButton_, &QPushButton::clicked, this,
                [this, path, local, remote] { DiffDialog::showDiff(this, path, local, remote); });
        buttons->addWidget(diffButton_);
    }
    // The version's time is appended to its label in parentheses, in the format formatTime gives.
    localButton_ = button(t.conflictUseLocal() + QStringLiteral(" (") + formatTime(localMs) + QLatin1Char(')'),
                          "conflictUseLocal", "text");
    // done() runs through DialogFrame::done, which marks the dialog answered before QDialog::done
    // emits finished with code 10. Any code that choiceFor does not know would count as no answer.
    connect(localButton_, &QPushButton::clicked, this, [this] { done(LocalChosen); });
    buttons->addWidget(localButton_);

    // Emphasised as the filled button of the dialog, without making it the Enter default.
    remoteButton_ = button(t.conflictUseRemote() + QStringLiteral(" (") + formatTime(remoteMs) + QLatin1Char(')'),
                           "conflictUseRemote", "filled");
    connect(remoteButton_, &QPushButton::clicked, this, [this] { done(RemoteChosen); });
    buttons->addWidget(remoteButton_);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
}

// The direction is reset to side by side first, so the size hint measures the row at full length
// even when an earlier, narrower placement had stacked it. Example: a hint of 500 gives 548. With
// room 500 the buttons stack and the card is 500 wide; with room 800 they stay in a row and the
// card is 548 wide.
int ConflictDialog::cardWidth(int room) const
{
    // The buttons stand side by side when they fit; in a narrow window or a long language
    // they stack, each whole, instead of being cut off.
    buttons_->setDirection(QBoxLayout::LeftToRight);
    const int sideBySide = buttons_->sizeHint().width() + 48;
    if (sideBySide > room)
        buttons_->setDirection(QBoxLayout::TopToBottom);
    // The width is based on the side-by-side measure even after stacking, so it is capped only by
    // the room and by 720.
    return std::min(room, std::clamp(sideBySide, kPreferredMinWidth, 720));
}

// When both texts exist, the focus starts on the comparison button, which opens a view and decides
// nothing.
QWidget *ConflictDialog::initialFocus() const
{
    // No button has the focus at first, so a stray Enter or Space never chooses a version.
    return diffButton_ ? diffButton_ : nullptr;
}

// Only 10 and 11 map to a version. Rejected from Escape, the scrim or destruction, Accepted, and
// any other code give no choice.
std::optional<ConflictChoice> ConflictDialog::choiceFor(int result)
{
    if (result == LocalChosen)
        return ConflictChoice::useLocal;
    if (result == RemoteChosen)
        return ConflictChoice::useRemote;
    return std::nullopt;
}

// The year comes from QString::number, so it is never padded to four digits. The pattern adds a
// zero-padded month and day and a 24-hour time, all in local time.
QString ConflictDialog::formatTime(int64_t ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return QString::number(t.date().year()) + t.toString(QStringLiteral("-MM-dd HH:mm"));
}

QCoro::Task<ConflictChoice> ConflictDialog::pickConflictVersion(QWidget *parent, QString path, int64_t localMs,
                                                                int64_t remoteMs, std::optional<QString> localText,
                                                                std::optional<QString> remoteText)
{
    // Checked before anything is created, so a missing or hidden parent fails at once instead of
    // opening a dialog that no one sees.
    if (!parent || !parent->isVisible())
        throw Error(QStringLiteral("UI is gone"));
    // The QPointer becomes null if the dialog dies with its window while awaited. awaitDialog then
    // answers Rejected, and deleteLater is skipped for the dead object.
    QPointer<ConflictDialog> dialog =
        new ConflictDialog(path, localMs, remoteMs, std::move(localText), std::move(remoteText), parent);
    auto answering = awaitDialog(dialog);
    const int result = co_await std::move(answering);
    if (dialog)
        dialog->deleteLater();
    // A Rejected result becomes ConflictUnanswered, which tells the caller to keep both versions.
    const std::optional<ConflictChoice> choice = choiceFor(result);
    if (!choice)
        throw ConflictUnanswered();
    co_return *choice;
}

} // namespace quillon
