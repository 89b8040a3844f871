// The operations of AppState that screens call on the library: search, the cloud status of
// files, and the note moves and copies that must not overlap a sync run. Kept apart from the
// launch and the settings in app_state.cpp.
#include "state/app_state.h"

#include <QSet>

#include "data/attachments_repo.h"
#include "data/library_storage.h"
#include "data/library_worker.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "sync/sync_manager.h"
#include "sync/sync_state_store.h"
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
