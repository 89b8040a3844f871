/*
 * Runs the note editor's microphone button and voice bar on top of the recorder and speech engine
 * it is given. The constructor builds the widgets on the editor and ties their clicks to
 * coroutines started detached. refresh is the one place that decides what they show, and it runs
 * on every change signal of the recorder or engine and after each step here. dictate checks that
 * the model is installed and starts recording. stopAndTranscribe stops it, transcribes with
 * progress, hands the text to the editor and removes the recording file once done.
 */
#include "screens/note_dictation.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "screens/note_editor_screen.h"
#include "services/voice_recorder.h"
#include "services/whisper.h"
#include "theme/material_theme.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"
#include "widgets/material_icons.h"
#include "widgets/progress_ring.h"
#include "widgets/snackbar.h"
#include "widgets/whisper_install_dialog.h"

namespace quillon {

namespace {
// A failed transcription's message carries the engine's reason: it stays twice as long.
constexpr int kFailureMessageMs = 8000;
} // namespace

NoteDictation::NoteDictation(NoteEditorScreen &editor)
    : NoteDictation(editor, VoiceRecorder::instance(), Whisper::instance())
{
}

// Parented to the editor, so this object and the widgets it creates on the editor go away with it,
// and the connections to the recorder and engine end then too.
NoteDictation::NoteDictation(NoteEditorScreen &editor, VoiceRecorder &recorder, Whisper &whisper)
    : QObject(&editor), editor_(editor), recorder_(recorder), whisper_(whisper)
{
    const AppL10n &t = AppL10n::of();
    mic_ = new QToolButton(&editor);
    mic_->setObjectName(QStringLiteral("micButton"));
    mic_->setProperty("variant", QStringLiteral("icon"));
    mic_->setAutoRaise(true);
    mic_->setIconSize(QSize(24, 24));
    mic_->setToolTip(t.voiceRecord());
    mic_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // A click handler cannot await, so the coroutine is started detached under a name for the log.
    connect(mic_, &QToolButton::clicked, this, [this] { startDetached(dictate(), log::task, "dictate"); });

    bar_ = new QWidget(&editor);
    bar_->setObjectName(QStringLiteral("voiceBar"));
    bar_->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    icon_ = new QLabel(bar_);
    row->addWidget(icon_);
    ring_ = new ProgressRing(18, 2, bar_);
    ring_->setFixedSize(18, 18);
    row->addWidget(ring_);
    text_ = new QLabel(bar_);
    text_->setObjectName(QStringLiteral("voiceText"));
    row->addWidget(text_, 1);
    cancel_ = new QPushButton(t.cancel(), bar_);
    cancel_->setObjectName(QStringLiteral("voiceCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    row->addWidget(cancel_);
    stop_ = new QPushButton(t.voiceStopAndTranscribe(), bar_);
    stop_->setObjectName(QStringLiteral("voiceStop"));
    stop_->setProperty("variant", QStringLiteral("filled"));
    stop_->setIconSize(QSize(18, 18));
    row->addWidget(stop_);
    for (QPushButton *b : {cancel_, stop_})
        b->setCursor(Qt::PointingHandCursor);
    // Cancel goes straight to the recorder; the bar hides through the recorder's changed signal
    // and refresh, not here.
    connect(cancel_, &QPushButton::clicked, this, [this] { startDetached(recorder_.cancel(), log::task, "cancelRecording"); });
    connect(stop_, &QPushButton::clicked, this,
            [this] { startDetached(stopAndTranscribe(), log::task, "stopAndTranscribe"); });

    connect(&recorder_, &VoiceRecorder::changed, this, &NoteDictation::refresh);
    connect(&whisper_, &Whisper::changed, this, &NoteDictation::refresh);
    applyTheme();
}

void NoteDictation::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    mic_->setIcon(materialIcons::icon(QStringLiteral("mic"), c.onSurfaceVariant));
    icon_->setPixmap(materialIcons::pixmap(QStringLiteral("mic"), 18, c.error));
    stop_->setIcon(materialIcons::icon(QStringLiteral("stop"), c.onPrimary, 18));
    bar_->setStyleSheet(QStringLiteral("QWidget#voiceBar { background: %1; } QLabel#voiceText { color: %2; }")
                            .arg(c.surfaceContainerHighest.name(), c.onSurface.name()));
    refresh();
}

void NoteDictation::refresh()
{
    const AppL10n &t = AppL10n::of();
    const std::optional<Note> &note = editor_.note();
    // The mic is usable only while the recorder is idle and no transcription runs, so a second
    // recording cannot start over the first.
    const bool idle = recorder_.state() == VoiceState::idle;
    // A locked note hides the mic; before a note is loaded it stays visible but disabled.
    mic_->setVisible(!(note && note->locked));
    mic_->setEnabled(note && !note->locked && idle && !transcribing_);
    bar_->setVisible(!idle || transcribing_);
    // A transcription running shows over whatever the recorder does meanwhile.
    icon_->setVisible(!transcribing_);
    ring_->setVisible(transcribing_);
    cancel_->setVisible(!transcribing_);
    stop_->setVisible(!transcribing_);
    if (transcribing_) {
        // Until the engine reports a fraction above zero the ring is given -1 rather than 0.
        ring_->setFraction(progress_ > 0 ? progress_ : -1);
        text_->setText(t.transcribing());
    } else {
        text_->setText(t.voiceRecording() + QStringLiteral(" · ") + VoiceRecorder::formatElapsed(recorder_.elapsed()));
    }
}

QCoro::Task<void> NoteDictation::dictate()
{
    // The editor may close while either step is awaited; the QPointer tells whether this object
    // survived, and an editor no longer visible also ends the flow before recording starts or a
    // message shows.
    const QPointer<NoteDictation> self(this);
    auto ensuring = ensureWhisperInstalled(&editor_, whisper_);
    const bool ready = co_await std::move(ensuring);
    if (!ready || !self || !editor_.isVisible())
        co_return;
    auto starting = recorder_.start();
    const bool started = co_await std::move(starting);
    // A successful start returns here; the bar appears through the recorder's changed signal. Only
    // a failed start goes on to the message.
    if (started || !self || !editor_.isVisible())
        co_return;
    const AppL10n &t = AppL10n::of();
    // The recorder's error "no-permission" gets its own message; any other error text is shown
    // after the generic failure message.
    Snackbar::showMessage(&editor_, recorder_.error() == QLatin1String("no-permission")
                                        ? t.voiceNoAccess()
                                        : t.voiceFailed() + QStringLiteral(": ") + recorder_.error());
}

QCoro::Task<void> NoteDictation::stopAndTranscribe()
{
    const QPointer<NoteDictation> self(this);
    auto stopping = recorder_.stop();
    const std::optional<QString> file = co_await std::move(stopping);
    // With this object gone nobody will transcribe the file, so it is removed here instead of
    // staying on disk.
    if (!self) {
        if (file)
            QFile::remove(*file);
        co_return;
    }
    // No file means the recording gave nothing to transcribe: the user is told, and no
    // transcription state is set.
    if (!file) {
        Snackbar::showMessage(&editor_, AppL10n::of().voiceEmpty());
        co_return;
    }
    // Set before the await so refresh swaps the bar to the progress ring and keeps the mic
    // disabled for the whole transcription.
    transcribing_ = true;
    progress_ = 0;
    refresh();
    // Unexpected exceptions are held instead of leaving at once, so the file removal and state
    // reset below still run; they are rethrown at the end.
    std::exception_ptr other;
    try {
        // The progress callback captures the QPointer, not this, since it may fire after this
        // object is gone.
        auto transcribing = whisper_.transcribe(*file, [self](double p) {
            if (self) {
                self->progress_ = p;
                self->refresh();
            }
        });
        const QString text = co_await std::move(transcribing);
        if (self && editor_.isVisible())
            editor_.insertTranscript(text);
    } catch (const WhisperException &e) {
        if (self && editor_.isVisible())
            Snackbar::showMessage(&editor_, AppL10n::of().transcribeFailed() + QStringLiteral("\n\n") + e.text())
                ->setDurationMs(kFailureMessageMs);
    } catch (...) {
        other = std::current_exception();
    }
    // Reached after success, after an engine failure and after any other exception, so the
    // recording file never outlives the transcription.
    QFile::remove(*file);
    if (self) {
        transcribing_ = false;
        refresh();
    }
    if (other)
        std::rethrow_exception(other);
}

} // namespace quillon
