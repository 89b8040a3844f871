#pragma once
// The two-way sync engine: keeps the note library and the mirror of it on every connected
// cloud in agreement. Per note file and per folder it compares what each side holds now with
// a baseline stored at the last agreement (table sync_state of the library database) and
// uploads, downloads, deletes on one side, creates folders, or asks which version wins.
//
// Baselines:  "sync:" + cloud id + ":" + file path   = localMs + ":" + remoteMs
//             "dirs:" + cloud id + ":" + folder path = "1"
// A baseline is written only after its transfer finished, so an interrupted pass leaves every
// file either agreed or untouched, and the next pass finishes the job.
//
// Paths from a cloud listing are never trusted: an item whose path is not a plain relative
// path under its listed folder, or that would lead out of the library (through "..", an
// absolute path, a backslash, a NUL or a symbolic link), is skipped with a "[sync] " line.
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "sync/cloud_storage.h"
#include "sync/conflict_choice.h"
#include "sync/sync_activity.h"
#include "util/async_lock.h"

namespace quillon {

class AppDb;
class LibraryStorage;

class SyncManager : public QObject {
    Q_OBJECT
public:
    // Asked when a note changed on both sides. Texts are none when the bytes are not UTF-8.
    using ConflictResolver = std::function<QCoro::Task<ConflictChoice>(
        QString path, int64_t localMs, int64_t remoteMs, std::optional<QString> localText,
        std::optional<QString> remoteText)>;

    static constexpr std::chrono::minutes kDefaultInterval{30};

    // clouds: walked in this order by every pass; not owned.
    SyncManager(AppDb &db, LibraryStorage &library, ConflictResolver resolveConflict,
                std::vector<CloudStorage *> clouds, QObject *parent = nullptr);
    ~SyncManager() override;

    const std::vector<CloudStorage *> &clouds() const { return clouds_; }
    void setClouds(std::vector<CloudStorage *> clouds) { clouds_ = std::move(clouds); }

    // True from a syncNow() until the end of its pass.
    bool running() const { return running_; }

    // One pass over all clouds under the lock. Returns at once, without error, while a pass
    // is running. Raises the first cloud's error after all clouds were tried.
    QCoro::Task<void> syncNow();

    // Runs task under the sync lock (first in, first out with every pass and other library
    // maintenance) and answers its result or error.
    template <typename F> auto locked(F task) { return lock_.synchronized(std::move(task)); }
    AsyncLock &lock() { return lock_; }

    // Stores the period; starts the timer when one exists or a period is given. None stops it.
    void setInterval(std::optional<std::chrono::milliseconds> interval);
    std::optional<std::chrono::milliseconds> interval() const { return interval_; }
    // (Re)starts the periodic timer when a period is set; each tick runs syncNow() and drops
    // its error. The first tick comes one period after start().
    void start();
    bool timerActive() const { return timer_ && timer_->isActive(); }

    // One pass over every connected cloud; clears running at its end. Run it under the lock.
    QCoro::Task<void> syncAll();
    // One cloud's seven phases: local walk, remote walk, file deletions, folder deletions,
    // folder creation, folder keys, files.
    QCoro::Task<void> syncOne(CloudStorage *cloud);

Q_SIGNALS:
    // A new transfer (status running) or a status change of a record published before.
    void activity(quillon::SyncActivityPtr record);

private:
    struct Baseline {
        int64_t local;
        int64_t remote;
    };
    struct Pass;

    QCoro::Task<void> tick();
    QCoro::Task<void> walkRemote(CloudStorage *cloud, QString folder, Pass &pass);
    QCoro::Task<void> upload(CloudStorage *cloud, QString path, QString absPath);
    QCoro::Task<void> download(CloudStorage *cloud, QString path, QString absPath,
                               std::optional<int64_t> remoteMs, std::optional<int64_t> expectedLocalMs);
    QCoro::Task<void> resolve(CloudStorage *cloud, QString path, QString absPath, int64_t localMs,
                              int64_t remoteMs);
    QCoro::Task<void> saveBaseline(CloudStorage *cloud, QString path, int64_t localMs,
                                   std::optional<int64_t> remoteMs);
    SyncActivityPtr publish(const QString &cloudId, SyncOp op, const QString &path);
    void finish(const SyncActivityPtr &record, SyncStatus status);

    static std::optional<Baseline> parseBaseline(const QString &value);
    QStringList keysWithPrefix(const QString &prefix);
    void putState(const QString &key, const QString &value);
    void removeState(const QString &key);
    void log(const QString &line) const;

    AppDb &db_;
    LibraryStorage &library_;
    ConflictResolver resolveConflict_;
    std::vector<CloudStorage *> clouds_;
    QTimer *timer_ = nullptr;
    std::optional<std::chrono::milliseconds> interval_ = kDefaultInterval;
    bool running_ = false;
    AsyncLock lock_;
    bool libraryChanged_ = false;
};

} // namespace quillon
