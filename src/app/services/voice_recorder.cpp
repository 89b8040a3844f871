/*
 * Runs one recording at a time through a platform AudioRecorder. start() is a chain of awaits
 * (search path, permission, platform start) guarded by starting_ and a QPointer, so a second start
 * or the object's destruction midway ends it quietly. stop() goes idle before awaiting the
 * platform, then keeps the file only if it reaches kMinimumBytes; state changes, and a tick each
 * second while recording, emit changed().
 */
#include "services/voice_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

#include "services/shell_env.h"
#include "util/errors.h"

namespace quillon {

namespace {

VoiceRecorder::Factory &platformFactory()
{
    static VoiceRecorder::Factory factory;
    return factory;
}

VoiceRecorder *processRecorder = nullptr;

} // namespace

VoiceRecorder &VoiceRecorder::instance()
{
    if (!processRecorder)
        processRecorder = new VoiceRecorder([]() -> std::unique_ptr<AudioRecorder> {
            if (!platformFactory())
                return nullptr;
            return platformFactory()();
        });
    return *processRecorder;
}

void VoiceRecorder::setPlatformRecorder(Factory factory)
{
    platformFactory() = std::move(factory);
    // The next recording uses the new kind of platform recorder; a running one keeps its own.
    if (processRecorder && processRecorder->state_ == VoiceState::idle && !processRecorder->starting_)
        processRecorder->platform_.reset();
}

VoiceRecorder::VoiceRecorder(Factory factory, QObject *parent) : QObject(parent), factory_(std::move(factory))
{
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &VoiceRecorder::notify);
}

VoiceRecorder::~VoiceRecorder() = default;

std::chrono::milliseconds VoiceRecorder::elapsed() const
{
    // While recording the running segment is added; once stop() has folded it into accumulated_,
    // the stored total alone is returned.
    if (state_ == VoiceState::recording && segment_.isValid())
        return accumulated_ + std::chrono::milliseconds(segment_.elapsed());
    return accumulated_;
}

QCoro::Task<bool> VoiceRecorder::start()
{
    // A start that is still waiting (for the search path, the permission) counts as running.
    if (state_ != VoiceState::idle || starting_)
        co_return false;
    // Set before the first await, so a start() made while this one waits returns false.
    starting_ = true;
    error_.clear();
    const QPointer<VoiceRecorder> self(this);
    try {
        // Tasks are made before they are awaited: GCC 12 destroys the temporaries of a
        // co_await full-expression twice.
        auto searchPath = ShellEnv::path();
        co_await std::move(searchPath);
        if (!self)
            co_return false;
        // The platform recorder is made once and reused by later recordings until
        // setPlatformRecorder resets it.
        if (!platform_) {
            platform_ = factory_ ? factory_() : nullptr;
            if (!platform_)
                throw Error(QStringLiteral("no audio input available"));
        }
        auto asking = platform_->hasPermission();
        const bool allowed = co_await std::move(asking);
        if (!self)
            co_return false;
        // A refusal is not an exception: it leaves the fixed text "no-permission" that callers can
        // test for.
        if (!allowed) {
            starting_ = false;
            error_ = QStringLiteral("no-permission");
            notify();
            co_return false;
        }
        const QString dir = recordingsDir();
        if (!QDir().mkpath(dir))
            throw Error(QStringLiteral("cannot create %1").arg(dir));
        path_ = QDir(dir).filePath(voiceFileName(QDateTime::currentDateTime()));
        auto starting = platform_->start(path_, AudioRecorder::Settings{});
        co_await std::move(starting);
        if (!self)
            co_return false;
        accumulated_ = std::chrono::milliseconds(0);
        segment_.start();
        state_ = VoiceState::recording;
        starting_ = false;
        tick_.start();
        notify();
        co_return true;
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        error_ = errorText(e);
    }
    starting_ = false;
    state_ = VoiceState::idle;
    notify();
    co_return false;
}

QCoro::Task<std::optional<QString>> VoiceRecorder::stop()
{
    // While a start() is still waiting, state_ is idle, so stop() returns none.
    if (state_ == VoiceState::idle)
        co_return std::nullopt;
    tick_.stop();
    // Idle before the wait: a second stop (or cancel) meanwhile finds nothing to stop.
    accumulated_ = elapsed();
    segment_.invalidate();
    state_ = VoiceState::idle;
    const QPointer<VoiceRecorder> self(this);
    std::optional<QString> returned;
    try {
        auto stopping = platform_->stop();
        returned = co_await std::move(stopping);
    } catch (const std::exception &e) {
        // A failing platform stop still goes on to examine the file at path_.
        if (self)
            error_ = errorText(e);
    }
    if (!self)
        co_return std::nullopt;
    notify();
    const QString file = returned.value_or(path_);
    const QFileInfo info(file);
    // A smaller file, say 1000 bytes, is deleted and none returned.
    if (info.exists() && info.size() >= kMinimumBytes)
        co_return file;
    QFile::remove(file);
    co_return std::nullopt;
}

QCoro::Task<void> VoiceRecorder::cancel()
{
    // stop() already deletes files that are too small; cancel removes the one it would have kept.
    auto stopping = stop();
    const std::optional<QString> file = co_await std::move(stopping);
    if (file)
        QFile::remove(*file);
}

QString VoiceRecorder::formatElapsed(std::chrono::milliseconds duration)
{
    // Negative durations count as 0; 125999 ms gives 125 s, shown as "2:05".
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString VoiceRecorder::voiceFileName(const QDateTime &time)
{
    return QStringLiteral("voice-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".wav");
}

QString VoiceRecorder::recordingsDir() { return QDir(QDir::tempPath()).filePath(QStringLiteral("quillon_voice")); }

} // namespace quillon
