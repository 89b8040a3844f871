#pragma once
// The application's one long-lived object: owns every service for the life of the process,
// holds the user's settings (mirrored in the preferences store) and notifies its listeners
// through changed().
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QSet>
#include <QStringList>

#include <set>

#include "data/app_db.h"
#include "data/history_event.h"
#include "data/models.h"
#include "data/recovered_text.h"
#include "sync/conflict_choice.h"
#include "sync/deletion_plan.h"
#include "sync/sync_activity.h"

namespace quillon {

class AsyncLock;
class NotesRepo;
class FoldersRepo;
class TagsRepo;
class AttachmentsRepo;
class HistoryService;
class SearchIndexService;
class LibraryStorage;
class LibraryWorker;
struct RescanReport;
class LibraryServices;
class Preferences;
class CredentialStore;
class CloudStorage;
class SyncManager;
class CloudAccounts;
class GoogleDriveStorage;
class YandexDiskStorage;
class LocalFolderStorage;
class MediaCleaner;
class RecoveryStore;

class AppState : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t kDefaultThemeSeed = 0xFF4C7DF0;

    // db: the library database; the process-wide one unless a test or tool passes its own.
    explicit AppState(AppDb &db = AppDb::instance(), QObject *parent = nullptr);
    ~AppState() override;

    // The launch sequence. Never throws: a failure sets bootError and prints
    // "[bootstrap] FATAL: " + text. Does not notify.
    QCoro::Task<void> bootstrap();

    // Services. Each is set once by the launch; reading one before that is a programming
    // error and aborts with a clear message.
    AppDb &db() const { return db_; }
    NotesRepo &notes() const;
    FoldersRepo &folders() const;
    TagsRepo &tags() const;
    AttachmentsRepo &attachments() const;
    HistoryService &history() const;
    SearchIndexService &searchIndex() const;
    LibraryStorage &library() const;
    // The thread that runs the library's changes and long work (rescan, repair, reconcile,
    // expiry, imports, the history and search uploads' file steps) on connections of its own.
    LibraryWorker &worker() const;
    LibraryServices &services() const;
    Preferences *prefs() const { return prefs_.get(); }
    CredentialStore *credentials() const { return credentials_.get(); }

    // Settings.
    bool agreementAccepted() const { return agreementAccepted_; }
    int mediaThresholdDays() const { return mediaThresholdDays_; }
    int syncIntervalMinutes() const { return syncIntervalMinutes_; }
    uint32_t themeSeedArgb() const { return themeSeed_; }
    bool openInEdit() const { return openInEdit_; }
    std::optional<int64_t> lastSyncAt() const { return lastSyncAt_; }
    bool yandexConnected() const { return yandexConnected_; }
    bool googleConnected() const { return googleConnected_; }
    const QString &lastSeenVersion() const { return lastSeenVersion_; }
    const std::optional<QString> &bootError() const { return bootError_; }

    // Setters assign the field, write the preference (skipped while prefs is absent; a
    // failed write throws after the field changed), then notify — except
    // setLastSeenVersion, which does not notify.
    void acceptAgreement();
    void setMediaThresholdDays(int days);
    void setSyncIntervalMinutes(int minutes);
    void setThemeSeed(uint32_t argb);
    void setOpenInEdit(bool value);
    void setLastSeenVersion(const QString &version);

    void notifyListeners() { Q_EMIT changed(); }

    // Sync. The engine walks the sync targets in a fixed order: the clouds, then the folder on
    // this computer when one is chosen.
    SyncManager &sync() const;
    // The sync targets in the order every walk over them follows (Google Drive, Yandex Disk,
    // then the folder on this computer), connected or not.
    std::vector<CloudStorage *> clouds() const;

    // The folder on this computer kept in step with the library (a Nextcloud, Syncthing or
    // network-drive folder): its path, "" when none is chosen. Stored in the preference
    // "sync_folder"; the build setting of the same name is read once, when the preference was
    // never written.
    const QString &syncFolder() const { return syncFolder_; }
    // A folder is chosen and present (an unmounted drive is not).
    bool syncFolderConnected() const;
    // Chooses the folder: it must exist and lie outside the library (and the library outside
    // it). Fails without changing anything otherwise. Replaces a folder chosen before.
    QCoro::Task<void> connectSyncFolder(QString directory);
    // Stops syncing with the folder; its files stay where they are.
    void disconnectSyncFolder();
    CloudAccounts &cloudAccounts() const;
    GoogleDriveStorage &googleDrive() const;
    YandexDiskStorage &yandexDisk() const;
    // The browser sign-in, then the cloud root folder; fails (leaving the cloud disconnected)
    // with the authorisation's or the service's error, or at once when no OAuth client is
    // configured.
    QCoro::Task<void> connectGoogleDrive();
    // Stops a Google sign-in that waits for the browser: connectGoogleDrive ends at once with
    // SignInCancelled, the listener closed and no credentials kept. Nothing when none runs.
    void cancelGoogleSignIn();
    // Forgets the tokens and removes them from the secure store.
    QCoro::Task<void> disconnectGoogleDrive();
    // A token from the Yandex sign-in: checked against the service (root folder) before it is
    // stored; a rejected token leaves nothing stored and the cloud disconnected.
    QCoro::Task<void> connectYandexDisk(QString token);
    QCoro::Task<void> disconnectYandexDisk();
    // After a cloud was connected and the user agreed: the library is rescanned under the sync
    // lock (notes written outside the application get their rows), then one manual sync pass
    // uploads them. A failure is logged as "[sync] mergeLocalIntoCloud FAILED: …" and propagates.
    QCoro::Task<void> mergeLocalIntoCloud();
    // How the Google sign-in opens the browser: the desktop's URL handler in the application
    // (set before the launch); without one, xdg-open.
    void setBrowserOpener(std::function<bool(const QUrl &)> opener) { browserOpener_ = std::move(opener); }
    // One sync pass (none when a pass is running), then last_sync_at := now and notify.
    // The pass's first error propagates and nothing after it runs.
    QCoro::Task<void> manualSync();
    // A sync pass is under way.
    bool syncRunning() const;

    // The interactive chooser for notes changed on both sides; the home shell registers it
    // while it is on screen and clears it only if the slot still holds its own.
    using ConflictPicker = std::function<QCoro::Task<ConflictChoice>(
        QString path, int64_t localMs, int64_t remoteMs, std::optional<QString> localText,
        std::optional<QString> remoteText)>;
    void setConflictPicker(ConflictPicker picker) { setConflictPicker(std::move(picker), nullptr); }
    const ConflictPicker &conflictPicker() const { return conflictPicker_; }
    // `owner` identifies a registration: clearConflictPicker(owner) empties the slot only while
    // it still holds that owner's chooser.
    void setConflictPicker(ConflictPicker picker, const void *owner);
    void clearConflictPicker(const void *owner);
    // The engine's resolver: the picker's answer (the user's choice), or without a picker (or
    // when it fails) the newer version, the local one on equal times, decided alone: the
    // engine then keeps the other text as a conflict copy.
    QCoro::Task<ConflictDecision> resolveConflict(QString path, int64_t localMs, int64_t remoteMs,
                                                  std::optional<QString> localText,
                                                  std::optional<QString> remoteText);
    // Asks whether a pass may make the deletions it stopped before (see MassDeleteLimit); the
    // home shell registers it like the conflict picker. Without one such a pass fails.
    using DeletionAsker = std::function<QCoro::Task<bool>(DeletionPlan plan)>;
    void setDeletionAsker(DeletionAsker asker, const void *owner);
    void clearDeletionAsker(const void *owner);
    // The deletion limit of a pass, from the settings "sync_delete_limit_count" and
    // "sync_delete_limit_percent".
    MassDeleteLimit massDeleteLimit() const { return deleteLimit_; }
    void setMassDeleteLimit(MassDeleteLimit limit);
    // Operations the screens call: the screens' one way into the library. Reads are short
    // statements on the calling thread. Every change runs on the library worker under the sync
    // lock, so it never overlaps a sync pass nor holds up the interface thread, and leaves its
    // line in the history log (the storage logs its own operations; the rest are logged
    // here) — except the editor's saves written at once (saveNoteNow, saveEditorText).

    // Reads.
    std::vector<Folder> childFolders(const std::optional<QString> &parentId) const;
    std::vector<Folder> allFolders() const;
    std::vector<Note> notesInFolder(const std::optional<QString> &folderId) const;
    std::vector<Note> trashedNotes() const;
    // What deleted folders left in the trash besides their notes, most recently deleted first.
    std::vector<TrashedFolder> trashedFolders() const;
    std::optional<Note> noteById(const QString &id) const;
    QSet<QString> noteIdsWithAttachments(const QStringList &ids) const;
    // The attachment records of a note (what it shares beside its text).
    std::vector<Attachment> noteAttachments(const QString &noteId) const;
    QString libraryRoot() const;
    // The note's text; throws when the file cannot be read.
    QString readNoteBody(const Note &note) const;
    // A page of the history log, newest first, before `before` (ms) when given, and which of
    // its events stored a text of their note that the versions can open. Read on the library
    // worker: one query for the page and one key lookup per event that may have stored one.
    struct HistoryPage {
        std::vector<HistoryEvent> events;
        QSet<std::pair<QString, int64_t>> versions; // (note id, ts)
    };
    QCoro::Task<HistoryPage> historyPage(std::optional<int64_t> before = std::nullopt);
    // Local midnights (ms) of the days that hold events, read on the library worker.
    QCoro::Task<std::set<int64_t>> historyDays();
    // A page of the note's stored texts, newest first, before `before` (ms) when given, from
    // the merged history of every computer. Read on the library worker.
    QCoro::Task<std::vector<NoteVersion>> noteVersions(QString noteId, std::optional<int64_t> before = std::nullopt);
    // The note's text stored at ts; none when there is no such version. Read on the library
    // worker: a text can be megabytes.
    QCoro::Task<std::optional<QString>> noteVersionText(QString noteId, int64_t ts);
    // Logs "open" for a note the user opened; a failure is logged, never thrown.
    void noteOpened(const Note &note);

    // Changes.
    QCoro::Task<Note> createNote(std::optional<QString> folderId);
    QCoro::Task<Note> saveNote(Note note, QString text);
    // The editor's last save when it closes or the application quits: written at once, without
    // waiting for a running sync pass, because no event loop may be left to wait in and the
    // text must not be lost. The engine notices a file that changed during its pass.
    Note saveNoteNow(const Note &note, const QString &text);
    // The editor's view of a note's file against the text it loaded.
    NoteDiskState noteDiskState(const QString &noteId, const QString &loadedText) const;
    // The editor's save, written at once (see saveNoteNow): over the note while its file
    // still holds loadedText (kind asLoaded, note: the saved row); as a new note in the same
    // folder when the note is gone (kind gone, note: the new one). When someone else changed
    // the file, either nothing is written and the file's text is answered (keepBoth false: the
    // editor asks which stays), or the text goes into a conflict copy beside the file
    // (keepBoth true: no one can be asked). Throws when the write fails.
    NoteDiskState saveEditorText(const Note &note, const QString &loadedText, const QString &text, bool keepBoth);
    // The path of a file relative to the library directory.
    QString libraryRelativePath(const QString &absolutePath) const;
    // Locks or unlocks a note and logs "lock"/"unlock".
    QCoro::Task<Note> setNoteLocked(Note note, bool locked);
    QCoro::Task<Note> trashNote(Note note);
    QCoro::Task<Note> restoreNote(Note note);
    // Deletes trashed notes for good, in order; stops at the first failure, which propagates.
    QCoro::Task<void> destroyNotes(std::vector<Note> notes);
    // A deleted folder's content back at its place, with the notes deleted with it that are
    // still in the trash; answers the folder.
    QCoro::Task<Folder> restoreTrashedFolder(TrashedFolder folder);
    // Deletes deleted folders' content for good, in order; stops at the first failure.
    QCoro::Task<void> destroyTrashedFolders(std::vector<TrashedFolder> folders);
    QCoro::Task<Note> importMarkdownFile(QString path, std::optional<QString> folderId);
    QCoro::Task<Folder> createFolder(QString name, std::optional<QString> parentId);
    QCoro::Task<Folder> renameFolder(Folder folder, QString name);
    QCoro::Task<Folder> moveFolder(Folder folder, std::optional<QString> targetId);
    // Moves the folder's notes to the trash and deletes it; answers how many notes went.
    QCoro::Task<int> deleteFolder(Folder folder);

    // Index hits (most recently updated first) followed by title, first-line and tag matches
    // not already among them.
    QCoro::Task<std::vector<Note>> searchNotes(QString query);
    // For every connected cloud: the last synced modification time (ms) of each
    // library-relative file path, and the synced library-relative directory paths.
    QCoro::Task<std::pair<std::map<QString, int64_t>, QSet<QString>>> syncStatusIndex();
    // The note moved into a folder (none: the library directory), under the sync lock.
    QCoro::Task<Note> moveNoteTo(Note note, std::optional<QString> folderId);
    // A copy of the note sharing its attachments, under the sync lock.
    QCoro::Task<Note> duplicateNote(Note note);
    // A file the user picked, copied beside the note and recorded as its attachment, on the
    // worker under the sync lock; answers the file name the note's text links to (the picked
    // name, or name_1.ext when another file already has it).
    QCoro::Task<QString> attachFile(Note note, QString sourcePath);
    // A drawing written beside the note as drawing_<ms>.svg and recorded as its attachment, on
    // the worker under the sync lock; answers the file name.
    QCoro::Task<QString> addDrawing(Note note, QString svg);
    // The note's text made the one stored at ts, through the ordinary save (the replaced
    // text stays a version; the restore is logged as an edit), under the sync lock. Refused
    // for a locked note, a note in the trash or gone, and a ts with no stored text.
    QCoro::Task<Note> restoreNoteVersion(QString noteId, int64_t ts);
    // The bytes of a file of the library (a drawing the user opens), read on a worker.
    QCoro::Task<QByteArray> readLibraryFile(QString path);
    // A file of the library (a drawing the user changed) replaced atomically with new bytes on
    // a worker, under the sync lock.
    QCoro::Task<void> rewriteLibraryFile(QString path, QByteArray bytes);
    // The sync engine's lock: file operations on the library under it never overlap a sync run.
    AsyncLock &syncLock();
    // Imports Markdown files into a folder (none: the library directory) one at a time on the
    // library worker, each under the sync lock. Answers per file the new note or the error
    // text, in the order given.
    struct ImportResult {
        QString path;
        std::optional<Note> note;
        QString error;
    };
    QCoro::Task<std::vector<ImportResult>> importMarkdownFiles(QStringList paths, std::optional<QString> folderId);
    // Rescans the library on the worker, under the sync lock (the profile's command); what it
    // could not read lands in unreadableFiles().
    QCoro::Task<void> rescanLibrary();

    // Storage. The number of regular files anywhere below the library directory (hidden
    // folders, databases and trash included, links not followed) and their total size in
    // bytes; (0, 0) when the directory is missing. A folder that cannot be listed fails.
    QCoro::Task<std::pair<int64_t, int64_t>> libraryStats();
    // Deletes the local copy of every live attachment of every live note that a connected
    // cloud holds, then notifies; answers the bytes freed. A file no cloud holds stays.
    QCoro::Task<int64_t> clearMediaCache();
    // Fetches the note's attachment files that are missing locally from the first connected
    // cloud that has them, and marks every live attachment of the note as used now; answers
    // how many files were fetched. Failing clouds and files are passed over.
    QCoro::Task<int> ensureAttachmentsLocal(Note note);
    // Copies the attachment file beside the note to every connected cloud; failing clouds
    // are passed over. Callers start it without waiting.
    QCoro::Task<void> uploadAttachmentToClouds(Note note, QString fileName);
    // Merges the history log with the copy on the first connected cloud (the history screen's
    // pull to refresh).
    QCoro::Task<void> mergeHistoryWithCloud();
    // The media eviction of the launch: deletes local attachment copies a cloud holds whose
    // note was not opened for mediaThresholdDays days; answers how many went.
    QCoro::Task<int> evictOldMedia();

    // Unsaved editor text, kept outside the library (RecoveryStore) so a crash or a killed
    // process loses at most the last moments of typing. The editor keeps a copy while its text
    // differs from what it saved (savedText: what it loaded or last wrote) and drops it once
    // saved; both happen off this thread, in the order asked.
    void keepUnsavedText(const Note &note, const QString &savedText, const QString &text);
    void dropUnsavedText(const QString &noteId);
    // The copies a run left behind whose text differs from the note's file, oldest first, read
    // on the library worker; copies that match the file (nothing to recover) are dropped.
    QCoro::Task<std::vector<RecoveredText>> unsavedTexts();
    // A left copy written as an ordinary save (history and sync see it), decided again under
    // the sync lock: over the note while its file still holds what the edit began from;
    // beside it as a conflict copy when the file changed since (nothing is overwritten); as a
    // new note, in its folder when that is still there, when the note is gone or in the trash.
    // The copy is dropped once the text is written; answers the note that holds it and tells
    // notesRestored (an editor open on the note finds the changed file at its next save).
    QCoro::Task<Note> restoreUnsavedText(RecoveryCopy copy);
    // Drops a left copy: the user chose to discard it.
    QCoro::Task<void> discardUnsavedText(RecoveryCopy copy);
    RecoveryStore &recovery() const;

    // Files and directories of the library that the last rescan could not read, each as
    // "path: reason". Screens show them as a notice; empty when all were read.
    const QStringList &unreadableFiles() const { return unreadableFiles_; }

Q_SIGNALS:
    void changed();
    // Note files a sync pass replaced, created, moved or trashed (absolute paths).
    void notesChangedBySync(QStringList absolutePaths);
    // Notes or folders came back from the trash, a note's text from an older version, or
    // unsaved text a crash left behind:
    // lists shown elsewhere (the split view's list beside the trash or versions screen) reload
    // to show them as they are now.
    void notesRestored();
    // The sync engine's records of file transfers, new or updated in place.
    void syncActivity(quillon::SyncActivityPtr record);

protected:
    // The launch steps; bootstrap() reports what they throw.
    QCoro::Task<void> launch();

private:
    void createDataServices();
    void readSettings();
    QCoro::Task<void> syncOnLaunch();
    QCoro::Task<void> expireTrash();
    QCoro::Task<void> reconcileSearch();
    void noteRescan(const RescanReport &report);
    // The launch sync waits until someone can answer a conflict: it starts once a conflict
    // picker is registered (at once when one already is).
    void startLaunchSyncWhenAsked();
    // Reads the chosen sync folder (moving the build setting into the preferences once) and
    // makes its storage.
    void readSyncFolder();
    void useSyncFolder(const QString &directory);
    // Hands the current targets to the engine.
    void updateSyncTargets();
    // Runs task to its end, errors dropped, counted in backgroundWork_ so the destructor can
    // let it finish before the storages it uses go.
    QCoro::Task<void> inBackground(QCoro::Task<void> task);

    AppDb &db_;
    std::unique_ptr<LibraryServices> services_;
    std::unique_ptr<LibraryWorker> worker_;
    std::unique_ptr<RecoveryStore> recovery_;
    QStringList unreadableFiles_;
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<CredentialStore> credentials_;
    std::unique_ptr<CloudAccounts> cloudAccounts_;
    std::unique_ptr<LocalFolderStorage> folderStorage_;
    // Folder storages replaced or disconnected: a pass or a push that started with one may
    // still hold it, so they live as long as this object.
    std::vector<std::unique_ptr<LocalFolderStorage>> retiredFolders_;
    QString syncFolder_;
    std::unique_ptr<MediaCleaner> mediaCleaner_;
    std::unique_ptr<SyncManager> sync_;
    ConflictPicker conflictPicker_;
    std::function<bool(const QUrl &)> browserOpener_;

    bool agreementAccepted_ = false;
    int mediaThresholdDays_ = 60;
    int syncIntervalMinutes_ = 30;
    uint32_t themeSeed_ = kDefaultThemeSeed;
    bool openInEdit_ = true;
    std::optional<int64_t> lastSyncAt_;
    bool yandexConnected_ = false;
    bool googleConnected_ = false;
    QString lastSeenVersion_;
    std::optional<QString> bootError_;
    const void *conflictPickerOwner_ = nullptr;
    DeletionAsker deletionAsker_;
    const void *deletionAskerOwner_ = nullptr;
    MassDeleteLimit deleteLimit_;
    bool launchSyncPending_ = false;
    int backgroundWork_ = 0;
};

} // namespace quillon
