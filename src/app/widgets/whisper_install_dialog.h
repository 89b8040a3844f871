#pragma once
// Before the first dictation: explains that transcription runs on this computer and offers
// to download the speech model once, or to use a model file the user already has. It follows
// the speech model manager's phase and progress and closes with the install's outcome.
#include "widgets/dialog_frame.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quillon {

class Whisper;

// True when a model is installed: at once when one is, else after the dialog (false when it
// closes without an install).
QCoro::Task<bool> ensureWhisperInstalled(QWidget *context);
QCoro::Task<bool> ensureWhisperInstalled(QWidget *context, Whisper &whisper);

class WhisperInstallDialog : public DialogFrame {
    Q_OBJECT
public:
    WhisperInstallDialog(Whisper &whisper, QWidget *parent = nullptr);

    // Runs the download (the Download button).
    QCoro::Task<void> download();
    // Installs the model file at path (what the file button runs after its picker).
    QCoro::Task<void> installFrom(QString path);

    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *downloadButton() const { return download_; }
    QPushButton *fileButton() const { return file_; }
    QLabel *phaseLabel() const { return phase_; }
    QProgressBar *progressBar() const { return progress_; }
    QLabel *failureLabel() const { return failed_; }
    QPlainTextEdit *failureText() const { return message_; }

    // Escape and Cancel: closes with false; during a download, stops it (the install then
    // ends failed and the dialog closes with false); while the install only looks for a
    // model, does nothing.
    void reject() override;

private:
    void refresh();
    QCoro::Task<void> pickFile();

    Whisper &whisper_;
    bool started_ = false;
    QLabel *phase_;
    QProgressBar *progress_;
    QLabel *failed_;
    QPlainTextEdit *message_;
    QPushButton *cancel_;
    QPushButton *file_;
    QPushButton *download_;
};

} // namespace quillon
