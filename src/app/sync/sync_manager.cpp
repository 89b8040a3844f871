#include "sync/sync_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <limits>

#include "data/app_db.h"
#include "data/library_services.h"
#include "data/library_lock.h"
#include "data/library_storage.h"
#include "sync/sync_paths.h"
#include "sync/sync_state_store.h"
#include "sync/sync_worker.h"
#include "util/dir_walk.h"
#include "util/files.h"
#include "util/sqlite.h"
#include "util/log.h"

namespace quillon {

namespace {

// Files read, written and committed together: one worker hop and one baseline transaction
// per batch instead of per file.
constexpr qsizetype kBatch = 64;

bool isNoteFile(const QString &path) { return path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive); }

bool isUnder(const QString &path, const QString &dir)
{
    return path.size() > dir.size() && path.startsWith(dir) && path.at(dir.size()) == QLatin1Char('/');
}

std::optional<QString> tryText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A path for a log line: control characters (a NUL above all) shown escaped.
QString printable(const QString &path)
{
    QString out;
    for (QChar c : path) {
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The library lock, taken on a pool thread: waiting for it must not block the event loop,
// and the sync worker may be needed meanwhile by the pass that holds it in this process.
QCoro::Task<std::shared_ptr<LibraryLock>> takeLibraryLock(QString root, std::chrono::milliseconds wait)
{
    struct Outcome {
        std::shared_ptr<LibraryLock> lock;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([root, wait] {
        Outcome out;
        try {
            out.lock = LibraryLock::acquire(root, wait);
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    Outcome out = co_await future;
    if (out.error)
        std::rethrow_exception(out.error);
    co_return out.lock;
}

QString canonicalOrClean(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

} // namespace

template <typename F>
auto SyncManager::onLibrary(F job) -> QCoro::Task<std::invoke_result_t<F &, LibraryStorage &>>
{
    using R = std::invoke_result_t<F &, LibraryStorage &>;
    struct SideChanges {
        bool history = false;
        bool search = false;
    };
    auto changes = std::make_shared<SideChanges>();
    auto work = [root = QDir::cleanPath(library_.libraryRoot()), job = std::move(job), changes]() mutable -> R {
        LibraryServices &services = syncworker::library(root);
        const auto noteChanges = qScopeGuard([&] {
            changes->history = services.history.takeUploadPending();
            changes->search = services.search.takeUploadPending();
        });
        return job(services.storage);
    };
    auto running = syncworker::run(std::move(work));
    // The flags count also when the job failed: what it changed before failing must still be
    // uploaded. The guard runs before the caller resumes, on success and on error alike.
    const auto countChanges = qScopeGuard([this, changes] {
        historyChanged_ |= changes->history;
        searchChanged_ |= changes->search;
    });
    co_return co_await std::move(running);
}

QString describeDeletionPlan(const DeletionPlan &plan)
{
    return QStringLiteral("Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised "
                           "notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder "
                           "is complete and these deletions are wanted, confirm them.")
                .arg(plan.cloudId)
                .arg(plan.total())
                .arg(plan.known)
                .arg(plan.inLibrary)
        .arg(plan.inCloud);
}

MassDeleteRefused::MassDeleteRefused(const DeletionPlan &plan) : Error(describeDeletionPlan(plan)), plan_(plan) {}

// What the worker finds in the library before a pass decides anything.
struct SyncManager::LocalTree {
    QStringList fileOrder;
    QHash<QString, int64_t> files; // path → modification time at the walk
    QStringList dirOrder;
    QSet<QString> dirs;
    QHash<QString, QString> baselines;
    QStringList storedDirs;
};

// Everything one cloud's pass knows about both trees. Lists keep the walk order, sets and
// maps answer "is it still there" after the deletion phases dropped entries.
struct SyncManager::Pass {
    QString id;
    QString root;
    QString dbPath;
    QStringList localFileOrder;
    QHash<QString, int64_t> localFiles;
    QStringList localDirOrder;
    QSet<QString> localDirs;
    QStringList remoteFileOrder;
    QHash<QString, RemoteEntry> remoteFiles;
    QStringList remoteDirOrder;
    QSet<QString> remoteDirs;
    // Cloud items that are not notes (pictures, attachments, the databases): never deleted by
    // the engine, and the folders that hold them stay.
    QSet<QString> remoteOther;
    QHash<QString, QString> baselines; // file path → stored value
    QStringList storedDirs;
    std::vector<std::pair<QString, Baseline>> pendingBaselines;
    // Uploads refused because the cloud's item changed after the listing (another library
    // wrote it meanwhile): compared again once the cloud's current time is known.
    QStringList raced;

    QString abs(const QString &rel) const { return root + QLatin1Char('/') + rel; }
    QString rel(const QString &absPath) const { return absPath.mid(root.size() + 1); }
    // Local and cloud paths a new name must not take.
    QSet<QString> takenNames() const
    {
        QSet<QString> out;
        for (auto it = remoteFiles.cbegin(); it != remoteFiles.cend(); ++it)
            out.insert(abs(it.key()));
        for (const QString &p : remoteOther)
            out.insert(abs(p));
        return out;
    }
};

SyncManager::SyncManager(AppDb &db, LibraryStorage &library, ConflictResolver resolveConflict,
                         std::vector<CloudStorage *> clouds, QObject *parent)
    : QObject(parent), db_(db), library_(library), resolveConflict_(std::move(resolveConflict)),
      clouds_(std::move(clouds))
{
    qRegisterMetaType<SyncActivityPtr>();
}

SyncManager::~SyncManager() { close(); }

void SyncManager::close()
{
    closing_ = true;
    if (timer_)
        timer_->stop();
    // The pass resumes on this thread's event loop (worker results, replies, timers), so the
    // wait runs the loop. Without an application nothing can be suspended on it.
    while ((running_ || lock_.isBusy()) && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void SyncManager::stopIfClosing() const
{
    if (closing_)
        throw Error(QStringLiteral("sync stopped: the sync engine is closing"));
}

QCoro::Task<void> SyncManager::syncNow()
{
    stopIfClosing();
    if (running_)
        co_return;
    running_ = true;
    try {
        co_await lock_.synchronized([this] { return syncAll(); });
    } catch (...) {
        running_ = false;
        throw;
    }
}

void SyncManager::setInterval(std::optional<std::chrono::milliseconds> interval)
{
    interval_ = interval;
    if (timer_ || interval)
        start();
}

void SyncManager::start()
{
    if (timer_)
        timer_->stop();
    if (!interval_)
        return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { auto task = tick(); });
    }
    timer_->start(int(std::min<int64_t>(interval_->count(), std::numeric_limits<int>::max())));
}

QCoro::Task<void> SyncManager::tick()
{
    try {
        co_await syncNow();
    } catch (...) {
        // The next tick tries again; the pass has logged the failure.
    }
}

QCoro::Task<void> SyncManager::syncAll()
{
    libraryChanged_ = false;
    historyChanged_ = false;
    searchChanged_ = false;
    changedNotes_.clear();
    std::exception_ptr firstError;
    std::shared_ptr<LibraryLock> fileLock;
    try {
        const QString root = library_.libraryRoot();
        if (QFileInfo(root).isDir())
            fileLock = co_await takeLibraryLock(root, lockWait_);
    } catch (...) {
        log(QStringLiteral("not started: ") + currentExceptionText());
        running_ = false;
        throw;
    }
    const std::vector<CloudStorage *> clouds = clouds_;
    for (CloudStorage *cloud : clouds) {
        if (!cloud->isConnected())
            continue;
        const QString id = cloud->id();
        log(id + QStringLiteral(": start"));
        try {
            stopIfClosing();
            co_await syncOne(cloud);
            log(id + QStringLiteral(": done"));
        } catch (...) {
            log(id + QStringLiteral(": FAILED: ") + currentExceptionText());
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    std::exception_ptr rescanError;
    try {
        // A closing engine leaves the rows to the rescan of the next launch.
        if (libraryChanged_ && !closing_) {
            auto rescanning = onLibrary([](LibraryStorage &library) { library.rescan(); });
            co_await std::move(rescanning);
        }
    } catch (...) {
        rescanError = std::current_exception();
    }
    if (historyChanged_ || searchChanged_)
        Q_EMIT sideDatabasesChanged(historyChanged_, searchChanged_);
    if (!changedNotes_.isEmpty()) {
        const QStringList changed = std::exchange(changedNotes_, {});
        Q_EMIT notesChanged(changed);
    }
    fileLock.reset();
    running_ = false;
    if (rescanError)
        std::rethrow_exception(rescanError);
    if (firstError)
        std::rethrow_exception(firstError);
}

QCoro::Task<void> SyncManager::syncOne(CloudStorage *cloud)
{
    Pass pass;
    pass.id = cloud->id();
    pass.root = QDir::cleanPath(library_.libraryRoot());
    pass.dbPath = db_.databasePath().value_or(QString());
    if (!QFileInfo(pass.root).isDir())
        co_return;
    if (const auto mirror = cloud->localDirectory()) {
        const QString lib = canonicalOrClean(pass.root);
        const QString dir = canonicalOrClean(*mirror);
        if (lib == dir || isUnder(dir, lib) || isUnder(lib, dir))
            throw Error(QStringLiteral("The sync folder %1 and the library %2 lie inside one another; choose a sync "
                                       "folder outside the library")
                            .arg(*mirror, pass.root));
    }

    // Phase 1: local walk (hidden names, the trash and the history among them, are not
    // items), and the baselines, on the worker. A directory that cannot be listed fails here.
    {
        auto scan = [root = pass.root, dbPath = pass.dbPath, id = pass.id] {
            LocalTree t;
            files::walkVisible(root, [&](const QString &rel, files::EntryKind kind) {
                if (kind == files::EntryKind::Directory) {
                    t.dirOrder << rel;
                    t.dirs.insert(rel);
                } else if (kind == files::EntryKind::File && isNoteFile(rel)) {
                    // Gone between the listing and the stat: the next pass sees it.
                    if (const auto ms = sync_paths::modifiedMs(root + QLatin1Char('/') + rel)) {
                        t.fileOrder << rel;
                        t.files.insert(rel, *ms);
                    }
                }
            });
            // Name order, parents before their contents ("a" < "a/b"), whatever order the
            // directories list in.
            std::sort(t.fileOrder.begin(), t.fileOrder.end());
            std::sort(t.dirOrder.begin(), t.dirOrder.end());
            SyncStateStore store(syncworker::connection(dbPath));
            t.baselines = store.fileBaselines(id);
            t.storedDirs = store.dirs(id);
            return t;
        };
        auto job1 = syncworker::run(std::move(scan));
        LocalTree tree = co_await std::move(job1);
        pass.localFileOrder = std::move(tree.fileOrder);
        pass.localFiles = std::move(tree.files);
        pass.localDirOrder = std::move(tree.dirOrder);
        pass.localDirs = std::move(tree.dirs);
        pass.baselines = std::move(tree.baselines);
        pass.storedDirs = std::move(tree.storedDirs);
    }

    // Phase 2: remote walk, depth first. A listing that fails ends the pass here.
    co_await walkRemote(cloud, QString(), pass);

    // Phase 3: files deleted on one side since their baseline.
    co_await deleteFiles(cloud, pass);
    // Phase 4: folders deleted on one side.
    stopIfClosing();
    co_await deleteFolders(cloud, pass);
    // Phase 5: folders that exist on one side only are created on the other.
    stopIfClosing();
    co_await createFolders(cloud, pass);
    stopIfClosing();

    // Phase 6: every folder present on either side is remembered.
    {
        QSet<QString> seen(pass.storedDirs.begin(), pass.storedDirs.end());
        QStringList add;
        for (const QString &d : std::as_const(pass.localDirOrder))
            if (pass.localDirs.contains(d) && !seen.contains(d)) {
                add << d;
                seen.insert(d);
            }
        for (const QString &d : std::as_const(pass.remoteDirOrder))
            if (pass.remoteDirs.contains(d) && !seen.contains(d)) {
                add << d;
                seen.insert(d);
            }
        if (!add.isEmpty()) {
            auto put = [dbPath = pass.dbPath, id = pass.id, add] {
                SyncStateStore(syncworker::connection(dbPath)).putDirs(id, add);
            };
            auto job2 = syncworker::run(std::move(put));
            co_await std::move(job2);
        }
    }

    // Phase 7: files, local walk order first, then what only the cloud holds. Transfers go in
    // batches; texts that must be compared come after them.
    QStringList uploads, downloads, compares;
    auto consider = [&](const QString &p) {
        const auto local = pass.localFiles.constFind(p);
        const auto remote = pass.remoteFiles.constFind(p);
        const bool hasLocal = local != pass.localFiles.constEnd();
        const bool hasRemote = remote != pass.remoteFiles.constEnd();
        if (hasLocal && !hasRemote) {
            uploads << p;
            return;
        }
        if (!hasLocal) {
            if (!sync_paths::resolveInside(pass.root, p))
                log(pass.id + QStringLiteral(": skipped unsafe path ") + printable(p));
            else
                downloads << p;
            return;
        }
        const int64_t localMs = local.value();
        const int64_t remoteMs = remote->modifiedMs.value_or(0);
        std::optional<Baseline> b;
        const auto stored = pass.baselines.constFind(p);
        if (stored != pass.baselines.constEnd())
            b = SyncStateStore::parseBaseline(stored.value());
        if (!b) {
            compares << p;
            return;
        }
        const bool localChanged = localMs != b->local;
        const bool remoteChanged = remoteMs != b->remote;
        if (localChanged && remoteChanged)
            compares << p;
        else if (localChanged)
            uploads << p;
        else if (remoteChanged)
            downloads << p;
    };
    for (const QString &p : std::as_const(pass.localFileOrder)) {
        if (!pass.localFiles.contains(p))
            continue;
        consider(p);
        if (uploads.size() >= kBatch)
            co_await uploadBatch(cloud, pass, std::exchange(uploads, {}));
        if (downloads.size() >= kBatch)
            co_await downloadBatch(cloud, pass, std::exchange(downloads, {}));
        stopIfClosing();
    }
    for (const QString &p : std::as_const(pass.remoteFileOrder)) {
        if (!pass.remoteFiles.contains(p) || pass.localFiles.contains(p))
            continue;
        consider(p);
        if (uploads.size() >= kBatch)
            co_await uploadBatch(cloud, pass, std::exchange(uploads, {}));
        if (downloads.size() >= kBatch)
            co_await downloadBatch(cloud, pass, std::exchange(downloads, {}));
        stopIfClosing();
    }
    if (!uploads.isEmpty())
        co_await uploadBatch(cloud, pass, std::exchange(uploads, {}));
    if (!downloads.isEmpty())
        co_await downloadBatch(cloud, pass, std::exchange(downloads, {}));
    for (const QString &p : std::as_const(compares))
        co_await compare(cloud, pass, p);
    // Uploads another library overtook: both versions are compared now, from the cloud's
    // current time. A few rounds at most; what is still moving waits for the next pass,
    // untouched on both sides.
    for (int round = 0; round < 3 && !pass.raced.isEmpty(); ++round) {
        const QStringList raced = std::exchange(pass.raced, {});
        for (const QString &p : raced) {
            stopIfClosing();
            const std::optional<int64_t> now = co_await cloud->lastModified(p);
            if (!now) {
                // Gone again (moved to the trash elsewhere): the next pass decides.
                pass.remoteFiles.remove(p);
                continue;
            }
            pass.remoteFiles.insert(p, RemoteEntry{p, false, now});
            co_await compare(cloud, pass, p);
        }
    }
    for (const QString &p : std::as_const(pass.raced))
        log(pass.id + QStringLiteral(": ") + printable(p) + QStringLiteral(" still changing in the cloud; left for the next pass"));

    // Phase 8: the cloud's own trash keeps deletions as long as the library's trash does.
    stopIfClosing();
    try {
        const int purged = co_await cloud->purgeTrash(nowMs() - LibraryStorage::kTrashRetentionMs);
        if (purged > 0)
            log(pass.id + QStringLiteral(": purged %1 expired deletions from the trash").arg(purged));
    } catch (...) {
        log(pass.id + QStringLiteral(": trash not purged: ") + currentExceptionText());
    }
}

QCoro::Task<void> SyncManager::walkRemote(CloudStorage *cloud, QString folder, Pass &pass)
{
    stopIfClosing();
    const std::vector<RemoteEntry> entries = co_await cloud->list(folder);
    const QString expectedPrefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    for (const RemoteEntry &e : entries) {
        // Only a direct child with a plain name is taken: anything else could write outside
        // the library or make the walk go round in circles.
        const QString name = e.path.mid(expectedPrefix.size());
        if (!e.path.startsWith(expectedPrefix) || !sync_paths::isSafeRelative(e.path) ||
            name.contains(QLatin1Char('/'))) {
            log(pass.id + QStringLiteral(": skipped unsafe remote path ") + printable(e.path));
            continue;
        }
        if (isHiddenName(name))
            continue;
        if (e.isDir) {
            if (pass.remoteDirs.contains(e.path))
                continue;
            pass.remoteDirOrder << e.path;
            pass.remoteDirs.insert(e.path);
            co_await walkRemote(cloud, e.path, pass);
        } else if (isNoteFile(e.path)) {
            if (!pass.remoteFiles.contains(e.path)) {
                pass.remoteFileOrder << e.path;
                pass.remoteFiles.insert(e.path, e);
            }
        } else {
            pass.remoteOther.insert(e.path);
        }
    }
}

QCoro::Task<void> SyncManager::deleteFiles(CloudStorage *cloud, Pass &pass)
{
    // A deletion wins over a change on the other side; the key goes only when a later pass
    // finds the file on neither side.
    QStringList keys = pass.baselines.keys();
    std::sort(keys.begin(), keys.end());
    QStringList trashLocal, deleteRemote, forget;
    for (const QString &k : std::as_const(keys)) {
        const bool local = pass.localFiles.contains(k);
        const bool remote = pass.remoteFiles.contains(k);
        if (local && !remote)
            trashLocal << k;
        else if (!local && remote)
            deleteRemote << k;
        else if (!local && !remote)
            forget << k;
    }

    // An empty or half-present side (an unmounted drive, a folder still being filled by
    // another program) looks like mass deletion: stop and ask before anything goes.
    const DeletionPlan plan{pass.id, int(trashLocal.size()), int(deleteRemote.size()), int(keys.size())};
    stopIfClosing();
    if (deleteLimit_.exceededBy(plan.total(), plan.known)) {
        bool confirmed = false;
        if (confirmDeletions_)
            confirmed = co_await confirmDeletions_(plan);
        if (!confirmed)
            throw MassDeleteRefused(plan);
        log(pass.id + QStringLiteral(": %1 deletions confirmed").arg(plan.total()));
    }

    QStringList toTrash;
    for (const QString &k : std::as_const(trashLocal)) {
        if (!sync_paths::resolveInside(pass.root, k)) {
            log(pass.id + QStringLiteral(": skipped unsafe path ") + printable(k));
            continue;
        }
        toTrash << k;
    }
    if (!toTrash.isEmpty()) {
        // Files and rows move together on the worker, in batches so a failure part-way leaves
        // the notes not yet trashed as they were (the next pass finds them again).
        for (qsizetype from = 0; from < toTrash.size(); from += kBatch) {
            stopIfClosing();
            const QStringList batch = toTrash.mid(from, kBatch);
            auto trashing = onLibrary([batch](LibraryStorage &library) {
                for (const QString &k : batch)
                    library.trashByRelPath(k);
            });
            co_await std::move(trashing);
            for (const QString &k : batch) {
                changedNotes_ << pass.abs(k);
                pass.localFiles.remove(k);
            }
            libraryChanged_ = true;
        }
    }
    for (const QString &k : std::as_const(deleteRemote)) {
        stopIfClosing();
        co_await cloud->deleteFile(k);
        pass.remoteFiles.remove(k);
    }
    if (!forget.isEmpty()) {
        auto drop = [dbPath = pass.dbPath, id = pass.id, forget] {
            SyncStateStore(syncworker::connection(dbPath)).removeFiles(id, forget);
        };
        auto job3 = syncworker::run(std::move(drop));
        co_await std::move(job3);
        for (const QString &k : std::as_const(forget))
            pass.baselines.remove(k);
    }
}

QCoro::Task<void> SyncManager::deleteFolders(CloudStorage *cloud, Pass &pass)
{
    // Deepest first, so a parent is judged after its children went.
    QStringList dirKeys = pass.storedDirs;
    std::stable_sort(dirKeys.begin(), dirKeys.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QStringList forget;
    for (const QString &d : std::as_const(dirKeys)) {
        const bool local = pass.localDirs.contains(d);
        const bool remote = pass.remoteDirs.contains(d);
        if (local && !remote) {
            const auto abs = sync_paths::resolveInside(pass.root, d);
            if (!abs) {
                log(pass.id + QStringLiteral(": skipped unsafe path ") + printable(d));
                continue;
            }
            QDir dir(*abs);
            // A folder that still holds anything (say, a note created since) stays and is
            // created again in the cloud by phase 5.
            if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                continue;
            if (dir.exists() && !QDir().rmdir(*abs))
                throw Error(QStringLiteral("cannot delete folder %1").arg(d));
            pass.localDirs.remove(d);
            libraryChanged_ = true;
        } else if (!local && remote) {
            // Only what this library knew goes with the folder: a note another machine just
            // added, a picture or a folder this side never saw keeps it in the cloud, and
            // phase 5 brings it back here.
            auto holds = [&d](const auto &paths) {
                return std::any_of(paths.begin(), paths.end(), [&d](const QString &p) { return isUnder(p, d); });
            };
            const QStringList remoteFileKeys = pass.remoteFiles.keys();
            if (holds(remoteFileKeys) || holds(pass.remoteOther) || holds(pass.remoteDirs)) {
                log(pass.id + QStringLiteral(": folder ") + printable(d) +
                    QStringLiteral(" kept in the cloud: it holds items this library never had"));
                continue;
            }
            stopIfClosing();
            try {
                co_await cloud->deleteFile(d);
            } catch (...) {
                // Folder deletions are best effort; the folder key keeps the decision.
                log(pass.id + QStringLiteral(": folder ") + printable(d) + QStringLiteral(" not deleted: ") +
                    currentExceptionText());
            }
            pass.remoteDirs.remove(d);
        } else if (!local && !remote) {
            forget << d;
        }
    }
    if (!forget.isEmpty()) {
        auto drop = [dbPath = pass.dbPath, id = pass.id, forget] {
            SyncStateStore(syncworker::connection(dbPath)).removeDirs(id, forget);
        };
        auto job4 = syncworker::run(std::move(drop));
        co_await std::move(job4);
    }
}

QCoro::Task<void> SyncManager::createFolders(CloudStorage *cloud, Pass &pass)
{
    for (const QString &d : std::as_const(pass.localDirOrder)) {
        if (pass.localDirs.contains(d) && !pass.remoteDirs.contains(d)) {
            stopIfClosing();
            co_await cloud->ensureDir(d);
        }
    }
    QStringList create;
    for (const QString &d : std::as_const(pass.remoteDirOrder)) {
        if (!pass.remoteDirs.contains(d) || pass.localDirs.contains(d))
            continue;
        const auto abs = sync_paths::resolveInside(pass.root, d);
        if (!abs) {
            log(pass.id + QStringLiteral(": skipped unsafe path ") + printable(d));
            continue;
        }
        create << *abs;
        pass.localDirs.insert(d);
    }
    if (create.isEmpty())
        co_return;
    auto make = [create] {
        for (const QString &abs : create)
            if (!QDir().mkpath(abs))
                throw Error(QStringLiteral("cannot create folder %1").arg(abs));
    };
    auto job5 = syncworker::run(std::move(make));
    co_await std::move(job5);
    libraryChanged_ = true;
}

QCoro::Task<void> SyncManager::storeBaselines(Pass &pass)
{
    if (pass.pendingBaselines.empty())
        co_return;
    auto rows = std::exchange(pass.pendingBaselines, {});
    auto put = [dbPath = pass.dbPath, id = pass.id, rows = std::move(rows)] {
        SyncStateStore(syncworker::connection(dbPath)).putBaselines(id, rows);
    };
    auto job6 = syncworker::run(std::move(put));
    co_await std::move(job6);
}

QCoro::Task<void> SyncManager::uploadBatch(CloudStorage *cloud, Pass &pass, QStringList paths)
{
    struct Read {
        QString path;
        std::optional<int64_t> ms; // none: gone since the walk
        QByteArray bytes;
        QString error;
    };
    auto readAll = [root = pass.root, paths] {
        std::vector<Read> out;
        out.reserve(size_t(paths.size()));
        for (const QString &p : paths) {
            Read r{p, {}, {}, {}};
            const QString abs = root + QLatin1Char('/') + p;
            // The time is read before the bytes: a save landing after it shows up as a local
            // change at the next pass instead of being lost.
            r.ms = sync_paths::modifiedMs(abs);
            if (r.ms) {
                try {
                    r.bytes = files::readAll(abs);
                } catch (const Error &e) {
                    r.error = e.text();
                }
            }
            out.push_back(std::move(r));
        }
        return out;
    };
    auto reading = syncworker::run(std::move(readAll));
    const std::vector<Read> reads = co_await std::move(reading);
    std::exception_ptr error;
    std::vector<FileWrite> writes;
    std::vector<const Read *> sent;
    std::vector<SyncActivityPtr> records;
    for (const Read &r : reads) {
        if (!r.ms) {
            log(pass.id + QStringLiteral(": ") + printable(r.path) + QStringLiteral(" vanished before its upload"));
            continue;
        }
        const SyncActivityPtr record = publish(pass.id, SyncOp::upload, r.path);
        if (!r.error.isEmpty()) {
            finish(record, SyncStatus::failed);
            error = std::make_exception_ptr(Error(r.error));
            break;
        }
        // Decided from the listing: a new item must not replace one another library created
        // since, and a changed one replaces only the version the listing showed.
        const auto listed = pass.remoteFiles.constFind(r.path);
        const WriteCondition expected = listed == pass.remoteFiles.constEnd()
                                            ? WriteCondition::newItem()
                                            : WriteCondition::unchangedSince(listed->modifiedMs);
        writes.push_back({r.path, r.bytes, r.ms, expected});
        sent.push_back(&r);
        records.push_back(record);
    }
    std::vector<FileWriteResult> results;
    if (!writes.empty()) {
        std::exception_ptr batchError;
        try {
            auto writing = cloud->writeFilesIf(std::move(writes));
            results = co_await std::move(writing);
        } catch (...) {
            batchError = std::current_exception();
        }
        if (batchError) {
            for (const SyncActivityPtr &record : records)
                finish(record, SyncStatus::failed);
            co_await storeBaselines(pass);
            std::rethrow_exception(error ? error : batchError);
        }
    }
    for (size_t i = 0; i < results.size() && i < sent.size(); ++i) {
        const Read &r = *sent[i];
        const FileWriteResult &result = results[i];
        switch (result.kind) {
        case FileWriteResult::written: {
            std::optional<int64_t> remoteMs = result.modifiedMs;
            if (!remoteMs) {
                try {
                    remoteMs = co_await cloud->lastModified(r.path);
                } catch (...) {
                    // Written: the time is unknown, and the next pass compares texts.
                }
            }
            pass.remoteFiles.insert(r.path, RemoteEntry{r.path, false, remoteMs});
            pass.pendingBaselines.push_back({r.path, Baseline{*r.ms, remoteMs.value_or(0)}});
            finish(records[i], SyncStatus::done);
            break;
        }
        case FileWriteResult::changed:
            log(pass.id + QStringLiteral(": ") + printable(r.path) +
                QStringLiteral(" changed in the cloud since the listing; both versions are compared"));
            finish(records[i], SyncStatus::failed);
            pass.raced << r.path;
            break;
        case FileWriteResult::failed:
            finish(records[i], SyncStatus::failed);
            if (!error)
                error = std::make_exception_ptr(Error(result.error));
            break;
        }
    }
    co_await storeBaselines(pass);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> SyncManager::downloadBatch(CloudStorage *cloud, Pass &pass, QStringList paths)
{
    struct Got {
        QString path;
        QByteArray bytes;
        std::optional<int64_t> remoteMs;
        std::optional<int64_t> expectedLocalMs; // none: a new file, none must exist
        SyncActivityPtr record;
        std::optional<int64_t> writtenMs; // none: not written
    };
    std::vector<Got> got;
    std::exception_ptr error;
    for (const QString &p : paths) {
        if (closing_) {
            // What was read is still written below; the rest waits for the next pass.
            try {
                stopIfClosing();
            } catch (...) {
                error = std::current_exception();
            }
            break;
        }
        const SyncActivityPtr record = publish(pass.id, SyncOp::download, p);
        try {
            QByteArray bytes = co_await cloud->readFile(p);
            const auto local = pass.localFiles.constFind(p);
            got.push_back({p, std::move(bytes), pass.remoteFiles.value(p).modifiedMs,
                           local == pass.localFiles.constEnd() ? std::nullopt : std::optional<int64_t>(local.value()),
                           record, std::nullopt});
        } catch (...) {
            finish(record, SyncStatus::failed);
            error = std::current_exception();
        }
        if (error)
            break;
    }
    // Written on the worker, each with the cloud's time, unless the library file changed
    // since the walk (a save while the bytes were on their way wins: the next pass compares).
    struct Written {
        std::vector<Got> got;
        QStringList rowErrors;
    };
    auto writeAll = [root = pass.root, got = std::move(got)](LibraryStorage &library) mutable {
        Written out;
        // Every content first, then one flush to disk for the batch, then each file is put in
        // place while it is still as the walk saw it: the check and the rename are one step
        // for every save of the library.
        std::vector<files::StagedFile> staged;
        staged.reserve(got.size());
        try {
            for (const Got &g : got)
                staged.push_back(files::stageAtomic(root + QLatin1Char('/') + g.path, g.bytes, g.remoteMs, false));
            files::flushFileSystem(root);
        } catch (...) {
            for (const files::StagedFile &f : staged)
                files::discardStaged(f);
            throw;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            try {
                const std::lock_guard<std::mutex> guard(files::noteWriteLock());
                if (files::commitStaged(staged[i], files::Replace::ifAsExpected, got[i].expectedLocalMs))
                    got[i].writtenMs = staged[i].modifiedMs;
            } catch (...) {
                for (size_t j = i + 1; j < staged.size(); ++j)
                    files::discardStaged(staged[j]);
                throw;
            }
        }
        // The library knows the notes at once: row, title, tags, search entry. A row that
        // cannot be written is made by the rescan at the end of the pass.
        for (const Got &g : got) {
            if (!g.writtenMs)
                continue;
            try {
                library.adoptFile(root + QLatin1Char('/') + g.path, g.bytes);
            } catch (...) {
                out.rowErrors << g.path + QStringLiteral(": ") + currentExceptionText();
            }
        }
        out.got = std::move(got);
        return out;
    };
    std::vector<Got> written;
    std::exception_ptr writeError;
    try {
        auto job7 = onLibrary(std::move(writeAll));
        Written out = co_await std::move(job7);
        written = std::move(out.got);
        for (const QString &e : std::as_const(out.rowErrors)) {
            log(pass.id + QStringLiteral(": no library row yet for ") + e);
            libraryChanged_ = true;
        }
    } catch (...) {
        writeError = std::current_exception();
    }
    if (writeError) {
        // Nothing is known about which files were written: the next pass compares texts.
        if (!error)
            error = writeError;
        std::rethrow_exception(error);
    }
    for (const Got &g : written)
        if (g.writtenMs)
            changedNotes_ << pass.abs(g.path);
    for (const Got &g : written) {
        if (!g.writtenMs) {
            log(pass.id + QStringLiteral(": ") + printable(g.path) +
                QStringLiteral(" changed locally during the download; left for the next pass"));
            finish(g.record, SyncStatus::failed);
            continue;
        }
        pass.pendingBaselines.push_back({g.path, Baseline{*g.writtenMs, g.remoteMs.value_or(0)}});
        finish(g.record, SyncStatus::done);
    }
    co_await storeBaselines(pass);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> SyncManager::compare(CloudStorage *cloud, Pass &pass, QString path)
{
    stopIfClosing();
    const QString abs = pass.abs(path);
    struct LocalRead {
        std::optional<int64_t> ms;
        QByteArray bytes;
    };
    auto readLocal = [abs] {
        LocalRead r;
        r.ms = sync_paths::modifiedMs(abs);
        if (r.ms)
            r.bytes = files::readAll(abs);
        return r;
    };
    auto reading = syncworker::run(std::move(readLocal));
    const LocalRead local = co_await std::move(reading);
    if (!local.ms)
        co_return; // gone since the walk; the next pass sees the deletion
    const QByteArray remoteBytes = co_await cloud->readFile(path);
    const int64_t localMs = *local.ms;
    const int64_t remoteMs = pass.remoteFiles.value(path).modifiedMs.value_or(0);

    // Equal texts agree, whatever their times say.
    if (local.bytes == remoteBytes) {
        pass.pendingBaselines.push_back({path, Baseline{localMs, remoteMs}});
        co_await storeBaselines(pass);
        co_return;
    }
    std::optional<Baseline> b;
    if (const auto stored = pass.baselines.constFind(path); stored != pass.baselines.constEnd())
        b = SyncStateStore::parseBaseline(stored.value());
    if (!b) {
        // Never agreed on: two different notes that happen to share a name.
        co_await keepBoth(cloud, pass, path, remoteBytes);
        co_return;
    }

    // No question is opened while the engine closes: nobody may be left to answer it.
    stopIfClosing();
    const ConflictDecision decision =
        co_await resolveConflict_(path, localMs, remoteMs, tryText(local.bytes), tryText(remoteBytes));
    QStringList copies;
    if (decision.choice == ConflictChoice::useLocal) {
        if (!decision.byUser) {
            auto copying = onLibrary([abs, remoteBytes, taken = pass.takenNames()](LibraryStorage &library) {
                return library.addConflictCopy(abs, remoteBytes, nowMs(), taken);
            });
            const QString copy = co_await std::move(copying);
            log(pass.id + QStringLiteral(": ") + printable(path) + QStringLiteral(": the cloud's version kept as ") +
                printable(pass.rel(copy)));
            changedNotes_ << copy;
            copies << pass.rel(copy);
        }
        // Only over the version that was compared: another library's upload since then
        // is compared at the next pass, never replaced unseen.
        std::optional<int64_t> newRemoteMs;
        bool overtaken = false;
        try {
            newRemoteMs = co_await cloud->writeFileIf(path, local.bytes, localMs,
                                                      WriteCondition::unchangedSince(pass.remoteFiles.value(path).modifiedMs));
        } catch (const CloudItemChanged &) {
            overtaken = true;
        }
        if (overtaken) {
            log(pass.id + QStringLiteral(": ") + printable(path) +
                QStringLiteral(" changed in the cloud while its conflict was open; left for the next pass"));
            co_await storeBaselines(pass);
            if (!copies.isEmpty())
                co_await uploadBatch(cloud, pass, copies);
            co_return;
        }
        if (!newRemoteMs)
            newRemoteMs = co_await cloud->lastModified(path);
        pass.remoteFiles.insert(path, RemoteEntry{path, false, newRemoteMs});
        pass.pendingBaselines.push_back({path, Baseline{localMs, newRemoteMs.value_or(0)}});
    } else {
        if (!decision.byUser) {
            auto copying = onLibrary([abs, bytes = local.bytes, taken = pass.takenNames()](LibraryStorage &library) {
                return library.addConflictCopy(abs, bytes, nowMs(), taken);
            });
            const QString copy = co_await std::move(copying);
            log(pass.id + QStringLiteral(": ") + printable(path) + QStringLiteral(": this library's version kept as ") +
                printable(pass.rel(copy)));
            changedNotes_ << copy;
            copies << pass.rel(copy);
        }
        // The question may have stayed open for a while; an edit made meanwhile is not
        // overwritten: the check and the write are one step for every save of the library.
        const std::optional<int64_t> keepTime = remoteMs > 0 ? std::optional<int64_t>(remoteMs) : std::nullopt;
        const std::optional<int64_t> expected = local.ms;
        auto write = [abs, remoteBytes, keepTime, expected](LibraryStorage &library) -> std::optional<int64_t> {
            std::optional<int64_t> written;
            {
                const std::lock_guard<std::mutex> guard(files::noteWriteLock());
                written = files::writeAtomicIf(abs, remoteBytes, keepTime, expected);
            }
            if (written)
                library.adoptFile(abs, remoteBytes);
            return written;
        };
        auto writing = onLibrary(std::move(write));
        const std::optional<int64_t> writtenMs = co_await std::move(writing);
        if (!writtenMs) {
            log(pass.id + QStringLiteral(": ") + printable(path) +
                QStringLiteral(" changed locally while its conflict was open; left for the next pass"));
            co_await storeBaselines(pass);
            if (!copies.isEmpty())
                co_await uploadBatch(cloud, pass, copies);
            co_return;
        }
        const int64_t written = *writtenMs;
        changedNotes_ << abs;
        pass.pendingBaselines.push_back({path, Baseline{written, remoteMs}});
    }
    co_await storeBaselines(pass);
    if (!copies.isEmpty())
        co_await uploadBatch(cloud, pass, copies);
}

QCoro::Task<void> SyncManager::keepBoth(CloudStorage *cloud, Pass &pass, QString path, QByteArray remoteBytes)
{
    const QString abs = pass.abs(path);
    // This library's note makes room under a name free on both sides; the cloud's note takes
    // the name, and both travel.
    auto settingAside = onLibrary([abs, taken = pass.takenNames()](LibraryStorage &library) {
        const std::lock_guard<std::mutex> guard(files::noteWriteLock());
        return library.setAside(abs, taken);
    });
    const QString movedAbs = co_await std::move(settingAside);
    const QString movedRel = pass.rel(movedAbs);
    changedNotes_ << abs << movedAbs;
    log(pass.id + QStringLiteral(": ") + printable(path) +
        QStringLiteral(" differs from the cloud's note of that name; this library's note is now ") +
        printable(movedRel));
    const std::optional<int64_t> remoteMs = pass.remoteFiles.value(path).modifiedMs;
    const SyncActivityPtr record = publish(pass.id, SyncOp::download, path);
    try {
        // The name was just freed; a note saved under it meanwhile is not replaced.
        auto write = [abs, remoteBytes, remoteMs](LibraryStorage &library) {
            std::optional<int64_t> written;
            {
                const std::lock_guard<std::mutex> guard(files::noteWriteLock());
                written = files::writeAtomicIf(abs, remoteBytes, remoteMs, std::nullopt);
            }
            if (written)
                library.adoptFile(abs, remoteBytes);
            return written;
        };
        auto writing = onLibrary(std::move(write));
        const std::optional<int64_t> written = co_await std::move(writing);
        if (written) {
            pass.pendingBaselines.push_back({path, Baseline{*written, remoteMs.value_or(0)}});
        } else {
            log(pass.id + QStringLiteral(": ") + printable(path) +
                QStringLiteral(" was saved again locally; the cloud's note comes at the next pass"));
        }
    } catch (...) {
        finish(record, SyncStatus::failed);
        throw;
    }
    finish(record, SyncStatus::done);
    co_await storeBaselines(pass);
    const QStringList moved{movedRel};
    co_await uploadBatch(cloud, pass, moved);
}

SyncActivityPtr SyncManager::publish(const QString &cloudId, SyncOp op, const QString &path)
{
    auto record = std::make_shared<SyncActivity>();
    record->cloudId = cloudId;
    record->op = op;
    record->path = path;
    record->status = SyncStatus::running;
    record->at = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT activity(record);
    return record;
}

void SyncManager::finish(const SyncActivityPtr &record, SyncStatus status)
{
    record->status = status;
    Q_EMIT activity(record);
}

void SyncManager::log(const QString &line) const
{
    qCInfo(log::sync).noquote() << line;
}

} // namespace quillon
