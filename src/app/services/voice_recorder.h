#pragma once
// The one recorder of the process: the microphone into a WAV file in the temporary
// directory, with the elapsed time, stop (the file) and cancel (the file deleted). It lives
// for the whole process, so a recording started in one editor continues in the next.
//
// The microphone itself is a platform piece (AudioRecorder) that the interface library
// provides at start (setPlatformRecorder); the core never links the multimedia libraries.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillon {

enum class VoiceState { idle, recording };

// What the recorder asks of the platform's audio input.
class AudioRecorder {
public:
    struct Settings {
        int sampleRate = 16000;
        int channels = 1;
        int bitRate = 128000; // ignored for WAV
        bool autoGain = false;
        bool echoCancel = false;
        bool noiseSuppress = false;
    };
    virtual ~AudioRecorder() = default;
    // Whether this program may use the microphone.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts writing a WAV file at path; throws Error with a text for the user.
    virtual QCoro::Task<void> start(QString path, Settings settings) = 0;
    // Stops and finishes the file: its path, or none when nothing was written. Throws Error.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
};

class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<AudioRecorder>()>;

    // The process's recorder, using the platform recorder installed by setPlatformRecorder.
    static VoiceRecorder &instance();
    // Installs how the process's recorder makes its platform recorder (the interface library
    // does this at start; without it, start() fails with "no audio input available").
    static void setPlatformRecorder(Factory factory);

    explicit VoiceRecorder(Factory factory, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    VoiceState state() const { return state_; }
    // "" without error, "no-permission" when the microphone was refused, else the failure.
    const QString &error() const { return error_; }
    // The current or last recording file.
    const QString &path() const { return path_; }
    // While recording: the time so far; afterwards the length of the last recording.
    std::chrono::milliseconds elapsed() const;

    QCoro::Task<bool> start();
    // The recording file, or none when nothing usable (under 1024 bytes) was recorded.
    QCoro::Task<std::optional<QString>> stop();
    // Stops and deletes the recording.
    QCoro::Task<void> cancel();

    // "m:ss": whole minutes (any number of them), two-digit seconds.
    static QString formatElapsed(std::chrono::milliseconds duration);
    // "voice-YYYYMMDD-HHMMSS.wav" in local time.
    static QString voiceFileName(const QDateTime &time);
    // <temporary directory>/quillon_voice
    static QString recordingsDir();

    static constexpr qint64 kMinimumBytes = 1024;

Q_SIGNALS:
    void changed();

private:
    void notify() { Q_EMIT changed(); }

    Factory factory_;
    std::unique_ptr<AudioRecorder> platform_;
    VoiceState state_ = VoiceState::idle;
    QString error_;
    QString path_;
    std::chrono::milliseconds accumulated_{0};
    QElapsedTimer segment_; // valid while recording
    QTimer tick_;
    bool starting_ = false;
};

} // namespace quillon
