#include "data/search_index_service.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <cstdio>

#include "data/notes_repo.h"
#include "data/trigram_index.h"
#include "sync/cloud_storage.h"
#include "util/log.h"

namespace quillon {

namespace {

void createSchema(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS note_index (\n"
                           "  note_id TEXT PRIMARY KEY,\n"
                           "  title TEXT NOT NULL DEFAULT '',\n"
                           "  title_lc TEXT NOT NULL DEFAULT '',\n"
                           "  body_lc TEXT NOT NULL DEFAULT '',\n"
                           "  updated_at INTEGER NOT NULL\n"
                           ")"));
}

// Full Unicode lower-casing (not only ASCII), the same for stored texts and queries, so
// SQLite's LIKE, which folds only ASCII, compares like with like.
QString lower(const QString &s) { return s.isNull() ? QStringLiteral("") : s.toLower(); }

// Commits every so many writes during reconcile, so a large first indexing does not pay a
// journal sync per note, and an error still leaves the earlier entries stored.
constexpr int kReconcileBatch = 500;

// search.db mapped into memory while a read goes through every entry (a scan, reconcile's
// list of entries): pages read in file order from the mapping skip a copy each. Reads of a
// few scattered entries (searches through the trigram index) go without it: there the
// first touch of each mapped page costs several times a plain read, and unmapping a mapping
// with many pages touched costs at exit.
class MappedWhileReadingAll {
public:
    explicit MappedWhileReadingAll(Database &db) : db_(db) { set(int64_t(1) << 30); }
    ~MappedWhileReadingAll()
    {
        try {
            set(0);
        } catch (...) {
        }
    }
    MappedWhileReadingAll(const MappedWhileReadingAll &) = delete;
    MappedWhileReadingAll &operator=(const MappedWhileReadingAll &) = delete;

private:
    void set(int64_t bytes)
    {
        Statement st(db_, QStringLiteral("PRAGMA main.mmap_size = %1").arg(bytes));
        st.exec();
    }
    Database &db_;
};

} // namespace

SearchIndexService::SearchIndexService(AppDb &db)
    : db_(db, QStringLiteral("search.db"), kSchemaVersion, createSchema, log::search)
{
}

SearchIndexService::~SearchIndexService() { cancel_->store(true); }

QString SearchIndexService::dbPath() { return db_.path(); }

Database &SearchIndexService::connection()
{
    Database &db = db_.connection();
    // The derived trigram index joins the connection once its file exists; ATTACH cannot
    // run inside a transaction, and within one the connection stays as it was.
    if (sqlite3_get_autocommit(db.handle()))
        TrigramIndex::attach(db);
    return db;
}

void SearchIndexService::upsert(const Note &note, const QString &text)
{
    Database &db = connection();
    // Inside reconcile's transaction the entry joins it; otherwise it gets its own, so the
    // entry and its trigrams change together.
    std::optional<Transaction> tx;
    if (sqlite3_get_autocommit(db.handle()))
        tx.emplace(db);
    const bool trigrams = TrigramIndex::current(db);
    if (trigrams)
        TrigramIndex::dropEntry(db, note.id);
    db.exec(QStringLiteral("INSERT OR REPLACE INTO note_index (note_id, title, title_lc, body_lc, updated_at) "
                           "VALUES (?, ?, ?, ?, ?)"),
            note.id, note.title.isNull() ? QStringLiteral("") : note.title, lower(note.title), lower(text),
            note.updatedAt);
    if (trigrams) {
        TrigramIndex::addEntry(db, note.id);
        TrigramIndex::stamp(db);
    }
    if (tx)
        tx->commit();
    db_.markDirty();
}

std::unique_ptr<Transaction> SearchIndexService::beginBatch() { return std::make_unique<Transaction>(connection()); }

void SearchIndexService::remove(const QString &noteId)
{
    Database &db = connection();
    std::optional<Transaction> tx;
    if (sqlite3_get_autocommit(db.handle()))
        tx.emplace(db);
    const bool trigrams = TrigramIndex::current(db);
    if (trigrams)
        TrigramIndex::dropEntry(db, noteId);
    db.exec(QStringLiteral("DELETE FROM note_index WHERE note_id = ?"), noteId);
    if (trigrams)
        TrigramIndex::stamp(db);
    if (tx)
        tx->commit();
    db_.markDirty();
}

QStringList SearchIndexService::search(const QString &query)
{
    Database &db = connection();
    // Not escaped on purpose: "%" and "_" typed by the user act as wildcards.
    const QString lowered = lower(query);
    const QString pattern = QStringLiteral("%") + lowered + QStringLiteral("%");
    // Beyond SQLite's limit on LIKE patterns the scan fails; so must the index's answer.
    constexpr qsizetype kMaxIndexedPattern = 10000;
    if (pattern.size() <= kMaxIndexedPattern) {
        if (auto ids = TrigramIndex::search(db, pattern, lowered, kMaxResults))
            return *ids;
        startRebuild();
    }
    return scan(db, pattern);
}

QStringList SearchIndexService::scan(Database &db, const QString &pattern)
{
    MappedWhileReadingAll mapped(db);
    // Ties in updated_at go by note id, an order the trigram index can give as well.
    Statement st(db, QStringLiteral("SELECT note_id FROM main.note_index WHERE title_lc LIKE ?1 OR body_lc LIKE ?1 "
                                    "ORDER BY updated_at DESC, note_id LIMIT %1")
                         .arg(kMaxResults));
    st.bind(1, pattern);
    QStringList ids;
    while (st.step())
        ids << st.text(0);
    return ids;
}

bool SearchIndexService::trigramIndexCurrent()
{
    Database &db = connection();
    return TrigramIndex::current(db);
}

void SearchIndexService::rebuildTrigramIndex()
{
    const QString path = dbPath();
    connection(); // creates search.db when missing
    TrigramIndex::rebuild(path);
    connection(); // attaches the new file
}

void SearchIndexService::setRebuildInBackground(bool on) { rebuildInBackground_ = on; }

void SearchIndexService::startRebuild()
{
    if (!rebuildInBackground_ || rebuilding_->exchange(true))
        return;
    const QString path = dbPath();
    // The job owns what it uses: a service that goes away first leaves it running safely,
    // and it stops at its next batch. So does it when the application quits, rather than
    // holding up the exit until the whole index is written.
    auto flag = rebuilding_;
    auto cancel = cancel_;
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [cancel] { cancel->store(true); });
    auto job = QtConcurrent::run([path, flag, cancel] {
        try {
            TrigramIndex::rebuild(path, cancel.get());
        } catch (...) {
            std::printf("[search] trigram index rebuild failed: %s\n", currentExceptionText().toUtf8().constData());
            std::fflush(stdout);
        }
        flag->store(false);
    });
    Q_UNUSED(job);
}

void SearchIndexService::rebuildInBackgroundIfStale()
{
    if (!trigramIndexCurrent())
        startRebuild();
}

int SearchIndexService::reconcile(NotesRepo &notes, const std::function<QString(const Note &)> &readText)
{
    const std::vector<Note> live = notes.listActive();
    Database &db = connection();

    QHash<QString, int64_t> indexed;
    {
        MappedWhileReadingAll mapped(db);
        Statement st(db, QStringLiteral("SELECT note_id, updated_at FROM note_index"));
        while (st.step())
            indexed.insert(st.text(0), st.int64(1));
    }

    int count = 0;
    std::optional<Transaction> tx;
    int pending = 0;
    auto wrote = [&] {
        ++count;
        if (++pending >= kReconcileBatch) {
            tx->commit();
            tx.reset();
            pending = 0;
        }
    };
    try {
        QSet<QString> liveIds;
        liveIds.reserve(qsizetype(live.size()));
        for (const Note &note : live) {
            liveIds.insert(note.id);
            const auto it = indexed.constFind(note.id);
            if (it != indexed.cend() && *it >= note.updatedAt)
                continue;
            const QString text = readText(note);
            if (!tx)
                tx.emplace(db);
            upsert(note, text);
            wrote();
        }
        for (auto it = indexed.cbegin(); it != indexed.cend(); ++it) {
            if (liveIds.contains(it.key()))
                continue;
            if (!tx)
                tx.emplace(db);
            remove(it.key());
            wrote();
        }
    } catch (...) {
        // Keep what was written before the failure.
        if (tx) {
            try {
                tx->commit();
            } catch (...) {
            }
        }
        throw;
    }
    if (tx)
        tx->commit();
    return count;
}

void SearchIndexService::mergeAttached(Database &db)
{
    // The entries the merge is about to add or replace, so the trigram index can follow.
    const bool trigrams = TrigramIndex::current(db, /*merging=*/true);
    QStringList changed;
    if (trigrams) {
        Statement st(db, QStringLiteral("SELECT r.note_id FROM remote.note_index r "
                                        "LEFT JOIN main.note_index l ON l.note_id = r.note_id "
                                        "WHERE r.note_id IS NOT NULL AND (l.note_id IS NULL OR r.updated_at > l.updated_at)"));
        while (st.step())
            changed << st.text(0);
        for (const QString &id : std::as_const(changed))
            TrigramIndex::dropEntry(db, id);
    }
    // The newer entry wins; on a tie the local one stays. Named columns keep a copy with
    // another column order from shifting values; "WHERE true" lets SQLite parse the
    // ON CONFLICT clause after a SELECT.
    db.exec(QStringLiteral("INSERT INTO main.note_index (note_id, title, title_lc, body_lc, updated_at)\n"
                           "SELECT note_id, title, title_lc, body_lc, updated_at FROM remote.note_index r "
                           "WHERE true AND r.note_id IS NOT NULL\n"
                           "ON CONFLICT(note_id) DO UPDATE SET\n"
                           "title = excluded.title,\n"
                           "title_lc = excluded.title_lc,\n"
                           "body_lc = excluded.body_lc,\n"
                           "updated_at = excluded.updated_at\n"
                           "WHERE excluded.updated_at > note_index.updated_at"));
    if (trigrams) {
        for (const QString &id : std::as_const(changed))
            TrigramIndex::addEntry(db, id);
        TrigramIndex::stamp(db);
    }
}

QCoro::Task<void> SearchIndexService::pushIfDirty(std::vector<CloudStorage *> clouds)
{
    if (db_.uploadPending())
        co_await syncWithCloud(std::move(clouds));
}

QCoro::Task<void> SearchIndexService::syncWithCloud(std::vector<CloudStorage *> clouds)
{
    SideDatabase::FileSteps here;
    here.merge = [this](QByteArray remote) -> QCoro::Task<void> {
        mergeDownloaded(remote);
        co_return;
    };
    here.checkpointed = [this]() -> QCoro::Task<QByteArray> { co_return uploadBytes(); };
    co_await db_.syncWithCloud(std::move(clouds), std::move(here));
}

QCoro::Task<void> SearchIndexService::pushIfDirty(std::vector<CloudStorage *> clouds, SideDatabase::FileSteps steps)
{
    if (db_.uploadPending())
        co_await db_.syncWithCloud(std::move(clouds), std::move(steps));
}

void SearchIndexService::mergeDownloaded(const QByteArray &remote)
{
    connection(); // the trigram index follows the merge when it is attached and current
    db_.mergeDownloaded(remote, &SearchIndexService::mergeAttached, [](Database &db) {
        if (TrigramIndex::current(db))
            TrigramIndex::beginMerge(db);
    });
}

QByteArray SearchIndexService::uploadBytes() { return db_.checkpointedBytes(); }

} // namespace quillon
