#pragma once
// The two-way sync engine: keeps the note library and the mirror of it on every connected
// cloud in agreement. Per note file and per folder it compares what each side holds now with
// a baseline stored at the last agreement (SyncStateStore) and uploads, downloads, deletes on
// one side, creates folders, or asks which version wins.
//
// Nothing is lost, whatever a side looks like:
// - A listing that fails fails the pass before anything is decided from it, on either side.
// - A pass that would delete more notes than the limit allows (an unmounted, empty or
//   half-synchronised folder) stops before it deletes anything and asks; without a yes it
//   fails with MassDeleteRefused.
// - Deletions on the cloud side take only items this side knew (a baseline); a folder that
//   still holds anything else stays. The storage moves deleted items into its trash.
// - Two texts are compared before anything is called a conflict: equal texts agree,
//   whatever their times. Two different new files of one name are two notes: the local one
//   moves to a free name and both travel.
// - A conflict the user did not decide keeps the losing text as a conflict copy beside the
//   note.
// - Names beginning with "." are never items, on either side.
// - One pass per library at a time, across processes (LibraryLock).
//
// A baseline is written only after its transfer finished, so an interrupted pass leaves every
// file either agreed or untouched, and the next pass finishes the job.
//
// Everything of a pass that touches files or SQLite (walking, reading and writing files,
// baselines, and the library rows, tags, history and search entries of what it brings in,
// trashes or sets aside) runs on the sync worker thread over its own connections; the event
// loop only waits for it.
//
// Paths from a cloud listing are never trusted: an item whose path is not a plain relative
// path under its listed folder, or that would lead out of the library (through "..", an
// absolute path, a backslash, a NUL or a symbolic link), is skipped with a "[sync] " line.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "sync/cloud_storage.h"
#include "sync/conflict_choice.h"
#include "sync/deletion_plan.h"
#include "sync/sync_activity.h"
#include "util/async_lock.h"

namespace quillon {

class AppDb;
class LibraryStorage;

class MassDeleteRefused : public Error {
public:
    explicit MassDeleteRefused(const DeletionPlan &plan);
    const DeletionPlan &plan() const { return plan_; }

private:
    DeletionPlan plan_;
};

class SyncManager : public QObject {
    Q_OBJECT
public:
    // Asked when a note changed on both sides. Texts are none when the bytes are not UTF-8.
    using ConflictResolver = std::function<QCoro::Task<ConflictDecision>(
        QString path, int64_t localMs, int64_t remoteMs, std::optional<QString> localText,
        std::optional<QString> remoteText)>;
    // Asked when a pass would delete more than the limit; true goes on with the deletions.
    using DeletionConfirmer = std::function<QCoro::Task<bool>(DeletionPlan plan)>;

    static constexpr std::chrono::minutes kDefaultInterval{30};

    // clouds: walked in this order by every pass; not owned.
    SyncManager(AppDb &db, LibraryStorage &library, ConflictResolver resolveConflict,
                std::vector<CloudStorage *> clouds, QObject *parent = nullptr);
    ~SyncManager() override;

    const std::vector<CloudStorage *> &clouds() const { return clouds_; }
    void setClouds(std::vector<CloudStorage *> clouds) { clouds_ = std::move(clouds); }

    void setMassDeleteLimit(MassDeleteLimit limit) { deleteLimit_ = limit; }
    const MassDeleteLimit &massDeleteLimit() const { return deleteLimit_; }
    // None: a pass over the limit fails without asking.
    void setDeletionConfirmer(DeletionConfirmer confirm) { confirmDeletions_ = std::move(confirm); }
    // How long a pass waits for another process's pass on the same library.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    // True from a syncNow() until the end of its pass.
    bool running() const { return running_; }

    // Stops the timer, makes a running pass stop at its next step (between two transfers or
    // batches, never inside a file write, so every file is either agreed or untouched) and
    // waits on the event loop until that pass and every task under the lock have ended. Later
    // passes fail at once. The destructor closes; whoever owns the library, the storage and the
    // clouds closes the engine before they go.
    void close();
    bool closing() const { return closing_; }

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
    // One cloud's phases: local walk, remote walk, file deletions, folder deletions, folder
    // creation, folder keys, files, trash purge.
    QCoro::Task<void> syncOne(CloudStorage *cloud);

Q_SIGNALS:
    // A new transfer (status running) or a status change of a record published before.
    void activity(quillon::SyncActivityPtr record);
    // Absolute paths of note files a pass replaced, created, moved aside or moved to the
    // trash, after it did so; an open editor compares its text with the file.
    void notesChanged(QStringList absolutePaths);
    // The pass logged history or changed search entries (on the worker's connections): the
    // databases that travel to the clouds have changes to push.
    void sideDatabasesChanged(bool history, bool search);

private:
    struct Pass;
    struct LocalTree;

    QCoro::Task<void> tick();
    QCoro::Task<void> walkRemote(CloudStorage *cloud, QString folder, Pass &pass);
    QCoro::Task<void> deleteFiles(CloudStorage *cloud, Pass &pass);
    QCoro::Task<void> deleteFolders(CloudStorage *cloud, Pass &pass);
    QCoro::Task<void> createFolders(CloudStorage *cloud, Pass &pass);
    QCoro::Task<void> uploadBatch(CloudStorage *cloud, Pass &pass, QStringList paths);
    QCoro::Task<void> downloadBatch(CloudStorage *cloud, Pass &pass, QStringList paths);
    QCoro::Task<void> compare(CloudStorage *cloud, Pass &pass, QString path);
    QCoro::Task<void> keepBoth(CloudStorage *cloud, Pass &pass, QString path, QByteArray remoteBytes);
    QCoro::Task<void> storeBaselines(Pass &pass);
    // Runs job(LibraryStorage &) on the sync worker, over the worker's own services for this
    // library, and notes what it changed in the history and search databases.
    template <typename F> auto onLibrary(F job) -> QCoro::Task<std::invoke_result_t<F &, LibraryStorage &>>;
    SyncActivityPtr publish(const QString &cloudId, SyncOp op, const QString &path);
    void finish(const SyncActivityPtr &record, SyncStatus status);
    void log(const QString &line) const;
    // Throws once close() was called: a pass checks it between its steps.
    void stopIfClosing() const;

    AppDb &db_;
    LibraryStorage &library_;
    ConflictResolver resolveConflict_;
    DeletionConfirmer confirmDeletions_;
    MassDeleteLimit deleteLimit_;
    std::chrono::milliseconds lockWait_{10000};
    std::vector<CloudStorage *> clouds_;
    QTimer *timer_ = nullptr;
    std::optional<std::chrono::milliseconds> interval_ = kDefaultInterval;
    bool running_ = false;
    bool closing_ = false;
    AsyncLock lock_;
    bool libraryChanged_ = false;
    bool historyChanged_ = false;
    bool searchChanged_ = false;
    QStringList changedNotes_;
};

} // namespace quillon
