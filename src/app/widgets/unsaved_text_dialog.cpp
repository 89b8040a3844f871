/*
 * Builds the launch dialog that lists recovered unsaved texts, and runs the coroutine that shows
 * it and carries out the answer. The constructor lays out an intro, then a scrolling column with
 * one entry per recovered text, then Discard and Restore. Each entry has a title, a state line for
 * changed-on-disk or gone notes, and a one-line preview. Restore accepts the dialog and Discard
 * ends it with kDiscard. offerUnsavedTexts reads the copies from AppState and shows the dialog
 * only when some are left and the context widget still exists. It then restores or discards the
 * copies one at a time and gathers any failures into one snackbar message.
 */
#include "widgets/unsaved_text_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "theme/material_theme.h"
#include "util/errors.h"
#include "widgets/dialog_await.h"
#include "widgets/snackbar.h"
#include "widgets/snackbar_on_failure.h"

namespace quillon {

namespace {

constexpr int kContentWidth = 460;
// The cap includes the ellipsis, so a preview is never longer than 160 characters.
constexpr int kPreviewChars = 160;

// The start of the unsaved text on one line, so the user recognises what was typed.
QString previewOf(const QString &text)
{
    // simplified() turns newlines and runs of whitespace into single spaces, so a text of many
    // lines reads as one line. Text that is only whitespace becomes empty, and its entry then gets
    // no preview row.
    QString line = text.simplified();
    // Example: a 500-character text keeps its first 159 characters plus the ellipsis character,
    // exactly 160 in all.
    if (line.size() > kPreviewChars)
        line = line.left(kPreviewChars - 1) + QChar(0x2026);
    return line;
}

QLabel *mutedLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a title or preview containing tag-like characters is shown exactly as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(MaterialTheme::scheme().onSurfaceVariant.name()));
    return label;
}

} // namespace

UnsavedTextDialog::UnsavedTextDialog(const std::vector<RecoveredText> &found, QWidget *context) : DialogFrame(context)
{
    setObjectName(QStringLiteral("unsavedTextDialog"));
    const AppL10n &t = AppL10n::of();
    setWindowTitle(t.unsavedTitle());
    QWidget *card = this->card();
    QVBoxLayout *layout = cardColumn(t.unsavedTitle());
    auto *intro = new QLabel(t.unsavedIntro(), card);
    intro->setObjectName(QStringLiteral("unsavedIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    for (const RecoveredText &r : found) {
        auto *row = new QVBoxLayout;
        row->setSpacing(2);
        auto *name = new QLabel(r.title, content);
        name->setObjectName(QStringLiteral("unsavedNoteTitle"));
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        row->addWidget(name);
        // Only these two kinds get a state line; any other kind shows just the title and the
        // preview.
        if (r.kind == RecoveredText::changedOnDisk)
            row->addWidget(mutedLabel(t.unsavedChangedOnDisk(), content, "unsavedNoteState"));
        else if (r.kind == RecoveredText::noteGone)
            row->addWidget(mutedLabel(t.unsavedNoteGone(), content, "unsavedNoteState"));
        const QString preview = previewOf(r.copy.text);
        if (!preview.isEmpty())
            row->addWidget(mutedLabel(preview, content, "unsavedNotePreview"));
        rows->addLayout(row);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    // A short list takes just its height; a long one scrolls within 320 px.
    content->ensurePolished();
    // Measured at the width the text has once the scroll bar is taken off, so a list that fits is
    // never counted short and never shows the bar.
    const int listHeight = rows->totalHeightForWidth(kContentWidth - scroll->verticalScrollBar()->sizeHint().width());
    // The bounds work like this: a measured 200 stays 200, 500 becomes 320 and the area scrolls,
    // and 0 or a negative result becomes 1 instead of an invalid height.
    scroll->setFixedHeight(std::clamp(listHeight, 1, 320));
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    discard_ = new QPushButton(t.unsavedDiscard(), card);
    discard_->setObjectName(QStringLiteral("discardButton"));
    discard_->setProperty("variant", QStringLiteral("text"));
    restore_ = new QPushButton(t.unsavedRestore(), card);
    restore_->setObjectName(QStringLiteral("restoreButton"));
    restore_->setProperty("variant", QStringLiteral("filled"));
    for (QPushButton *b : {discard_, restore_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    // Enter keeps the text: discarding is never the answer by accident.
    restore_->setDefault(true);
    // Discard ends with code 2, which is neither Accepted nor Rejected, so the caller can tell a
    // deliberate discard apart from a dismissal.
    connect(discard_, &QPushButton::clicked, this, [this] { done(kDiscard); });
    connect(restore_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
}

// The card is 508 px wide, or as wide as the room allows when there is less.
int UnsavedTextDialog::cardWidth(int room) const { return std::min(room, kContentWidth + 48); }

QWidget *UnsavedTextDialog::initialFocus() const { return restore_; }

QCoro::Task<void> offerUnsavedTexts(AppState &state, QWidget *context)
{
    // The context can be destroyed while the coroutine waits, so the guard is checked after each
    // await before the widget is used.
    QPointer<QWidget> guard(context);
    auto reading = snackbarOnFailure(context, state.unsavedTexts());
    const std::optional<std::vector<RecoveredText>> left = co_await std::move(reading);
    // An empty optional or an empty list ends the offer without showing a dialog.
    if (!left || left->empty() || !guard)
        co_return;
    const std::vector<RecoveredText> &found = *left;
    // Held in a QPointer because the dialog, parented to the context, can be deleted while the
    // answer is awaited.
    QPointer<UnsavedTextDialog> dialog = new UnsavedTextDialog(found, guard);
    auto answering = awaitDialog(dialog);
    const int answer = co_await std::move(answering);
    if (dialog)
        dialog->deleteLater();
    if (answer != QDialog::Accepted && answer != UnsavedTextDialog::kDiscard)
        co_return; // not decided: offered again at the next launch
    const bool restore = answer == QDialog::Accepted;
    QStringList failures;
    // The copies are handled one after another, each awaited in turn. A failure on one is recorded
    // and the loop goes on to the next, so one bad copy does not block the rest.
    for (const RecoveredText &r : found) {
        try {
            if (restore) {
                auto restoring = state.restoreUnsavedText(r.copy);
                co_await std::move(restoring);
            } else {
                auto discarding = state.discardUnsavedText(r.copy);
                co_await std::move(discarding);
            }
        } catch (...) {
            // Each failure becomes one line in the form "title: error text"; the lines are later
            // joined with newlines into one message.
            failures << r.title + QStringLiteral(": ") + currentExceptionText();
        }
    }
    // The state work is already done at this point; only the message needs the widget.
    if (!guard)
        co_return;
    // Failures take the place of the success message. A discard with no failures shows nothing.
    if (!failures.isEmpty())
        Snackbar::showMessage(guard, failures.join(QLatin1Char('\n')));
    else if (restore)
        Snackbar::showMessage(guard, AppL10n::of().unsavedRestored());
}

} // namespace quillon
