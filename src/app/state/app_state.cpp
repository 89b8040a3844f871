#include "state/app_state.h"

#include <cstdio>

#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "state/preferences.h"
#include "util/config.h"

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

AppState::~AppState() = default;

NotesRepo &AppState::notes() const { return required(notes_, "notes"); }
FoldersRepo &AppState::folders() const { return required(folders_, "folders"); }
TagsRepo &AppState::tags() const { return required(tags_, "tags"); }
AttachmentsRepo &AppState::attachments() const { return required(attachments_, "attachments"); }
HistoryService &AppState::history() const { return required(history_, "history"); }
SearchIndexService &AppState::searchIndex() const { return required(searchIndex_, "searchIndex"); }
LibraryStorage &AppState::library() const { return required(library_, "library"); }

QCoro::Task<void> AppState::bootstrap()
{
    try {
        co_await launch();
    } catch (...) {
        // No portable stack trace is available here: the text is followed by "\n\n" only.
        const QString text = currentExceptionText();
        bootError_ = text + QStringLiteral("\n\n");
        std::printf("[bootstrap] FATAL: %s\n\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
}

void AppState::createDataServices()
{
    notes_ = std::make_unique<NotesRepo>(db_);
    folders_ = std::make_unique<FoldersRepo>(db_);
    tags_ = std::make_unique<TagsRepo>(db_);
    attachments_ = std::make_unique<AttachmentsRepo>(db_);
    // Both start with their upload-pending flag clear; their files open on first use.
    history_ = std::make_unique<HistoryService>(db_);
    searchIndex_ = std::make_unique<SearchIndexService>(db_);
    library_ = std::make_unique<LibraryStorage>(db_, *notes_, *folders_, *tags_, *history_, *searchIndex_);
}

void AppState::readSettings()
{
    agreementAccepted_ = prefs_->getBool(QStringLiteral("agreement_accepted")).value_or(false);
    mediaThresholdDays_ = int(prefs_->getInt(QStringLiteral("media_threshold_days")).value_or(60));
    syncIntervalMinutes_ = int(prefs_->getInt(QStringLiteral("sync_interval_minutes")).value_or(30));
    themeSeed_ = uint32_t(prefs_->getInt(QStringLiteral("theme_seed")).value_or(kDefaultThemeSeed));
    openInEdit_ = prefs_->getBool(QStringLiteral("open_in_edit")).value_or(true);
    lastSeenVersion_ = prefs_->getString(QStringLiteral("last_seen_version")).value_or(QString());
}

QCoro::Task<void> AppState::launch()
{
    // 1. Data-layer services.
    createDataServices();
    // 2. Cloud storages and the sync engine: created here once they exist.
    // 3. The library database; this also fixes the library root.
    db_.open();
    // 4. The preferences store, and the secure store for the cloud credentials.
    prefs_ = Preferences::openDefault();
    credentials_ = std::make_unique<CredentialStore>(
        prefs_.get(), config::value(QStringLiteral("keychain_service"), QStringLiteral("Quillon")));
    // 5. Settings.
    readSettings();
    lastSyncAt_ = prefs_->getInt(QStringLiteral("last_sync_at"));
    // Cloud credentials: read (and migrated) now so an unreachable Secret Service is found
    // and reported once, at launch, without failing it.
    const auto yandex = co_await credentials_->read(QStringLiteral("yandex_disk_token"));
    yandexConnected_ = yandex && !yandex->isEmpty();
    const auto gAccess = co_await credentials_->read(QStringLiteral("gdrive_access"));
    googleConnected_ = gAccess && !gAccess->isEmpty();
    // 13. Path repair, then rescan. Runs before the sync engine exists, so nothing else can
    // touch the library yet; once it does, this runs under its lock.
    try {
        library_->repairPaths();
        library_->rescan();
    } catch (...) {
        std::printf("[bootstrap] library repair: %s\n", currentExceptionText().toUtf8().constData());
        std::fflush(stdout);
    }
    notifyListeners();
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
    // The sync engine's period follows here once the engine exists.
    notifyListeners();
}

void AppState::setThemeSeed(const QColor &color)
{
    themeSeed_ = color.rgba();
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

} // namespace quillon
