// The operations of AppState that screens call on the library: reads, search, the cloud
// status of files, and every change, each under the sync lock so it never overlaps a sync run.
// Kept apart from the launch and the settings in app_state.cpp.
#include "state/app_state.h"

#include <QDateTime>
#include <QDir>
#include <QSet>

#include "data/attachments_repo.h"
#include "data/library_services.h"
#include "data/library_storage.h"
#include "data/library_worker.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "sync/sync_manager.h"
#include "sync/sync_state_store.h"
#include "util/errors.h"
#include "util/log.h"
#include "util/sqlite.h"

namespace quillon {

QCoro::Task<std::vector<Note>> AppState::searchNotes(QString query)
{
    std::vector<Note> hits = notes().listByIds(searchIndex().search(query));
    QSet<QString> seen;
    for (const Note &n : hits)
        seen.insert(n.id);
    for (Note &n : notes().listActive(query))
        if (!seen.contains(n.id))
            hits.push_back(std::move(n));
    co_return hits;
}

QCoro::Task<std::pair<std::map<QString, int64_t>, QSet<QString>>> AppState::syncStatusIndex()
{
    // Google Drive first, then Yandex Disk: a later cloud overwrites an earlier one's entry.
    QStringList clouds;
    if (googleConnected())
        clouds << QStringLiteral("google-drive");
    if (yandexConnected())
        clouds << QStringLiteral("yandex-disk");
    auto [files, dirList] = SyncStateStore(db().open()).statusIndex(clouds);
    co_return std::make_pair(std::move(files), QSet<QString>(dirList.begin(), dirList.end()));
}

AsyncLock &AppState::syncLock() { return sync().lock(); }

QCoro::Task<Note> AppState::moveNoteTo(Note note, std::optional<QString> folderId)
{
    // The callable is a named local: GCC 12 destroys temporaries of a co_await
    // full-expression twice.
    auto move = [this, note, folderId] { return library().moveNote(note, folderId, attachments()); };
    auto moving = syncLock().synchronized(move);
    co_return co_await std::move(moving);
}

QCoro::Task<Note> AppState::duplicateNote(Note note)
{
    auto copy = [this, note] { return library().duplicateNote(note, attachments()); };
    auto copying = syncLock().synchronized(copy);
    co_return co_await std::move(copying);
}

std::vector<Folder> AppState::childFolders(const std::optional<QString> &parentId) const
{
    return folders().childrenOf(parentId);
}
std::vector<Folder> AppState::allFolders() const { return folders().listAll(); }
std::vector<Note> AppState::notesInFolder(const std::optional<QString> &folderId) const
{
    return notes().listInFolder(folderId);
}
std::vector<Note> AppState::trashedNotes() const { return notes().listTrashed(); }
std::optional<Note> AppState::noteById(const QString &id) const { return notes().byId(id); }
QSet<QString> AppState::noteIdsWithAttachments(const QStringList &ids) const
{
    return notes().idsWithAttachments(ids);
}
QString AppState::libraryRoot() const { return library().libraryRoot(); }
QString AppState::readNoteBody(const Note &note) const { return library().readBody(note); }
std::vector<HistoryEvent> AppState::historyPage(std::optional<int64_t> before) const { return history().page(before); }
std::set<int64_t> AppState::historyDays() const { return history().daysWithEvents(); }

void AppState::noteOpened(const Note &note)
{
    try {
        history().log(QStringLiteral("open"), note.title, note.id, library().relDir(note.filePath));
    } catch (...) {
        qCWarning(log::history, "could not log open: %s", qUtf8Printable(currentExceptionText()));
    }
}

// Each change runs its storage call under the sync lock. The callable is a named local and the
// task is awaited from a named local: GCC 12 destroys temporaries of a co_await
// full-expression twice.
QCoro::Task<Note> AppState::createNote(std::optional<QString> folderId)
{
    auto create = [this, folderId] { return library().createNote(folderId); };
    auto creating = syncLock().synchronized(create);
    co_return co_await std::move(creating);
}

QCoro::Task<Note> AppState::saveNote(Note note, QString text)
{
    auto save = [this, note, text] { return library().saveBody(note, text); };
    auto saving = syncLock().synchronized(save);
    co_return co_await std::move(saving);
}

NoteDiskState AppState::noteDiskState(const QString &noteId, const QString &loadedText) const
{
    return library().diskState(noteId, loadedText);
}

NoteDiskState AppState::saveEditorText(const Note &note, const QString &loadedText, const QString &text, bool keepBoth)
{
    NoteDiskState disk = library().saveIfAsLoaded(note.id, loadedText, text);
    switch (disk.kind) {
    case NoteDiskState::gone:
        disk.note = library().createNote(note.folderId, text);
        break;
    case NoteDiskState::changed:
        if (keepBoth)
            library().addConflictCopy(disk.note->filePath, text.toUtf8(), QDateTime::currentMSecsSinceEpoch());
        break;
    case NoteDiskState::asLoaded:
        break; // written by saveIfAsLoaded
    }
    return disk;
}

QString AppState::libraryRelativePath(const QString &absolutePath) const
{
    return QDir(library().libraryRoot()).relativeFilePath(absolutePath);
}

Note AppState::saveNoteNow(const Note &note, const QString &text) { return library().saveBody(note, text); }

QCoro::Task<Note> AppState::setNoteLocked(Note note, bool locked)
{
    auto change = [this, note, locked] {
        Note copy = note;
        copy.locked = locked;
        notes().upsert(copy);
        try {
            history().log(locked ? QStringLiteral("lock") : QStringLiteral("unlock"), copy.title, copy.id);
        } catch (...) {
            // The lock itself is stored; only its line in the log is missing.
            qCWarning(log::history, "could not log lock: %s", qUtf8Printable(currentExceptionText()));
        }
        return copy;
    };
    auto changing = syncLock().synchronized(change);
    co_return co_await std::move(changing);
}

QCoro::Task<Note> AppState::trashNote(Note note)
{
    auto trash = [this, note] { return library().moveToTrash(note); };
    auto trashing = syncLock().synchronized(trash);
    co_return co_await std::move(trashing);
}

QCoro::Task<Note> AppState::restoreNote(Note note)
{
    auto restore = [this, note] { return library().restoreFromTrash(note); };
    auto restoring = syncLock().synchronized(restore);
    co_return co_await std::move(restoring);
}

QCoro::Task<void> AppState::destroyNotes(std::vector<Note> notes)
{
    auto destroy = [this, notes] {
        for (const Note &n : notes)
            library().destroyNote(n);
    };
    auto destroying = syncLock().synchronized(destroy);
    co_await std::move(destroying);
}

QCoro::Task<Note> AppState::importMarkdownFile(QString path, std::optional<QString> folderId)
{
    auto import = [this, path, folderId] { return library().importMarkdownFile(path, folderId); };
    auto importing = syncLock().synchronized(import);
    co_return co_await std::move(importing);
}

QCoro::Task<Folder> AppState::createFolder(QString name, std::optional<QString> parentId)
{
    auto create = [this, name, parentId] { return library().createFolder(name, parentId); };
    auto creating = syncLock().synchronized(create);
    co_return co_await std::move(creating);
}

QCoro::Task<Folder> AppState::renameFolder(Folder folder, QString name)
{
    auto rename = [this, folder, name] { return library().renameFolder(folder, name); };
    auto renaming = syncLock().synchronized(rename);
    co_return co_await std::move(renaming);
}

QCoro::Task<Folder> AppState::moveFolder(Folder folder, std::optional<QString> targetId)
{
    auto move = [this, folder, targetId] { return library().moveFolder(folder, targetId); };
    auto moving = syncLock().synchronized(move);
    co_return co_await std::move(moving);
}

QCoro::Task<int> AppState::deleteFolder(Folder folder)
{
    auto remove = [this, folder] { return library().deleteFolderToTrash(folder); };
    auto removing = syncLock().synchronized(remove);
    co_return co_await std::move(removing);
}

} // namespace quillon

namespace quillon {

QCoro::Task<std::vector<AppState::ImportResult>> AppState::importMarkdownFiles(QStringList paths,
                                                                              std::optional<QString> folderId)
{
    // Everything used after a wait is a local copy or this object's own service, which
    // lives as long as the process.
    std::vector<ImportResult> results;
    LibraryWorker &w = worker();
    for (const QString &path : paths) {
        ImportResult r{path, std::nullopt, {}};
        try {
            auto import = [&w, path, folderId]() -> QCoro::Task<Note> {
                auto job = w.run([path, folderId](LibraryWorker::Services &s) {
                    return s.library.importMarkdownFile(path, folderId);
                });
                co_return co_await std::move(job);
            };
            auto importing = syncLock().synchronized(import);
            r.note = co_await std::move(importing);
        } catch (...) {
            r.error = currentExceptionText();
        }
        results.push_back(std::move(r));
    }
    co_return results;
}

QCoro::Task<RescanReport> AppState::rescanLibrary()
{
    auto job = worker().run([](LibraryWorker::Services &s) { return s.library.rescan(); });
    RescanReport report = co_await std::move(job);
    noteRescan(report);
    co_return report;
}

} // namespace quillon
