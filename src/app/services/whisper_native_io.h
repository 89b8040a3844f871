#pragma once
// The application's side of the speech engine libvoxbridge.so: the library is loaded with
// QLibrary at the first use, every engine call runs on a worker thread so the interface stays
// free, and one opened model is kept per process.
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

#include "util/errors.h"

namespace quillon {

// A failure of the speech engine, with the engine's own text ("unknown error" when it gave
// none).
class WhisperNativeException : public Error {
public:
    using Error::Error;
};

// One opened model. Any thread may call into it; close() while a transcription runs only
// drops this object's claim: the engine's handle is released when the last call using it
// has returned.
class WhisperNative {
public:
    // Loads the library if needed and opens the model on a worker thread. Throws
    // WhisperNativeException with the engine's error.
    static QCoro::Task<std::shared_ptr<WhisperNative>> open(QString modelPath);

    ~WhisperNative();
    WhisperNative(const WhisperNative &) = delete;
    WhisperNative &operator=(const WhisperNative &) = delete;

    // The text of a WAV file (language detected, default options), computed on a worker
    // thread. Throws WhisperNativeException ("model is closed" after close()).
    QCoro::Task<QString> transcribeFile(QString wavPath);

    // Progress of the running transcription from 0 to 1; 0 when none runs.
    double progress() const;

    // Releases the model; later calls do nothing.
    void close();

    const QString &modelPath() const { return modelPath_; }

    // Where the library is looked for, in order: beside the application's own libraries
    // (<application dir>/../lib), then the packaged location /usr/lib/quillon.
    static QStringList libraryCandidates();

private:
    struct Handle;
    struct Call;
    WhisperNative(QString modelPath, std::shared_ptr<Handle> handle);

    QString modelPath_;
    std::shared_ptr<Handle> handle_;
    std::shared_ptr<Call> running_;
};

// Transcribes a WAV file with the model at modelPath. The opened model is cached for the
// process and reopened only when another path is asked for (a failed open leaves nothing
// cached). onProgress receives the engine's progress every 250 ms, and 1.0 on success.
QCoro::Task<QString> transcribeWithLibrary(QString modelPath, std::function<void(double)> onProgress,
                                           QString wavPath);

// Closes and forgets the cached model (tests; a model file replaced on disk).
void forgetCachedWhisperModel();

} // namespace quillon
