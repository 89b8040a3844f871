#include "data/search_index_service.h"

#include <QHash>
#include <QSet>

#include <optional>

#include "data/notes_repo.h"
#include "sync/cloud_storage.h"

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

// Every search scans all lower-cased texts (about the size of the library's notes); mapping
// the file spares a copy of each page per search.
constexpr int64_t kMmapBytes = int64_t(1) << 30;

} // namespace

SearchIndexService::SearchIndexService(AppDb &db)
    : db_(db, QStringLiteral("search.db"), kSchemaVersion, createSchema, QStringLiteral("[search]"), kMmapBytes)
{
}

QString SearchIndexService::dbPath() { return db_.path(); }

void SearchIndexService::upsert(const Note &note, const QString &text)
{
    Database &db = db_.connection();
    db.exec(QStringLiteral("INSERT OR REPLACE INTO note_index (note_id, title, title_lc, body_lc, updated_at) "
                           "VALUES (?, ?, ?, ?, ?)"),
            note.id, note.title.isNull() ? QStringLiteral("") : note.title, lower(note.title), lower(text),
            note.updatedAt);
    db_.markDirty();
}

void SearchIndexService::remove(const QString &noteId)
{
    Database &db = db_.connection();
    db.exec(QStringLiteral("DELETE FROM note_index WHERE note_id = ?"), noteId);
    db_.markDirty();
}

QStringList SearchIndexService::search(const QString &query)
{
    Database &db = db_.connection();
    // Not escaped on purpose: "%" and "_" typed by the user act as wildcards.
    const QString pattern = QStringLiteral("%") + lower(query) + QStringLiteral("%");
    Statement st(db, QStringLiteral("SELECT note_id FROM note_index WHERE title_lc LIKE ?1 OR body_lc LIKE ?1 "
                                    "ORDER BY updated_at DESC LIMIT %1")
                         .arg(kMaxResults));
    st.bind(1, pattern);
    QStringList ids;
    while (st.step())
        ids << st.text(0);
    return ids;
}

int SearchIndexService::reconcile(NotesRepo &notes, const std::function<QString(const Note &)> &readText)
{
    const std::vector<Note> live = notes.listActive();
    Database &db = db_.connection();

    QHash<QString, int64_t> indexed;
    {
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
}

QCoro::Task<void> SearchIndexService::pushIfDirty(std::vector<CloudStorage *> clouds)
{
    if (db_.uploadPending())
        co_await syncWithCloud(std::move(clouds));
}

QCoro::Task<void> SearchIndexService::syncWithCloud(std::vector<CloudStorage *> clouds)
{
    co_await db_.syncWithCloud(std::move(clouds), &SearchIndexService::mergeAttached);
}

} // namespace quillon
