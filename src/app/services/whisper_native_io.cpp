#include "services/whisper_native_io.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QLibrary>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <algorithm>

namespace quillon {

namespace {

// The engine's five entry points.
struct Api {
    void *(*open)(const char *) = nullptr;
    char *(*transcribe)(void *, const char *, const char *, int32_t, int32_t *, int32_t *) = nullptr;
    void (*freeText)(char *) = nullptr;
    void (*close)(void *) = nullptr;
    const char *(*lastError)() = nullptr;
};

// The engine's last error for the calling thread. The engine keeps it per thread, so this is
// read on the worker that made the failed call, straight after it.
QString lastErrorText(const Api &api)
{
    const char *text = api.lastError ? api.lastError() : nullptr;
    const QString s = text ? QString::fromUtf8(text) : QString();
    return s.isEmpty() ? QStringLiteral("unknown error") : s;
}

// Loads the library once per process; the library stays loaded for the process's life so
// that handles and texts from it stay valid. Throws WhisperNativeException.
const Api &api()
{
    static std::mutex lock;
    static std::optional<Api> loaded;
    static QLibrary *library = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (loaded)
        return *loaded;
    QStringList tried;
    for (const QString &path : WhisperNative::libraryCandidates()) {
        if (!QFileInfo::exists(path)) {
            tried << path + QStringLiteral(": not found");
            continue;
        }
        auto *lib = new QLibrary(path);
        if (!lib->load()) {
            tried << lib->errorString();
            delete lib;
            continue;
        }
        library = lib;
        break;
    }
    if (!library)
        throw WhisperNativeException(QStringLiteral("cannot load the speech engine (%1)").arg(tried.join(QStringLiteral("; "))));
    Api a;
    auto resolve = [](QLibrary *lib, auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib->resolve(name));
        if (!fn)
            throw WhisperNativeException(QStringLiteral("the speech engine has no %1: %2")
                                             .arg(QString::fromLatin1(name), lib->errorString()));
    };
    resolve(library, a.open, "qln_whisper_open");
    resolve(library, a.transcribe, "qln_whisper_transcribe_file");
    resolve(library, a.freeText, "qln_whisper_free_text");
    resolve(library, a.close, "qln_whisper_close");
    resolve(library, a.lastError, "qln_last_error");
    loaded = a;
    return *loaded;
}

// Runs fn on a worker thread and answers its result; its exception is rethrown here.
template <typename F> auto onWorker(F fn) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([fn = std::move(fn)]() mutable {
        Outcome out;
        try {
            out.value.emplace(fn());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    Outcome out = co_await future;
    if (out.error)
        std::rethrow_exception(out.error);
    co_return std::move(*out.value);
}

} // namespace

// The engine's model handle, closed when the last user lets go of it.
struct WhisperNative::Handle {
    void *model = nullptr;
    ~Handle()
    {
        if (model)
            api().close(model);
    }
};

// The two cells of one transcription. The engine writes the progress (percent) from its
// worker thread while the interface thread reads it, so both sides use atomic access.
struct WhisperNative::Call {
    alignas(std::atomic_ref<int32_t>::required_alignment) int32_t progress = 0;
    alignas(std::atomic_ref<int32_t>::required_alignment) int32_t second = 0;
    std::atomic<bool> finished{false};
};

QStringList WhisperNative::libraryCandidates()
{
    const QString name = QStringLiteral("libvoxbridge.so");
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/") + name,
            QStringLiteral("/usr/lib/quillon/") + name};
}

WhisperNative::WhisperNative(QString modelPath, std::shared_ptr<Handle> handle)
    : modelPath_(std::move(modelPath)), handle_(std::move(handle))
{
}

WhisperNative::~WhisperNative() { close(); }

QCoro::Task<std::shared_ptr<WhisperNative>> WhisperNative::open(QString modelPath)
{
    // Tasks are made before they are awaited: temporaries inside a co_await expression are
    // destroyed twice by this compiler.
    auto opening = onWorker([path = modelPath]() {
        const Api &a = api();
        const QByteArray utf8 = path.toUtf8();
        void *model = a.open(utf8.constData());
        if (!model)
            throw WhisperNativeException(lastErrorText(a));
        auto h = std::make_shared<Handle>();
        h->model = model;
        return h;
    });
    std::shared_ptr<Handle> handle = co_await std::move(opening);
    co_return std::shared_ptr<WhisperNative>(new WhisperNative(modelPath, handle));
}

QCoro::Task<QString> WhisperNative::transcribeFile(QString wavPath)
{
    if (!handle_)
        throw WhisperNativeException(QStringLiteral("model is closed"));
    auto call = std::make_shared<Call>();
    running_ = call;
    // The worker holds the handle and the cells for the whole call, so neither close() nor
    // the end of this object frees them under the engine. Nothing of this object is touched
    // after the wait: it may be gone by then.
    auto work = onWorker([handle = handle_, call, path = wavPath]() {
        struct Finished {
            Call &call;
            ~Finished() { call.finished.store(true, std::memory_order_release); }
        } finished{*call};
        const Api &a = api();
        const QByteArray utf8 = path.toUtf8();
        char *out = a.transcribe(handle->model, utf8.constData(), "auto", 0, &call->progress, &call->second);
        if (!out)
            throw WhisperNativeException(lastErrorText(a));
        QString s = QString::fromUtf8(out);
        a.freeText(out);
        return s;
    });
    co_return co_await std::move(work);
}

double WhisperNative::progress() const
{
    if (!running_ || running_->finished.load(std::memory_order_acquire))
        return 0.0;
    const int32_t percent = std::atomic_ref<int32_t>(running_->progress).load(std::memory_order_relaxed);
    return std::clamp(percent / 100.0, 0.0, 1.0);
}

void WhisperNative::close() { handle_.reset(); }

namespace {

// The model kept open for the process.
struct Loaded {
    QString path;
    std::shared_ptr<WhisperNative> native;
};
Loaded &cached()
{
    static Loaded loaded;
    return loaded;
}

} // namespace

void forgetCachedWhisperModel()
{
    Loaded &c = cached();
    if (c.native)
        c.native->close();
    c = Loaded();
}

QCoro::Task<QString> transcribeWithLibrary(QString modelPath, std::function<void(double)> onProgress,
                                           QString wavPath)
{
    if (cached().native == nullptr || cached().path != modelPath) {
        forgetCachedWhisperModel();
        auto opening = WhisperNative::open(modelPath);
        std::shared_ptr<WhisperNative> opened = co_await std::move(opening);
        // Another transcription may have cached a model while this one opened: the newest
        // open wins, the other stays alive only as long as its own call.
        cached() = Loaded{modelPath, opened};
    }
    const std::shared_ptr<WhisperNative> native = cached().native;

    QTimer timer;
    timer.setInterval(250);
    QObject::connect(&timer, &QTimer::timeout, [native, &onProgress]() {
        if (onProgress)
            onProgress(native->progress());
    });
    timer.start();
    QString text;
    try {
        auto work = native->transcribeFile(wavPath);
        text = co_await std::move(work);
    } catch (...) {
        timer.stop();
        throw;
    }
    timer.stop();
    if (onProgress)
        onProgress(1.0);
    co_return text;
}

} // namespace quillon
