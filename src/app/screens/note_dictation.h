#pragma once
// The note editor's dictation: the microphone button, the voice bar below the note, and the
// way from a recording to text in the note (install check, record, stop, transcribe, insert).
// The recorder and the speech model are the process's own; this object only follows them,
// so a recording started in one editor is finished by the next one.
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace quillon {

class NoteEditorScreen;
class ProgressRing;
class VoiceRecorder;
class Whisper;

class NoteDictation : public QObject {
    Q_OBJECT
public:
    // With the process's recorder and speech model: the editor knows neither.
    explicit NoteDictation(NoteEditorScreen &editor);
    NoteDictation(NoteEditorScreen &editor, VoiceRecorder &recorder, Whisper &whisper);

    QToolButton *micButton() const { return mic_; }
    QWidget *voiceBar() const { return bar_; }
    QLabel *voiceText() const { return text_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *stopButton() const { return stop_; }

    bool transcribing() const { return transcribing_; }
    double transcribeProgress() const { return progress_; }

    // The microphone button: the model first (the install dialog when there is none), then
    // the recorder; a failure to start is shown as a message.
    QCoro::Task<void> dictate();
    // The voice bar's stop button: the recording to text, inserted into the note.
    QCoro::Task<void> stopAndTranscribe();

    // Follows the editor's note and lock and the recorder's and transcription's state.
    void refresh();
    void applyTheme();

private:
    NoteEditorScreen &editor_;
    VoiceRecorder &recorder_;
    Whisper &whisper_;
    bool transcribing_ = false;
    double progress_ = 0;
    QToolButton *mic_;
    QWidget *bar_;
    QLabel *icon_;
    ProgressRing *ring_;
    QLabel *text_;
    QPushButton *cancel_;
    QPushButton *stop_;
};

} // namespace quillon
