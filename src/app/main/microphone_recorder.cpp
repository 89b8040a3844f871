/*
 * Records the default microphone into a WAV file. start() opens the WavWriter and then the device;
 * drain() copies each batch of samples the device reports ready into the file; stop() writes the
 * last samples, closes the device and finishes the file. A write or device failure is kept in
 * failure_ and ends the copying, but it does not stop the device. release() runs before the source
 * is dropped, so no signal reaches this object from a source being torn down.
 */
#include "main/microphone_recorder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include "util/errors.h"

namespace quillon {

namespace {

// Turns a Qt audio error into a short phrase. NoError gives an empty string, which start()
// replaces with a general message.
QString deviceError(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return {};
    case QAudio::OpenError:
        return QStringLiteral("the microphone cannot be opened");
    case QAudio::IOError:
        return QStringLiteral("the microphone stopped delivering sound");
    case QAudio::UnderrunError:
        return QStringLiteral("the microphone fell behind");
    case QAudio::FatalError:
        return QStringLiteral("the audio system failed");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("the microphone failed");
}

} // namespace

MicrophoneRecorder::MicrophoneRecorder() = default;

MicrophoneRecorder::~MicrophoneRecorder()
{
    // A destructor must not throw, so a failure of finish() is swallowed here.
    try {
        writer_.finish();
    } catch (...) {
        // A recording abandoned at exit; nothing is waiting for it.
    }
    release();
}

// Example: 48000 Hz, 2 channels, Float gives 32 bits with isFloat set, and Int16 gives 16 bits.
// Any other sample format, or a rate or channel count that is not positive, gives none.
std::optional<WavWriter::Format> MicrophoneRecorder::wavFormat(const QAudioFormat &format)
{
    WavWriter::Format out;
    out.sampleRate = format.sampleRate();
    out.channels = format.channelCount();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        out.bitsPerSample = 8;
        break;
    case QAudioFormat::Int16:
        out.bitsPerSample = 16;
        break;
    case QAudioFormat::Int32:
        out.bitsPerSample = 32;
        break;
    case QAudioFormat::Float:
        out.bitsPerSample = 32;
        out.isFloat = true;
        break;
    default:
        return std::nullopt;
    }
    if (out.sampleRate <= 0 || out.channels <= 0)
        return std::nullopt;
    return out;
}

QCoro::Task<bool> MicrophoneRecorder::hasPermission() { co_return true; }

QCoro::Task<void> MicrophoneRecorder::start(QString path, Settings settings)
{
    // Drops a source left over from an earlier start() before a new one is opened.
    release();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw Error(QStringLiteral("no microphone found"));
    QAudioFormat format;
    format.setSampleRate(settings.sampleRate);
    format.setChannelCount(settings.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    // The device's preferred format is taken as it is, and wavFormat() then decides whether WAV
    // can hold it.
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    const std::optional<WavWriter::Format> wav = wavFormat(format);
    if (!wav)
        throw Error(QStringLiteral("the microphone's sound format is not supported"));
    // The file is opened before the device starts, so the first readyRead already has a writer to
    // go to.
    writer_.open(path, *wav);
    path_ = path;
    failure_.clear();
    // QAudioSource leaves gain, echo cancellation and noise suppression to the sound server:
    // the samples arrive as the device gives them.
    source_ = std::make_unique<QAudioSource>(device, format);
    input_ = source_->start();
    // On failure the source is released and the file just opened is finished, so no writer is left
    // half open. An error from finish() is ignored, so the device's message is the one that is
    // thrown.
    if (!input_ || source_->error() != QAudio::NoError) {
        const QString text = deviceError(source_->error());
        release();
        try {
            writer_.finish();
        } catch (...) {
        }
        throw Error(text.isEmpty() ? QStringLiteral("the microphone cannot be opened") : text);
    }
    // The source is the context of both connections, so they end when release() resets it.
    QObject::connect(input_.data(), &QIODevice::readyRead, source_.get(), [this] { drain(); });
    QObject::connect(source_.get(), &QAudioSource::stateChanged, source_.get(), [this](QAudio::State state) {
        // Only the first failure is kept. A stop without an error leaves failure_ as it is.
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError && failure_.isEmpty())
            failure_ = deviceError(source_->error());
    });
    co_return;
}

void MicrophoneRecorder::drain()
{
    // After a failure nothing more is read or written.
    if (!input_ || !failure_.isEmpty())
        return;
    const QByteArray samples = input_->readAll();
    try {
        writer_.write(samples);
    } catch (const std::exception &e) {
        // The disk filled up or the file went away: keep what was written, stop taking more.
        failure_ = errorText(e);
    }
}

QCoro::Task<std::optional<QString>> MicrophoneRecorder::stop()
{
    // Not recording: the answer is none rather than a path.
    if (!source_)
        co_return std::nullopt;
    // Samples still buffered are written before the device stops.
    drain();
    source_->stop();
    release();
    writer_.finish();
    co_return path_;
}

void MicrophoneRecorder::release()
{
    // Cuts the source's signal connections, so destroying it emits nothing into this object.
    if (source_)
        source_->disconnect();
    input_ = nullptr;
    source_.reset();
}

} // namespace quillon
