/*
 * Implements the speech-model install dialog and the ensureWhisperInstalled entry points. The
 * constructor builds the body text, a phase label and progress bar, a failure label with a
 * read-only monospace message box, and the file, cancel and download buttons. It also connects
 * refresh to Whisper::changed, so every change in the shared Whisper object's phase, progress,
 * busy state or message redraws the dialog. download and installFrom set started_, which reveals
 * the progress section. Each then awaits the install and closes the dialog with Accepted or
 * Rejected according to the outcome. pickFile asks for a file first and hands it to installFrom.
 * ensureWhisperInstalled returns true at once when a model is installed; otherwise it shows the
 * dialog and reports whether it was accepted.
 */
#include "widgets/whisper_install_dialog.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "services/whisper.h"
#include "theme/material_theme.h"
#include "util/detached.h"
#include "util/log.h"
#include "widgets/dialog_await.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {

constexpr int kContentWidth = 460;

// Builds a stylesheet fragment with a text colour and a pixel font size, for example "color:
// #aabbcc; font-size: 12px;".
QString colored(const QColor &color, int pixelSize)
{
    return QStringLiteral("color: %1; font-size: %2px;").arg(color.name()).arg(pixelSize);
}

} // namespace

WhisperInstallDialog::WhisperInstallDialog(Whisper &whisper, QWidget *parent) : DialogFrame(parent), whisper_(whisper)
{
    const AppL10n &t = AppL10n::of();
    setObjectName(QStringLiteral("whisperInstallDialog"));
    setWindowTitle(t.whisperMissingTitle());
    QWidget *card = this->card();
    QVBoxLayout *layout = cardColumn(t.whisperMissingTitle(), 12);
    auto *body = new QLabel(t.whisperMissingBody(), card);
    body->setObjectName(QStringLiteral("whisperBody"));
    body->setWordWrap(true);
    // The fixed 460 px body makes the card's column at least that wide, so the text wraps at a
    // known width.
    body->setFixedWidth(kContentWidth);
    layout->addWidget(body);

    phase_ = new QLabel(card);
    phase_->setObjectName(QStringLiteral("whisperPhase"));
    layout->addWidget(phase_);
    progress_ = new QProgressBar(card);
    progress_->setObjectName(QStringLiteral("whisperProgress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    layout->addWidget(progress_);

    failed_ = new QLabel(t.whisperInstallFailed(), card);
    failed_->setObjectName(QStringLiteral("whisperFailed"));
    failed_->setWordWrap(true);
    layout->addWidget(failed_);
    message_ = new QPlainTextEdit(card);
    message_->setObjectName(QStringLiteral("whisperMessage"));
    message_->setReadOnly(true);
    // Selectable so the user can copy the failure text.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setMaximumHeight(140);
    // The Maximum vertical policy keeps the box from growing past its hint; refresh then sets its
    // exact height.
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    message_->setFont(mono);
    layout->addWidget(message_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    file_ = new QPushButton(t.whisperUseFile(), card);
    file_->setObjectName(QStringLiteral("whisperFileButton"));
    file_->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(file_);
    buttons->addStretch(1);
    cancel_ = new QPushButton(t.cancel(), card);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(cancel_);
    download_ = new QPushButton(t.whisperInstall(), card);
    download_->setObjectName(QStringLiteral("whisperDownloadButton"));
    download_->setProperty("variant", QStringLiteral("filled"));
    download_->setDefault(true);
    buttons->addWidget(download_);
    for (QPushButton *b : {file_, cancel_, download_})
        b->setCursor(Qt::PointingHandCursor);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &WhisperInstallDialog::reject);
    // The click starts the coroutine without the slot waiting for it to finish; the task runs on
    // its own and closes the dialog when it ends.
    connect(download_, &QPushButton::clicked, this, [this] { startDetached(download(), log::task, "whisperInstall"); });
    connect(file_, &QPushButton::clicked, this, [this] { startDetached(pickFile(), log::task, "whisperInstallFile"); });
    connect(&whisper_, &Whisper::changed, this, &WhisperInstallDialog::refresh);
    // The first refresh sets the starting state: phase and progress are hidden, and the failure
    // widgets show only if Whisper already reports a failure.
    refresh();
}

void WhisperInstallDialog::refresh()
{
    const AppL10n &t = AppL10n::of();
    const ColorScheme &scheme = MaterialTheme::scheme();
    const WhisperPhase phase = whisper_.phase();
    const bool running = whisper_.busy();

    // started_ is set only by download and installFrom, so progress appears only once an install
    // has been started from this dialog.
    phase_->setVisible(started_);
    progress_->setVisible(started_);
    // Any phase other than downloadingModel is described as installing.
    phase_->setText(phase == WhisperPhase::downloadingModel ? t.whisperDownloadingModel() : t.whisperInstalling());
    phase_->setStyleSheet(colored(scheme.onSurfaceVariant, 12));
    // A negative progress means the amount is unknown, and the range 0..0 switches the bar to its
    // busy animation.
    if (whisper_.progress() < 0) {
        progress_->setRange(0, 0); // indeterminate
    } else {
        progress_->setRange(0, 1000);
        // The fraction is scaled to thousandths: a progress of 0.437 is shown as 437 of 1000.
        progress_->setValue(int(whisper_.progress() * 1000));
    }

    const bool failed = phase == WhisperPhase::failed;
    failed_->setVisible(failed);
    failed_->setStyleSheet(colored(scheme.error, 13));
    message_->setVisible(failed);
    // The text is replaced only when it differs, so a refresh does not clear a selection the user
    // is making in it.
    if (message_->toPlainText() != whisper_.message())
        message_->setPlainText(whisper_.message());
    // Half a page of message at most; a short one takes only the lines it needs.
    const int lines = std::max(1, int(whisper_.message().count(QLatin1Char('\n')) + 1));
    // The height the box needs besides its text lines: the document margin and the frame on both
    // sides, the top and bottom contents margins, and 16 px of slack.
    const int chrome = 2 * int(message_->document()->documentMargin()) + 2 * message_->frameWidth() +
                       message_->contentsMargins().top() + message_->contentsMargins().bottom() + 16;
    // Example: a 3-line message with 15 px line spacing and 30 px of chrome is 75 px high; a
    // 20-line message would need 330 px, so it is capped at 140 and scrolls.
    message_->setFixedHeight(std::min(140, lines * QFontMetrics(message_->font()).lineSpacing() + chrome));

    // The icon colour follows the button: the on-primary colour while it is enabled and filled,
    // the on-surface colour while an install runs and the button is disabled.
    download_->setIcon(materialIcons::icon(QStringLiteral("download"), running ? scheme.onSurface : scheme.onPrimary, 18));
    download_->setEnabled(!running);
    file_->setEnabled(!running);
    // A download can be stopped; the short look for a model already present cannot.
    cancel_->setEnabled(!running || phase == WhisperPhase::downloadingModel);
    // A size change must reach the frame: an overlay card is placed again, and a separate window
    // is resized to fit.
    if (isOverlay())
        placeCard();
    else
        adjustSize();
}

void WhisperInstallDialog::reject()
{
    // Here the dialog does not close itself. It closes when the awaited install in download or
    // installFrom returns false and calls done.
    if (whisper_.phase() == WhisperPhase::downloadingModel) {
        whisper_.cancelInstall(); // the install ends failed and closes the dialog
        return;
    }
    // Any other busy phase ignores both Escape and Cancel.
    if (whisper_.busy())
        return;
    QDialog::reject();
}

QCoro::Task<void> WhisperInstallDialog::download()
{
    // A second start while an install runs does nothing, even if the call comes from code instead
    // of the button.
    if (whisper_.busy())
        co_return;
    started_ = true;
    refresh();
    // The dialog can be destroyed while the install is awaited, so done is called only if it still
    // exists.
    const QPointer<WhisperInstallDialog> self(this);
    auto installing = whisper_.install();
    const bool ok = co_await std::move(installing);
    if (self)
        done(ok ? QDialog::Accepted : QDialog::Rejected);
}

QCoro::Task<void> WhisperInstallDialog::installFrom(QString path)
{
    // An empty path, as from a picker closed without a file, starts nothing.
    if (whisper_.busy() || path.isEmpty())
        co_return;
    started_ = true;
    refresh();
    const QPointer<WhisperInstallDialog> self(this);
    auto installing = whisper_.installFromFile(path);
    const bool ok = co_await std::move(installing);
    if (self)
        done(ok ? QDialog::Accepted : QDialog::Rejected);
}

QCoro::Task<void> WhisperInstallDialog::pickFile()
{
    // The picker opens in the user's downloads folder, shows .bin files first with an all-files
    // filter as the other choice, and is parented to this dialog.
    QPointer<QFileDialog> picker = new QFileDialog(this, AppL10n::of().whisperUseFile(),
                                                   QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                                   QStringLiteral("GGML (*.bin);;* (*)"));
    picker->setFileMode(QFileDialog::ExistingFile);
    auto picking = awaitDialog(picker);
    const int result = co_await std::move(picking);
    // If the picker was destroyed while open, for example with this dialog, the task stops without
    // touching it.
    if (!picker)
        co_return;
    const QStringList files = picker->selectedFiles();
    picker->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return;
    // Awaited, so the pick-file task ends only after the install has finished or failed.
    auto installing = installFrom(files.first());
    co_await std::move(installing);
}

// Uses the shared Whisper instance.
QCoro::Task<bool> ensureWhisperInstalled(QWidget *context) { return ensureWhisperInstalled(context, Whisper::instance()); }

QCoro::Task<bool> ensureWhisperInstalled(QWidget *context, Whisper &whisper)
{
    if (whisper.installed())
        co_return true;
    // Parented to the context's top-level window; with no context the dialog has no parent.
    QPointer<WhisperInstallDialog> dialog = new WhisperInstallDialog(whisper, context ? context->window() : nullptr);
    auto answering = awaitDialog(dialog);
    const int result = co_await std::move(answering);
    // A dialog destroyed while open counts as not installed.
    if (!dialog)
        co_return false;
    dialog->deleteLater();
    // Only Accepted counts as installed, which download and installFrom give on success; Cancel,
    // Escape and a failed install all give false.
    co_return result == QDialog::Accepted;
}

} // namespace quillon
