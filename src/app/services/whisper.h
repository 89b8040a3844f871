#pragma once
// The speech model: where it is found, its one-time download (or a copy of a model file the
// user already has) into the application's data directory, the state the install dialog
// shows, and transcription of a finished recording.
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

#include "util/errors.h"

namespace quillon {

class Preferences;

enum class WhisperPhase { idle, installing, downloadingModel, ready, failed };

// A failed transcription; text() is the message alone.
class WhisperException : public Error {
public:
    using Error::Error;
};

class Whisper : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kModelFileName = "ggml-large-v3-turbo-q5_0.bin";
    static constexpr qint64 kExpectedModelSize = 574041195;
    static constexpr qint64 kProgressStep = 102400;
    static constexpr int kConnectTimeoutMs = 30000;
    static constexpr const char *kPrefKey = "whisper_model_path";
    // The settings that hold the model's download address and what the downloaded file must
    // be: its size in bytes and its SHA-256 (hex). A file that differs is never used; an empty
    // digest setting skips the digest check (for a model served by the user's own mirror).
    static constexpr const char *kUrlSetting = "whisper_model_url";
    static constexpr const char *kSizeSetting = "whisper_model_size";
    static constexpr const char *kSha256Setting = "whisper_model_sha256";
    static constexpr const char *kModelSha256 = "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2";

    // The process's instance.
    static Whisper &instance();

    // homeDir: where models are kept ("" = the application's data directory + "/whisper");
    // prefs: the preferences store (null = the application's own, opened at first need).
    explicit Whisper(QString homeDir = {}, Preferences *prefs = nullptr, QObject *parent = nullptr);
    ~Whisper() override;

    WhisperPhase phase() const { return phase_; }
    double progress() const { return progress_; } // -1: unknown
    const QString &message() const { return message_; }

    bool installed() { return !modelPath().isEmpty(); }
    // The model file to use, or "". Starts the warm-up once; until it has finished, a model
    // that is present may not be seen yet.
    QString modelPath();

    // Finds or downloads the model; true when a usable model is in place. False (with phase
    // failed and the reason in message) on failure, and when an install already runs.
    QCoro::Task<bool> install();
    // Stops a running download; the install ends failed with "download cancelled".
    void cancelInstall();
    bool busy() const { return phase_ == WhisperPhase::installing || phase_ == WhisperPhase::downloadingModel; }

    // Copies a model file the user already has into the model directory (for machines
    // without internet). Same phases and results as install().
    QCoro::Task<bool> installFromFile(QString source);

    // The text of a recording; throws WhisperException.
    QCoro::Task<QString> transcribe(QString recording, std::function<void(double)> onProgress);

    QCoro::Task<void> warmUp();
    bool warmedUp() const { return warmDone_; }

    static QString join(const QString &dir, const QString &name);
    QString homeDir();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> download(QString target);
    void set(WhisperPhase phase, double progress);
    bool fail(const QString &text);
    void setPref(const QString &path);
    Preferences *prefs();

    WhisperPhase phase_ = WhisperPhase::idle;
    double progress_ = 0;
    QString message_;
    QString home_;
    bool cancelRequested_ = false;
    std::function<void()> abortDownload_;
    bool warmRunning_ = false;
    bool warmDone_ = false;
    Preferences *prefs_ = nullptr;
    std::unique_ptr<Preferences> ownPrefs_;
};

} // namespace quillon
