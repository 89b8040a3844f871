#include "state/app_state.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>


#include "data/library_services.h"
#include "data/library_worker.h"
#include "state/cloud_accounts.h"
#include "data/media_cleaner.h"
#include "data/recovery_store.h"
#include "state/preferences.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"
#include "util/config.h"
#include "util/detached.h"
#include "util/log.h"

namespace quillon {

namespace {
template <typename T> T &required(const std::unique_ptr<T> &p, const char *name)
{
    if (!p)
        qFatal("AppState: service '%s' read before the launch created it", name);
    return *p;
}
} // namespace

AppState::AppState(AppDb &db, QObject *parent) : QObject(parent), db_(db) {}

AppState::~AppState()
{
    // A pass (the launch's, the timer's or one started from a screen) and every operation
    // under the sync lock use the library, the storages and the clouds owned here: the engine
    // stops its pass at the next step and waits for all of them while those still exist.
    if (sync_)
        sync_->close();
    // A launch sync or a database push still on its way uses the storages and the engine
    // owned here: it finishes first (the sync worker and the file system answer quickly;
    // network transfers have their own time-outs), within a bound.
    QElapsedTimer waited;
    waited.start();
    while (backgroundWork_ > 0 && waited.elapsed() < 30000 && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QCoro::Task<void> AppState::inBackground(QCoro::Task<void> task)
{
    ++backgroundWork_;
    try {
        co_await std::move(task);
    } catch (...) {
    }
    --backgroundWork_;
}

LibraryServices &AppState::services() const { return required(services_, "data services"); }
NotesRepo &AppState::notes() const { return services().notes; }
FoldersRepo &AppState::folders() const { return services().folders; }
TagsRepo &AppState::tags() const { return services().tags; }
AttachmentsRepo &AppState::attachments() const { return services().attachments; }
HistoryService &AppState::history() const { return services().history; }
SearchIndexService &AppState::searchIndex() const { return services().search; }
LibraryStorage &AppState::library() const { return services().storage; }
SyncManager &AppState::sync() const { return required(sync_, "sync"); }

LibraryWorker &AppState::worker() const { return required(worker_, "worker"); }

QCoro::Task<void> AppState::bootstrap()
{
    try {
        co_await launch();
    } catch (...) {
        // No portable stack trace is available here: the text is followed by "\n\n" only.
        const QString text = currentExceptionText();
        bootError_ = text + QStringLiteral("\n\n");
        qCCritical(log::bootstrap, "FATAL: %s\n", qUtf8Printable(text));
    }
}

void AppState::createDataServices()
{
    // History and search start with their upload-pending flag clear; their files open on
    // first use.
    services_ = std::make_unique<LibraryServices>(db_);
}

void AppState::readSettings()
{
    agreementAccepted_ = prefs_->getBool(QStringLiteral("agreement_accepted")).value_or(false);
    mediaThresholdDays_ = int(prefs_->getInt(QStringLiteral("media_threshold_days")).value_or(60));
    syncIntervalMinutes_ = int(prefs_->getInt(QStringLiteral("sync_interval_minutes")).value_or(30));
    themeSeed_ = uint32_t(prefs_->getInt(QStringLiteral("theme_seed")).value_or(kDefaultThemeSeed));
    openInEdit_ = prefs_->getBool(QStringLiteral("open_in_edit")).value_or(true);
    lastSeenVersion_ = prefs_->getString(QStringLiteral("last_seen_version")).value_or(QString());
    const MassDeleteLimit defaults;
    deleteLimit_.count = int(prefs_->getInt(QStringLiteral("sync_delete_limit_count")).value_or(defaults.count));
    deleteLimit_.percent = int(prefs_->getInt(QStringLiteral("sync_delete_limit_percent")).value_or(defaults.percent));
}

QCoro::Task<void> AppState::launch()
{
    // 1. Data-layer services.
    createDataServices();
    // 2. Cloud storages and the sync engine: Google Drive, Yandex Disk, then the folder on this
    // computer, which joins once the preferences are read (step 5).
    {
        cloudAccounts_ = std::make_unique<CloudAccounts>();
        if (browserOpener_)
            cloudAccounts_->googleDrive().setAuthOptions({browserOpener_});
        sync_ = std::make_unique<SyncManager>(
            db_, library(),
            [this](QString path, int64_t localMs, int64_t remoteMs, std::optional<QString> localText,
                   std::optional<QString> remoteText) {
                return resolveConflict(std::move(path), localMs, remoteMs, std::move(localText),
                                       std::move(remoteText));
            },
            clouds());
        sync_->setDeletionConfirmer([this](DeletionPlan plan) -> QCoro::Task<bool> {
            if (!deletionAsker_)
                co_return false;
            const DeletionAsker asker = deletionAsker_;
            try {
                co_return co_await asker(plan);
            } catch (...) {
                co_return false;
            }
        });
        connect(sync_.get(), &SyncManager::notesChanged, this, &AppState::notesChangedBySync);
        connect(sync_.get(), &SyncManager::activity, this, &AppState::syncActivity);
        // A pass writes rows, history and search entries on its worker's connections; this
        // thread's services push those databases to the clouds.
        connect(sync_.get(), &SyncManager::sideDatabasesChanged, this, [this](bool history, bool search) {
            if (history)
                this->history().markUploadPending();
            if (search)
                searchIndex().markUploadPending();
        });
    }
    // 3. The library database; this also fixes the library root.
    db_.open();
    // The editors' copies of unsaved text for this library, outside it.
    recovery_ = std::make_unique<RecoveryStore>(RecoveryStore::defaultDirectory(), *db_.libraryRoot());
    // 4. The preferences store, and the secure store for the cloud credentials.
    prefs_ = Preferences::openDefault();
    credentials_ = std::make_unique<CredentialStore>(
        prefs_.get(), config::value(QStringLiteral("keychain_service"), QStringLiteral("Quillon")));
    // 5. Settings.
    readSettings();
    readSyncFolder();
    // 6. The auto-sync period.
    sync_->setInterval(syncIntervalMinutes_ > 0 ? std::optional<std::chrono::milliseconds>(
                                                      std::chrono::minutes(syncIntervalMinutes_))
                                                : std::nullopt);
    // 7.
    lastSyncAt_ = prefs_->getInt(QStringLiteral("last_sync_at"));
    sync_->setMassDeleteLimit(deleteLimit_);
    // 8.–10. Cloud credentials from the secure store (an unreachable Secret Service is reported
    // once and leaves the clouds disconnected, without failing the launch), and the callback
    // that stores renewed Google tokens.
    co_await cloudAccounts_->load(credentials_.get());
    yandexConnected_ = cloudAccounts_->yandexDisk().isConnected();
    googleConnected_ = cloudAccounts_->googleDrive().isConnected();
    // The library worker: its own connections over the same library directory. What it
    // logs or indexes is pushed to the cloud by this thread's services.
    worker_ = std::make_unique<LibraryWorker>(
        *db_.libraryRoot(), [this] { history().markUploadPending(); }, [this] { searchIndex().markUploadPending(); });
    // 11. Started: trash expiry, on the worker; its failure never reaches the launch.
    auto expiry = expireTrash();
    // 12. Started: media eviction; its errors are dropped (logged).
    mediaCleaner_ = std::make_unique<MediaCleaner>(*worker_, [this] { return clouds(); });
    auto evicting = inBackground([](AppState *self) -> QCoro::Task<void> {
        auto running = self->evictOldMedia();
        co_await std::move(running);
    }(this));
    // 13. Path repair, then rescan, under the sync lock, on the worker: the event loop keeps
    // painting the splash meanwhile. Jobs of the worker run in order, so the rescan follows
    // the expiry and the reconciliation follows the rescan.
    try {
        auto repairAndRescan = [this]() -> QCoro::Task<RescanReport> {
            auto job = worker_->run([](LibraryServices &s) {
                s.storage.repairPaths();
                return s.storage.rescan();
            });
            co_return co_await std::move(job);
        };
        auto repairing = sync_->locked(repairAndRescan);
        const RescanReport report = co_await std::move(repairing);
        noteRescan(report);
    } catch (...) {
        qCWarning(log::bootstrap, "library repair: %s", qUtf8Printable(currentExceptionText()));
    }
    // 14. Started: the search index catches up with notes changed outside the application.
    auto reconciling = reconcileSearch();
    // 15. The sync on launch, once a conflict can be asked. 16. The periodic timer.
    launchSyncPending_ = true;
    startLaunchSyncWhenAsked();
    sync_->start();
    notifyListeners();
}

QCoro::Task<void> AppState::expireTrash()
{
    try {
        auto job = worker_->run([](LibraryServices &s) { return s.storage.cleanupExpiredTrash(); });
        co_await std::move(job);
    } catch (...) {
        qCWarning(log::bootstrap, "trash expiry: %s", qUtf8Printable(currentExceptionText()));
    }
}

QCoro::Task<void> AppState::reconcileSearch()
{
    try {
        auto job = worker_->run([](LibraryServices &s) {
            return s.search.reconcile(s.notes, [&s](const Note &note) { return s.storage.readBody(note); });
        });
        co_await std::move(job);
        // The derived trigram index catches up on a worker of its own; searches scan until
        // then, and a search that finds it out of date later starts a rebuild too.
        searchIndex().setRebuildInBackground(true);
        searchIndex().rebuildInBackgroundIfStale();
    } catch (...) {
        qCWarning(log::bootstrap, "search index: %s", qUtf8Printable(currentExceptionText()));
    }
}

void AppState::noteRescan(const RescanReport &report)
{
    QStringList unreadable;
    for (const auto &s : report.skipped) {
        unreadable << s.path + QStringLiteral(": ") + s.reason;
        qCWarning(log::bootstrap, "skipped %s: %s", qUtf8Printable(s.path), qUtf8Printable(s.reason));
    }
    if (unreadable == unreadableFiles_)
        return;
    unreadableFiles_ = unreadable;
    notifyListeners();
}

QCoro::Task<ConflictDecision> AppState::resolveConflict(QString path, int64_t localMs, int64_t remoteMs,
                                                        std::optional<QString> localText,
                                                        std::optional<QString> remoteText)
{
    if (conflictPicker_) {
        // A copy: the shell may clear the slot while its dialog is open.
        const ConflictPicker picker = conflictPicker_;
        try {
            const ConflictChoice choice = co_await picker(path, localMs, remoteMs, localText, remoteText);
            co_return ConflictDecision{choice, true};
        } catch (...) {
            // No one to ask (the shell went away) or the picker broke: the rule below decides.
        }
    }
    co_return ConflictDecision{localMs < remoteMs ? ConflictChoice::useRemote : ConflictChoice::useLocal, false};
}

void AppState::startLaunchSyncWhenAsked()
{
    if (!launchSyncPending_ || !conflictPicker_ || !sync_)
        return;
    launchSyncPending_ = false;
    auto launchSync = inBackground(syncOnLaunch());
}

void AppState::setDeletionAsker(DeletionAsker asker, const void *owner)
{
    deletionAsker_ = std::move(asker);
    deletionAskerOwner_ = deletionAsker_ ? owner : nullptr;
}

void AppState::clearDeletionAsker(const void *owner)
{
    if (deletionAskerOwner_ != owner)
        return;
    deletionAsker_ = nullptr;
    deletionAskerOwner_ = nullptr;
}

void AppState::setMassDeleteLimit(MassDeleteLimit limit)
{
    deleteLimit_ = limit;
    if (prefs_) {
        prefs_->setInt(QStringLiteral("sync_delete_limit_count"), limit.count);
        prefs_->setInt(QStringLiteral("sync_delete_limit_percent"), limit.percent);
    }
    if (sync_)
        sync_->setMassDeleteLimit(limit);
    notifyListeners();
}

QCoro::Task<void> AppState::manualSync()
{
    co_await sync().syncNow();
    // Started, errors ignored: the history and search databases follow the notes to the
    // first connected cloud. Their merge and checkpoint run on the library worker's
    // connections; only the transfers wait on this thread's event loop.
    LibraryWorker &w = worker();
    SideDatabase::FileSteps historySteps;
    historySteps.merge = [&w](QByteArray remote) {
        return w.run([remote](LibraryServices &s) { s.history.mergeDownloaded(remote); });
    };
    historySteps.checkpointed = [&w] { return w.run([](LibraryServices &s) { return s.history.uploadBytes(); }); };
    SideDatabase::FileSteps searchSteps;
    searchSteps.merge = [&w](QByteArray remote) {
        return w.run([remote](LibraryServices &s) { s.search.mergeDownloaded(remote); });
    };
    searchSteps.checkpointed = [&w] { return w.run([](LibraryServices &s) { return s.search.uploadBytes(); }); };
    auto historyPush = inBackground(history().pushIfDirty(sync().clouds(), std::move(historySteps)));
    auto searchPush = inBackground(searchIndex().pushIfDirty(sync().clouds(), std::move(searchSteps)));
    lastSyncAt_ = QDateTime::currentMSecsSinceEpoch();
    if (prefs_)
        prefs_->setInt(QStringLiteral("last_sync_at"), *lastSyncAt_);
    notifyListeners();
}

bool AppState::syncRunning() const { return sync_ && sync_->running(); }

QCoro::Task<void> AppState::syncOnLaunch()
{
    try {
        co_await manualSync();
    } catch (...) {
        // Logged by the engine; the launch never fails because of a sync.
    }
}

CloudAccounts &AppState::cloudAccounts() const { return required(cloudAccounts_, "cloudAccounts"); }
GoogleDriveStorage &AppState::googleDrive() const { return cloudAccounts().googleDrive(); }
YandexDiskStorage &AppState::yandexDisk() const { return cloudAccounts().yandexDisk(); }

QCoro::Task<void> AppState::connectGoogleDrive()
{
    co_await cloudAccounts().connectGoogleDrive();
    googleConnected_ = true;
    notifyListeners();
}

void AppState::cancelGoogleSignIn() { cloudAccounts().cancelGoogleSignIn(); }

QCoro::Task<void> AppState::disconnectGoogleDrive()
{
    // The flag follows the storage even when the store cannot be reached: the tokens are gone
    // from memory, and the error still reaches the caller.
    std::exception_ptr error;
    try {
        co_await cloudAccounts().disconnectGoogleDrive();
    } catch (...) {
        error = std::current_exception();
    }
    googleConnected_ = false;
    notifyListeners();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> AppState::connectYandexDisk(QString token)
{
    co_await cloudAccounts().connectYandexDisk(std::move(token));
    yandexConnected_ = true;
    notifyListeners();
}

QCoro::Task<void> AppState::disconnectYandexDisk()
{
    std::exception_ptr error;
    try {
        co_await cloudAccounts().disconnectYandexDisk();
    } catch (...) {
        error = std::current_exception();
    }
    yandexConnected_ = false;
    notifyListeners();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> AppState::mergeLocalIntoCloud()
{
    try {
        // The rescan runs on the worker under the sync lock and records what it could not read.
        auto rescanning = rescanLibrary();
        co_await std::move(rescanning);
        auto syncing = manualSync();
        co_await std::move(syncing);
    } catch (...) {
        qCWarning(log::sync, "mergeLocalIntoCloud FAILED: %s", qUtf8Printable(currentExceptionText()));
        throw;
    }
}

void AppState::acceptAgreement()
{
    agreementAccepted_ = true;
    if (prefs_)
        prefs_->setBool(QStringLiteral("agreement_accepted"), true);
    notifyListeners();
}

void AppState::setMediaThresholdDays(int days)
{
    mediaThresholdDays_ = days;
    if (prefs_)
        prefs_->setInt(QStringLiteral("media_threshold_days"), days);
    notifyListeners();
}

void AppState::setSyncIntervalMinutes(int minutes)
{
    syncIntervalMinutes_ = minutes;
    if (prefs_)
        prefs_->setInt(QStringLiteral("sync_interval_minutes"), minutes);
    if (sync_)
        sync_->setInterval(minutes > 0 ? std::optional<std::chrono::milliseconds>(std::chrono::minutes(minutes))
                                       : std::nullopt);
    notifyListeners();
}

void AppState::setThemeSeed(uint32_t argb)
{
    themeSeed_ = argb;
    if (prefs_)
        prefs_->setInt(QStringLiteral("theme_seed"), int64_t(themeSeed_));
    notifyListeners();
}

void AppState::setOpenInEdit(bool value)
{
    openInEdit_ = value;
    if (prefs_)
        prefs_->setBool(QStringLiteral("open_in_edit"), value);
    notifyListeners();
}

void AppState::setLastSeenVersion(const QString &version)
{
    lastSeenVersion_ = version;
    if (prefs_)
        prefs_->setString(QStringLiteral("last_seen_version"), version);
}

std::vector<CloudStorage *> AppState::clouds() const
{
    std::vector<CloudStorage *> out;
    if (cloudAccounts_)
        out = cloudAccounts_->clouds();
    if (folderStorage_)
        out.push_back(folderStorage_.get());
    return out;
}

void AppState::updateSyncTargets()
{
    if (sync_)
        sync_->setClouds(clouds());
}

void AppState::readSyncFolder()
{
    const QString key = QStringLiteral("sync_folder");
    std::optional<QString> stored = prefs_->getString(key);
    if (!stored) {
        // Earlier builds took the folder from the build setting; it becomes the user's choice
        // once, and the profile manages it from then on.
        const QString legacy = config::value(key);
        if (!legacy.isEmpty()) {
            prefs_->setString(key, legacy);
            stored = legacy;
        }
    }
    useSyncFolder(stored.value_or(QString()));
}

void AppState::useSyncFolder(const QString &directory)
{
    if (folderStorage_) {
        folderStorage_->disconnect();
        retiredFolders_.push_back(std::move(folderStorage_));
    }
    syncFolder_ = directory;
    if (!directory.isEmpty())
        folderStorage_ = std::make_unique<LocalFolderStorage>(directory);
    updateSyncTargets();
}

bool AppState::syncFolderConnected() const { return folderStorage_ && folderStorage_->isConnected(); }

void AppState::setConflictPicker(ConflictPicker picker, const void *owner)
{
    conflictPicker_ = std::move(picker);
    conflictPickerOwner_ = conflictPicker_ ? owner : nullptr;
    startLaunchSyncWhenAsked();
}

void AppState::clearConflictPicker(const void *owner)
{
    if (conflictPickerOwner_ != owner)
        return;
    conflictPicker_ = nullptr;
    conflictPickerOwner_ = nullptr;
}

} // namespace quillon
