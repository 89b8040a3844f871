// The operations of AppState that screens call on the library: reads, search, the cloud
// status of files, and every change, each under the sync lock so it never overlaps a sync run.
// Kept apart from the launch and the settings in app_state.cpp.
#include "state/app_state.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include "data/attachments_repo.h"
#include "data/history_service.h"
#include "data/library_services.h"
#include "data/library_storage.h"
#include "data/library_worker.h"
#include "data/note_versions.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "sync/sync_manager.h"
#include "sync/sync_state_store.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/log.h"
#include "util/sqlite.h"

namespace quillon {

namespace {
// Runs job(services) on the library worker, under the sync lock so it never overlaps a sync
// pass; the interface thread only waits. The callables are named locals and each task is
// awaited from a named local: GCC 12 destroys temporaries of a co_await full-expression twice.
template <typename F> auto onWorkerLocked(AppState &state, F job) -> QCoro::Task<std::invoke_result_t<F, LibraryServices &>>
{
    using R = std::invoke_result_t<F, LibraryServices &>;
    LibraryWorker &w = state.worker();
    // The worker job is created inside run, not before the lock call, so nothing is handed to the
    // worker until synchronized invokes run; job is copied into the lambda, so the caller's
    // callable need not outlive the wait.
    auto run = [&w, job]() -> QCoro::Task<R> {
        auto work = w.run(job);
        co_return co_await std::move(work);
    };
    // The result type R passes through the lock and the worker unchanged, so each caller gets back
    // exactly what its storage call returned, or that call's exception.
    auto locked = state.syncLock().synchronized(run);
    co_return co_await std::move(locked);
}
} // namespace

QCoro::Task<std::vector<Note>> AppState::searchNotes(QString query)
{
    // On the library worker's connections: at 100k notes a query takes tens of ms. No sync
    // lock: it only reads, and a pass changing notes meanwhile is seen by the next query.
    auto searching = worker().run([query](LibraryServices &s) {
        // Set on every call, before the search, on the worker's own search service.
        s.search.setRebuildInBackground(true);
        std::vector<Note> hits = s.notes.listByIds(s.search.search(query));
        // Index hits come first and listActive's matches are appended only when their id is not
        // already there, so a note matching both appears once, at its index place. E.g. index
        // gives A, B and listActive gives B, C: the result is A, B, C.
        QSet<QString> seen;
        for (const Note &n : hits)
            seen.insert(n.id);
        for (Note &n : s.notes.listActive(query))
            if (!seen.contains(n.id))
                hits.push_back(std::move(n));
        return hits;
    });
    co_return co_await std::move(searching);
}

QCoro::Task<std::pair<std::map<QString, int64_t>, QSet<QString>>> AppState::syncStatusIndex()
{
    // In the targets' order (Google Drive, Yandex Disk, the folder on this computer): a later
    // one overwrites an earlier one's entry.
    QStringList ids;
    // Only connected targets are asked; with none connected, statusIndex gets an empty list.
    for (CloudStorage *cloud : clouds())
        if (cloud->isConnected())
            ids << cloud->id();
    auto reading = worker().run([ids](LibraryServices &s) {
        // A fresh SyncStateStore is built on the worker's database connection for each call. The
        // directory list becomes a set for lookups, and any duplicates in it collapse.
        auto [files, dirList] = SyncStateStore(s.db.open()).statusIndex(ids);
        return std::make_pair(std::move(files), QSet<QString>(dirList.begin(), dirList.end()));
    });
    co_return co_await std::move(reading);
}

// The lock belongs to the sync manager, so the library changes in this file and sync passes queue
// on one and the same lock.
AsyncLock &AppState::syncLock() { return sync().lock(); }

QCoro::Task<Note> AppState::moveNoteTo(Note note, std::optional<QString> folderId)
{
    // The note and folderId are captured by value, so the caller's objects need not live through
    // the wait.
    auto moving = onWorkerLocked(*this, [note, folderId](LibraryServices &s) {
        return s.storage.moveNote(note, folderId, s.attachments);
    });
    co_return co_await std::move(moving);
}

QCoro::Task<QByteArray> AppState::readLibraryFile(QString path)
{
    // It only reads, so it takes no lock. It runs on Qt's global thread pool, not the library
    // worker, so it never queues behind worker jobs.
    auto reading = QtConcurrent::run([path] { return files::readAll(path); });
    co_return co_await std::move(reading);
}

QCoro::Task<void> AppState::rewriteLibraryFile(QString path, QByteArray bytes)
{
    // QtConcurrent::run starts at once when called, so it is called only inside write; it thus
    // begins only when synchronized runs write. The bytes are copied into both lambdas.
    auto write = [path, bytes]() -> QCoro::Task<void> {
        auto writing = QtConcurrent::run([path, bytes] { files::writeAtomic(path, bytes); });
        co_await std::move(writing);
    };
    auto writing = syncLock().synchronized(write);
    co_await std::move(writing);
}

QCoro::Task<Note> AppState::duplicateNote(Note note)
{
    auto copying =
        onWorkerLocked(*this, [note](LibraryServices &s) { return s.storage.duplicateNote(note, s.attachments); });
    co_return co_await std::move(copying);
}

QCoro::Task<QString> AppState::attachFile(Note note, QString sourcePath)
{
    auto copying = onWorkerLocked(*this, [note, sourcePath](LibraryServices &s) {
        return s.storage.attachFile(note, sourcePath, s.attachments);
    });
    co_return co_await std::move(copying);
}

QCoro::Task<QString> AppState::addDrawing(Note note, QString svg)
{
    // The SVG is encoded to UTF-8 once, here, and only the bytes travel to the worker.
    auto writing = onWorkerLocked(*this, [note, bytes = svg.toUtf8()](LibraryServices &s) {
        return s.storage.addDrawing(note, bytes, s.attachments);
    });
    co_return co_await std::move(writing);
}

// These reads and the one-liners after them run synchronously on the caller's thread through
// AppState's own services, with neither the worker nor the sync lock.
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
std::vector<TrashedFolder> AppState::trashedFolders() const { return library().listTrashedFolders(); }
std::optional<Note> AppState::noteById(const QString &id) const { return notes().byId(id); }
QSet<QString> AppState::noteIdsWithAttachments(const QStringList &ids) const
{
    return notes().idsWithAttachments(ids);
}
std::vector<Attachment> AppState::noteAttachments(const QString &noteId) const { return attachments().forNote(noteId); }
QString AppState::libraryRoot() const { return library().libraryRoot(); }
QString AppState::readNoteBody(const Note &note) const { return library().readBody(note); }
QCoro::Task<AppState::HistoryPage> AppState::historyPage(std::optional<int64_t> before)
{
    auto reading = worker().run([before](LibraryServices &s) {
        // The actions known never to store the note's text are not looked up; any other (also
        // one merged from a newer version elsewhere) may have.
        static const QStringList kNeverStoring{QStringLiteral("open"),    QStringLiteral("check"),
                                               QStringLiteral("uncheck"), QStringLiteral("trash"),
                                               QStringLiteral("restore"), QStringLiteral("destroy"),
                                               QStringLiteral("move"),    QStringLiteral("lock"),
                                               QStringLiteral("unlock")};
        HistoryPage page;
        // before is handed on as is; page decides where the page starts.
        page.events = s.history.page(before);
        for (const HistoryEvent &e : page.events) {
            // A skipped event still stays in page.events; it only gets no entry in versions.
            if (!e.noteId || e.isFolderEvent() || kNeverStoring.contains(e.action))
                continue;
            try {
                // versions holds (note id, time) pairs, so a row is matched to its version by both
                // values.
                if (s.history.hasSnapshot(*e.noteId, e.ts))
                    page.versions.insert({*e.noteId, e.ts});
            } catch (...) {
                // The row still shows; only its version button is missing.
            }
        }
        return page;
    });
    co_return co_await std::move(reading);
}
QCoro::Task<std::set<int64_t>> AppState::historyDays()
{
    // It only reads, so it runs on the worker without the sync lock, like the two version reads
    // below.
    auto reading = worker().run([](LibraryServices &s) { return s.history.daysWithEvents(); });
    co_return co_await std::move(reading);
}
QCoro::Task<std::vector<NoteVersion>> AppState::noteVersions(QString noteId, std::optional<int64_t> before)
{
    auto listing = worker().run([noteId, before](LibraryServices &s) { return s.history.versions(noteId, before); });
    co_return co_await std::move(listing);
}
QCoro::Task<std::optional<QString>> AppState::noteVersionText(QString noteId, int64_t ts)
{
    auto reading = worker().run([noteId, ts](LibraryServices &s) { return s.history.snapshot(noteId, ts); });
    co_return co_await std::move(reading);
}

void AppState::noteOpened(const Note &note)
{
    try {
        // Runs synchronously on the caller's thread. The folder is logged relative to the library
        // root.
        history().log(QStringLiteral("open"), note.title, note.id, library().relDir(note.filePath));
    } catch (...) {
        // The failure is logged and swallowed, so opening a note never fails because of the
        // history log.
        qCWarning(log::history, "could not log open: %s", qUtf8Printable(currentExceptionText()));
    }
}

// Each change runs its storage call on the library worker under the sync lock.
QCoro::Task<Note> AppState::createNote(std::optional<QString> folderId)
{
    auto creating = onWorkerLocked(*this, [folderId](LibraryServices &s) { return s.storage.createNote(folderId); });
    co_return co_await std::move(creating);
}

QCoro::Task<Note> AppState::saveNote(Note note, QString text)
{
    auto saving = onWorkerLocked(*this, [note, text](LibraryServices &s) { return s.storage.saveBody(note, text); });
    co_return co_await std::move(saving);
}

NoteDiskState AppState::noteDiskState(const QString &noteId, const QString &loadedText) const
{
    // Synchronous, on the caller's thread: compares what is on disk for the note with the text the
    // editor loaded.
    return library().diskState(noteId, loadedText);
}

NoteDiskState AppState::saveEditorText(const Note &note, const QString &loadedText, const QString &text, bool keepBoth)
{
    // Writes only while the disk still holds loadedText; otherwise kind tells why nothing was
    // written. This runs on the caller's thread, outside the worker and the sync lock.
    NoteDiskState disk = library().saveIfAsLoaded(note.id, loadedText, text);
    switch (disk.kind) {
    case NoteDiskState::gone:
        // The file is gone, so the text becomes a new note in the old note's folder, and the
        // returned state carries that new note.
        disk.note = library().createNote(note.folderId, text);
        break;
    case NoteDiskState::changed:
        // Without keepBoth nothing is written and the caller only learns of the change. With it,
        // the text goes into a conflict copy beside the file, and the file itself is left as it
        // is.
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

// A synchronous write on the caller's thread, bypassing the worker and the sync lock.
Note AppState::saveNoteNow(const Note &note, const QString &text) { return library().saveBody(note, text); }

QCoro::Task<Note> AppState::setNoteLocked(Note note, bool locked)
{
    auto changing = onWorkerLocked(*this, [note, locked](LibraryServices &s) {
        // The captured note is const inside this non-mutable lambda, so a copy carries the new
        // flag.
        Note copy = note;
        copy.locked = locked;
        // The flag goes through notes.upsert, not through the storage service.
        s.notes.upsert(copy);
        try {
            s.history.log(locked ? QStringLiteral("lock") : QStringLiteral("unlock"), copy.title, copy.id);
        } catch (...) {
            // The lock itself is stored; only its line in the log is missing.
            qCWarning(log::history, "could not log lock: %s", qUtf8Printable(currentExceptionText()));
        }
        return copy;
    });
    co_return co_await std::move(changing);
}

QCoro::Task<Note> AppState::trashNote(Note note)
{
    auto trashing = onWorkerLocked(*this, [note](LibraryServices &s) { return s.storage.moveToTrash(note); });
    co_return co_await std::move(trashing);
}

QCoro::Task<Note> AppState::restoreNote(Note note)
{
    auto restoring = onWorkerLocked(*this, [note](LibraryServices &s) { return s.storage.restoreFromTrash(note); });
    Note restored = co_await std::move(restoring);
    // Emitted only after the restore has returned a note; if the job throws, the co_await rethrows
    // and the signal stays unsent.
    Q_EMIT notesRestored();
    co_return restored;
}

QCoro::Task<Note> AppState::restoreNoteVersion(QString noteId, int64_t ts)
{
    auto restoring = onWorkerLocked(*this, [noteId, ts](LibraryServices &s) {
        return quillon::restoreNoteVersion(s.notes, s.history, s.storage, noteId, ts);
    });
    Note restored = co_await std::move(restoring);
    Q_EMIT notesRestored();
    co_return restored;
}

QCoro::Task<void> AppState::destroyNotes(std::vector<Note> notes)
{
    auto destroying = onWorkerLocked(*this, [notes](LibraryServices &s) {
        // All notes go in one locked job. A throw stops the loop with the earlier notes already
        // destroyed: with three notes and a failure on the second, the first is gone and the third
        // untouched.
        for (const Note &n : notes)
            s.storage.destroyNote(n);
    });
    co_await std::move(destroying);
}

QCoro::Task<Folder> AppState::restoreTrashedFolder(TrashedFolder folder)
{
    auto restoring =
        onWorkerLocked(*this, [folder](LibraryServices &s) { return s.storage.restoreTrashedFolder(folder); });
    Folder restored = co_await std::move(restoring);
    Q_EMIT notesRestored();
    co_return restored;
}

QCoro::Task<void> AppState::destroyTrashedFolders(std::vector<TrashedFolder> folders)
{
    auto destroying = onWorkerLocked(*this, [folders](LibraryServices &s) {
        // As with notes, one job for all folders, and a throw stops at the failing folder with the
        // earlier ones already destroyed.
        for (const TrashedFolder &f : folders)
            s.storage.destroyTrashedFolder(f);
    });
    co_await std::move(destroying);
}

QCoro::Task<Note> AppState::importMarkdownFile(QString path, std::optional<QString> folderId)
{
    auto importing = onWorkerLocked(
        *this, [path, folderId](LibraryServices &s) { return s.storage.importMarkdownFile(path, folderId); });
    co_return co_await std::move(importing);
}

QCoro::Task<Folder> AppState::createFolder(QString name, std::optional<QString> parentId)
{
    auto creating =
        onWorkerLocked(*this, [name, parentId](LibraryServices &s) { return s.storage.createFolder(name, parentId); });
    co_return co_await std::move(creating);
}

QCoro::Task<Folder> AppState::renameFolder(Folder folder, QString name)
{
    auto renaming =
        onWorkerLocked(*this, [folder, name](LibraryServices &s) { return s.storage.renameFolder(folder, name); });
    co_return co_await std::move(renaming);
}

QCoro::Task<Folder> AppState::moveFolder(Folder folder, std::optional<QString> targetId)
{
    auto moving = onWorkerLocked(
        *this, [folder, targetId](LibraryServices &s) { return s.storage.moveFolder(folder, targetId); });
    co_return co_await std::move(moving);
}

QCoro::Task<int> AppState::deleteFolder(Folder folder)
{
    // The int from deleteFolderToTrash is passed back unchanged.
    auto removing = onWorkerLocked(*this, [folder](LibraryServices &s) { return s.storage.deleteFolderToTrash(folder); });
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
    // Each file takes its own locked job, so a sync pass may run between two imports.
    for (const QString &path : paths) {
        ImportResult r{path, std::nullopt, {}};
        // A failing file is recorded and the loop goes on. With three paths and the second
        // failing, results holds three entries in path order, the second with an error and no
        // note.
        try {
            auto importing = onWorkerLocked(
                *this, [path, folderId](LibraryServices &s) { return s.storage.importMarkdownFile(path, folderId); });
            r.note = co_await std::move(importing);
        } catch (...) {
            r.error = currentExceptionText();
        }
        results.push_back(std::move(r));
    }
    co_return results;
}

QCoro::Task<void> AppState::rescanLibrary()
{
    auto rescanning = onWorkerLocked(*this, [](LibraryServices &s) { return s.storage.rescan(); });
    const RescanReport report = co_await std::move(rescanning);
    // Runs back in this coroutine once the job and its lock are done, with the report from the
    // rescan.
    noteRescan(report);
}

} // namespace quillon
