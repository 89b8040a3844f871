#pragma once
// The full-text search index: per live note its title and its lower-cased title and body, in
// .history/search.db inside the library. Kept current by the library storage, brought back
// in line with the library by reconcile() at launch, and exchanged whole with the first
// connected cloud like the history log, except that on a clash the newer entry wins.
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "data/app_db.h"
#include "data/models.h"
#include "data/side_database.h"

namespace quillon {

class CloudStorage;
class NotesRepo;

class SearchIndexService {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kMaxResults = 200;

    // The library root comes from db; it is opened on first use if it is not open yet.
    explicit SearchIndexService(AppDb &db);
    // Stops a background rebuild at its next batch.
    ~SearchIndexService();

    // Stores the note's title and the lower-cased title and text under its id, replacing
    // the previous entry; updated_at is the note's updatedAt. Sets the upload-pending flag.
    void upsert(const Note &note, const QString &text);
    // Drops the note's entry (none is no error). Sets the upload-pending flag.
    void remove(const QString &noteId);
    // A transaction on the index's connection that the upserts and removals after it join
    // until the caller commits it (dropping it uncommitted rolls them back). A writer of many
    // entries (the rescan) pays one commit per batch instead of one per entry: each commit
    // rewrites the trigram pages the entries share.
    std::unique_ptr<Transaction> beginBatch();

    // Ids of the notes whose title or text contains the query, ignoring case in every
    // script; most recently updated first (ties by note id), at most 200. "%" and "_" in the
    // query are wildcards (any run of characters, any one character). Ids may name notes that
    // exist only on another computer: callers drop the ones they do not know.
    // While the derived trigram index is current it answers, with the very same answer: a
    // query with three characters in a row between wildcards through its trigrams, any other
    // by testing entries newest first until the limit is reached. Otherwise every entry is
    // scanned.
    QStringList search(const QString &query);

    // The derived trigram index beside search.db (never uploaded): whether it reflects the
    // entries as they are now; building it afresh on the calling thread; and, once turned on,
    // a rebuild on a worker thread whenever a search finds it missing or out of date (one at
    // a time; searches scan until it is done).
    bool trigramIndexCurrent();
    void rebuildTrigramIndex();
    void setRebuildInBackground(bool on);
    void rebuildInBackgroundIfStale();

    // Brings the index in line with the live notes of notes: indexes every live note that is
    // missing or older in the index (its text read through readText), removes every entry
    // without a live note. Answers how many entries were written or removed. Stops at the
    // first error, which propagates; what was done before it stays done.
    int reconcile(NotesRepo &notes, const std::function<QString(const Note &)> &readText);

    // libraryRoot/.history/search.db
    QString dbPath();

    // True after a change or a merge that has not reached the cloud yet. Memory only.
    bool uploadPending() const { return db_.uploadPending(); }
    // The flag handed between the interface thread's instance and the library worker's
    // over the same file: the worker's changes are pushed by the interface thread.
    bool takeUploadPending() { return db_.takeDirty(); }
    void markUploadPending() { db_.markDirty(); }

    // As HistoryService: merge the first connected cloud's copy (the entry with the greater
    // updated_at wins; a tie keeps the local one), then upload. Never fails.
    QCoro::Task<void> pushIfDirty(std::vector<CloudStorage *> clouds);
    QCoro::Task<void> syncWithCloud(std::vector<CloudStorage *> clouds);
    // The same with the file work where steps run it, and those steps on this instance for
    // the thread that owns it (see HistoryService).
    QCoro::Task<void> pushIfDirty(std::vector<CloudStorage *> clouds, SideDatabase::FileSteps steps);
    void mergeDownloaded(const QByteArray &remote);
    QByteArray uploadBytes();

private:
    static void mergeAttached(Database &db);
    Database &connection();
    QStringList scan(Database &db, const QString &pattern);
    void startRebuild();

    SideDatabase db_;
    bool rebuildInBackground_ = false;
    std::shared_ptr<std::atomic<bool>> rebuilding_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace quillon
