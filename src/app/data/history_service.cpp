#include "data/history_service.h"

#include <QDate>
#include <QDateTime>

#include "sync/cloud_storage.h"
#include "util/log.h"

namespace quillon {

namespace {

void createSchema(Database &db)
{
    // note_id is NULL for folder events. SQLite treats NULLs in a key as distinct, so the
    // identity of folder events is checked by log() and by the merge, not by the key.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS events (\n"
                           "  ts INTEGER NOT NULL,\n"
                           "  action TEXT NOT NULL,\n"
                           "  note_id TEXT,\n"
                           "  title TEXT NOT NULL DEFAULT '',\n"
                           "  folder_path TEXT NOT NULL DEFAULT '',\n"
                           "  snippet TEXT NOT NULL DEFAULT '',\n"
                           "  PRIMARY KEY (ts, action, note_id)\n"
                           ")"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS snapshots (\n"
                           "  note_id TEXT NOT NULL,\n"
                           "  ts INTEGER NOT NULL,\n"
                           "  body TEXT NOT NULL,\n"
                           "  PRIMARY KEY (note_id, ts)\n"
                           ")"));
}

const QString kEventColumns = QStringLiteral("ts, action, note_id, title, folder_path, snippet");

HistoryEvent readEvent(const Statement &st)
{
    HistoryEvent e;
    e.ts = st.int64(0);
    e.action = st.text(1);
    e.noteId = st.optText(2);
    // QString() for NULL; callers compare with "" so make it an empty, non-null text.
    e.title = st.isNull(3) ? QStringLiteral("") : st.text(3);
    e.folderPath = st.isNull(4) ? QStringLiteral("") : st.text(4);
    e.snippet = st.isNull(5) ? QStringLiteral("") : st.text(5);
    return e;
}

} // namespace

HistoryService::HistoryService(AppDb &db)
    : db_(db, QStringLiteral("history.db"), kSchemaVersion, createSchema, log::history),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

QString HistoryService::dbPath() { return db_.path(); }

std::vector<NoteVersion> HistoryService::versions(const QString &noteId, std::optional<int64_t> before, int limit)
{
    Database &db = db_.connection();
    // The snapshots' key (note_id, ts) serves the walk; each version's event is found through
    // the events' key, whose first column is ts. Of the events of that note at that ts, the
    // one that stores texts is named ("check" may share the ts of an "edit").
    Statement st(db, QStringLiteral("SELECT s.ts, e.action, e.snippet, length(CAST(s.body AS BLOB)) "
                                    "FROM snapshots s LEFT JOIN events e ON e.rowid = ("
                                    "  SELECT x.rowid FROM events x WHERE x.ts = s.ts AND x.note_id = s.note_id "
                                    "  ORDER BY x.action IN ('open', 'check', 'uncheck', 'trash', 'restore', 'destroy', "
                                    "'move', 'lock', 'unlock'), x.action LIMIT 1) "
                                    "WHERE s.note_id = ?1 AND (?2 IS NULL OR s.ts < ?2) "
                                    "ORDER BY s.ts DESC LIMIT ?3"));
    st.bindAll(noteId, before, int64_t(limit > 0 ? limit : -1));
    std::vector<NoteVersion> out;
    while (st.step())
        out.push_back({st.int64(0), st.isNull(1) ? QStringLiteral("") : st.text(1),
                       st.isNull(2) ? QStringLiteral("") : st.text(2), st.int64(3)});
    return out;
}

bool HistoryService::hasSnapshot(const QString &noteId, int64_t ts)
{
    Database &db = db_.connection();
    Statement st(db, QStringLiteral("SELECT 1 FROM snapshots WHERE note_id = ? AND ts = ?"));
    st.bindAll(noteId, ts);
    return st.step();
}

std::optional<QString> HistoryService::snapshot(const QString &noteId, int64_t ts)
{
    Database &db = db_.connection();
    Statement st(db, QStringLiteral("SELECT body FROM snapshots WHERE note_id = ? AND ts = ?"));
    st.bindAll(noteId, ts);
    if (!st.step())
        return std::nullopt;
    return st.isNull(0) ? QStringLiteral("") : st.text(0);
}

void HistoryService::log(const QString &action, const QString &title, const std::optional<QString> &noteId,
                         const QString &folderPath, const QString &snippet, const std::optional<QString> &body)
{
    Database &db = db_.connection();
    // A snapshot is keyed by (note id, ts) and must sit under its own event's ts: when the
    // note already has a snapshot at a ts (a "create" and an "edit" within one millisecond),
    // that ts is taken for this event too, or the new text would be dropped.
    const bool withSnapshot = body.has_value() && noteId.has_value();
    QString sql = QStringLiteral("INSERT INTO events (") + kEventColumns +
                  QStringLiteral(") SELECT ?1, ?2, ?3, ?4, ?5, ?6 "
                                 "WHERE NOT EXISTS (SELECT 1 FROM events "
                                 "WHERE ts = ?1 AND action = ?2 AND note_id IS ?3)");
    if (withSnapshot)
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM snapshots WHERE note_id = ?3 AND ts = ?1)");

    // Text columns are NOT NULL: a null QString binds NULL, so pass "" for it.
    auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };

    Transaction tx(db);
    Statement insert(db, sql);
    int64_t ts = clock_();
    insert.bindAll(ts, action, noteId, text(title), text(folderPath), text(snippet));
    for (;;) {
        insert.exec();
        if (db.changes() > 0)
            break;
        insert.reset();
        insert.bind(1, ++ts);
    }
    if (withSnapshot)
        db.exec(QStringLiteral("INSERT OR IGNORE INTO snapshots (note_id, ts, body) VALUES (?, ?, ?)"), *noteId, ts,
                text(*body));
    tx.commit();
    db_.markDirty();
}

std::vector<HistoryEvent> HistoryService::page(std::optional<int64_t> before)
{
    Database &db = db_.connection();
    const QString bound = before ? QStringLiteral(" WHERE ts < ?1") : QString();

    // The ts of the 50th newest event: the page ends there, and takes every event sharing
    // it, since the next page starts strictly below it.
    Statement cut(db, QStringLiteral("SELECT ts FROM events") + bound +
                          QStringLiteral(" ORDER BY ts DESC LIMIT 1 OFFSET %1").arg(kPageSize - 1));
    if (before)
        cut.bind(1, *before);
    std::optional<int64_t> oldest;
    if (cut.step())
        oldest = cut.int64(0);

    QString where;
    if (before && oldest)
        where = QStringLiteral(" WHERE ts < ?1 AND ts >= ?2");
    else if (before)
        where = bound;
    else if (oldest)
        where = QStringLiteral(" WHERE ts >= ?2");
    Statement st(db, QStringLiteral("SELECT ") + kEventColumns + QStringLiteral(" FROM events") + where +
                         QStringLiteral(" ORDER BY ts DESC, rowid DESC"));
    if (before)
        st.bind(1, *before);
    if (oldest)
        st.bind(2, *oldest);
    std::vector<HistoryEvent> out;
    while (st.step())
        out.push_back(readEvent(st));
    return out;
}

std::set<int64_t> HistoryService::daysWithEvents()
{
    Database &db = db_.connection();
    Statement st(db, QStringLiteral("SELECT ts FROM events ORDER BY ts"));
    std::set<int64_t> days;
    // Events come in time order, so the local day is computed once per day, not per event.
    int64_t dayStart = 0;
    int64_t dayEnd = 0;
    bool haveDay = false;
    while (st.step()) {
        const int64_t ts = st.int64(0);
        if (haveDay && ts >= dayStart && ts < dayEnd)
            continue;
        const QDate date = QDateTime::fromMSecsSinceEpoch(ts, Qt::LocalTime).date();
        dayStart = date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        dayEnd = date.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        haveDay = true;
        days.insert(dayStart);
    }
    return days;
}

void HistoryService::mergeAttached(Database &db)
{
    // A union in which local rows win. Events with a note id rely on the key; folder
    // events (NULL note id) are matched by hand, one per (ts, action) even when the remote
    // copy itself repeats one. Columns are named so a copy with another column order cannot
    // shift values into the wrong columns.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO main.events (") + kEventColumns + QStringLiteral(") SELECT ") +
            kEventColumns + QStringLiteral(" FROM remote.events WHERE note_id IS NOT NULL"));
    db.exec(QStringLiteral("INSERT OR IGNORE INTO main.events (") + kEventColumns +
            QStringLiteral(") SELECT r.ts, r.action, NULL, r.title, r.folder_path, r.snippet "
                           "FROM remote.events r WHERE r.note_id IS NULL AND NOT EXISTS ("
                           "SELECT 1 FROM main.events e WHERE e.ts = r.ts AND e.action = r.action "
                           "AND e.note_id IS NULL) GROUP BY r.ts, r.action"));
    db.exec(QStringLiteral("INSERT OR IGNORE INTO main.snapshots (note_id, ts, body) "
                           "SELECT note_id, ts, body FROM remote.snapshots"));
}

QCoro::Task<void> HistoryService::pushIfDirty(std::vector<CloudStorage *> clouds)
{
    if (db_.uploadPending())
        co_await syncWithCloud(std::move(clouds));
}

QCoro::Task<void> HistoryService::pushIfDirty(std::vector<CloudStorage *> clouds, SideDatabase::FileSteps steps)
{
    if (db_.uploadPending())
        co_await db_.syncWithCloud(std::move(clouds), std::move(steps));
}

void HistoryService::mergeDownloaded(const QByteArray &remote) { db_.mergeDownloaded(remote, &HistoryService::mergeAttached); }

QByteArray HistoryService::uploadBytes() { return db_.checkpointedBytes(); }

QCoro::Task<void> HistoryService::syncWithCloud(std::vector<CloudStorage *> clouds)
{
    co_await db_.syncWithCloud(std::move(clouds), &HistoryService::mergeAttached);
}

} // namespace quillon
