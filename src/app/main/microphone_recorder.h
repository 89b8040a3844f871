#pragma once
// The platform recorder: the default audio input (Qt Multimedia's QAudioSource) into a WAV
// file written by WavWriter. It asks the device for 16 kHz mono 16-bit PCM and takes the
// device's own format when that is refused; the speech engine resamples and mixes down any
// rate and channel count.
#include <QAudioFormat>
#include <QPointer>

#include <memory>

#include "services/voice_recorder.h"
#include "services/wav_writer.h"

class QAudioSource;
class QIODevice;

namespace quillon {

class MicrophoneRecorder : public AudioRecorder {
public:
    MicrophoneRecorder();
    ~MicrophoneRecorder() override;

    // Linux grants every program the audio inputs it can open; a missing or failing device
    // is reported by start().
    QCoro::Task<bool> hasPermission() override;
    // Throws Error "no microphone found" without an input device, and the device's error when
    // it cannot be opened.
    QCoro::Task<void> start(QString path, Settings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;

    // The WAV layout of an audio format; none for a sample format WAV cannot hold.
    static std::optional<WavWriter::Format> wavFormat(const QAudioFormat &format);

private:
    void drain();
    void release();

    std::unique_ptr<QAudioSource> source_;
    QPointer<QIODevice> input_;
    WavWriter writer_;
    QString path_;
    QString failure_; // a write or device failure while recording
};

} // namespace quillon
