#include "data/trigram_index.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "util/sqlite.h"

namespace quillon {

namespace {

// Up to this many candidates, each is tested and the matches sorted; above it the entries
// are walked newest first and the walk stops at the limit, which for a word found in most
// notes tests little more than the limit.
constexpr size_t kSortCandidatesUpTo = 3000;
// Entries written per transaction while building: short enough that a save waiting for the
// write lock does not notice.
constexpr int kBuildBatch = 256;
// More trigrams narrow the candidates little once a handful are required.
constexpr qsizetype kMaxTrigrams = 16;

// The text indexed for an entry: both columns a search tests, in one column. The line break
// only adds trigrams, never removes one either text has, so candidates stay a superset.
const char *const kIndexedText = "n.title_lc || char(10) || n.body_lc";

struct FileId {
    int64_t dev = -1;
    int64_t ino = -1;
};

FileId fileId(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {int64_t(st.st_dev), int64_t(st.st_ino)};
}

// The statements of a read that must see one state of both files: a plain BEGIN (shared
// locks only), rolled back when it ends, also on an exception.
class ReadTransaction {
public:
    explicit ReadTransaction(Database &db) : db_(db), own_(sqlite3_get_autocommit(db.handle()) != 0)
    {
        if (own_)
            db_.exec(QStringLiteral("BEGIN"));
    }
    ~ReadTransaction()
    {
        if (own_) {
            try {
                db_.exec(QStringLiteral("COMMIT"));
            } catch (...) {
            }
        }
    }

private:
    Database &db_;
    bool own_;
};

// Attaches path as "tri" and reads its schema, so a file that is not a database fails here;
// it is then detached again. Answers whether it is attached.
bool attachFile(Database &db, const QString &path)
{
    try {
        db.exec(QStringLiteral("ATTACH DATABASE ? AS tri"), path);
        Statement probe(db, QStringLiteral("SELECT count(*) FROM tri.sqlite_schema"));
        probe.step();
        return true;
    } catch (const SqliteError &) {
        try {
            db.exec(QStringLiteral("DETACH DATABASE tri"));
        } catch (...) {
        }
        return false;
    }
}

void createSchema(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE tri.meta (key TEXT PRIMARY KEY, value)"));
    db.exec(QStringLiteral("CREATE TABLE tri.docs (id INTEGER PRIMARY KEY AUTOINCREMENT, note_id TEXT NOT NULL UNIQUE, "
                           "updated_at INTEGER NOT NULL, src_rowid INTEGER NOT NULL)"));
    // The answer's order, with where each entry is in search.db: a walk in that order reads
    // only this index.
    db.exec(QStringLiteral("CREATE INDEX tri.docs_order ON docs (updated_at DESC, note_id, src_rowid)"));
    // No content (the texts are in search.db) and no positions: the smallest index that
    // still tells which entries hold every trigram of the query.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE tri.grams USING fts5(text, content='', detail='none', "
                           "tokenize='trigram case_sensitive 0')"));
}

void setMeta(Database &db, const QString &key, const QVariant &value)
{
    Statement st(db, QStringLiteral("INSERT INTO tri.meta (key, value) VALUES (?1, ?2) "
                                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    st.bind(1, key);
    if (value.typeId() == QMetaType::QString)
        st.bind(2, value.toString());
    else
        st.bind(2, int64_t(value.toLongLong()));
    st.exec();
}

// Raw statements for the build's hot loop: the text goes from search.db to the index as the
// very bytes stored, with no conversion in between.
class RawStatement {
public:
    RawStatement(Database &db, const char *sql) : db_(db)
    {
        const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &st_, nullptr);
        if (rc != SQLITE_OK)
            db.fail(rc, QStringLiteral("prepare"));
    }
    ~RawStatement() { sqlite3_finalize(st_); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;
    sqlite3_stmt *get() const { return st_; }
    bool step()
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            db_.fail(rc, QStringLiteral("step"));
        return false;
    }
    void run()
    {
        step();
        sqlite3_reset(st_);
    }

private:
    Database &db_;
    sqlite3_stmt *st_ = nullptr;
};

} // namespace

QString TrigramIndex::pathFor(const QString &searchDbPath)
{
    QString base = searchDbPath;
    if (base.endsWith(QStringLiteral(".db")))
        base.chop(3);
    return base + QStringLiteral("_trigram.db");
}

bool TrigramIndex::attached(Database &db)
{
    Statement st(db, QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = 'tri'"));
    return st.step();
}

bool TrigramIndex::attach(Database &db)
{
    if (attached(db))
        return true;
    const QString path = pathFor(db.path());
    // A file that is not a database leaves searches scanning until a rebuild replaces it.
    return QFile::exists(path) && attachFile(db, path);
}

bool TrigramIndex::current(Database &db, bool merging)
{
    if (!attached(db))
        return false;
    try {
        // The index first, then search.db: a writer commits search.db first, so a reader
        // between the two commits sees a rowid the index does not know yet and scans.
        QHash<QString, QVariant> meta;
        {
            Statement st(db, QStringLiteral("SELECT key, value FROM tri.meta"));
            while (st.step())
                meta.insert(st.text(0), st.isNull(1) ? QVariant() : QVariant(st.text(1)));
        }
        const QString state = meta.value(QStringLiteral("state")).toString();
        if (meta.value(QStringLiteral("format")).toLongLong() != kFormat ||
            !(state == QStringLiteral("ready") || (merging && state == QStringLiteral("merging"))))
            return false;
        const FileId id = fileId(db.path());
        if (meta.value(QStringLiteral("source_dev")).toLongLong() != id.dev ||
            meta.value(QStringLiteral("source_ino")).toLongLong() != id.ino)
            return false;
        Statement st(db, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM main.note_index"));
        st.step();
        return meta.value(QStringLiteral("source_rowid")).toLongLong() == st.int64(0);
    } catch (const SqliteError &) {
        // No tables yet (a build that never finished its first step), or an unreadable file.
        return false;
    }
}

void TrigramIndex::dropEntry(Database &db, const QString &noteId)
{
    // An FTS5 table without content forgets an entry only when told its old text; search.db
    // still holds it, unchanged since it was indexed.
    db.exec(QStringLiteral("INSERT INTO tri.grams (grams, rowid, text) "
                           "SELECT 'delete', d.id, %1 FROM tri.docs d JOIN main.note_index n ON n.note_id = d.note_id "
                           "WHERE d.note_id = ?1")
                .arg(QLatin1String(kIndexedText)),
            noteId);
    db.exec(QStringLiteral("DELETE FROM tri.docs WHERE note_id = ?"), noteId);
}

void TrigramIndex::addEntry(Database &db, const QString &noteId)
{
    db.exec(QStringLiteral("INSERT INTO tri.docs (note_id, updated_at, src_rowid) "
                           "SELECT note_id, updated_at, rowid FROM main.note_index WHERE note_id = ?"),
            noteId);
    db.exec(QStringLiteral("INSERT INTO tri.grams (rowid, text) "
                           "SELECT d.id, %1 FROM tri.docs d JOIN main.note_index n ON n.note_id = d.note_id "
                           "WHERE d.note_id = ?1")
                .arg(QLatin1String(kIndexedText)),
            noteId);
}

void TrigramIndex::stamp(Database &db)
{
    db.exec(QStringLiteral("UPDATE tri.meta SET value = (SELECT coalesce(max(rowid), 0) FROM main.note_index) "
                           "WHERE key = 'source_rowid'"));
    db.exec(QStringLiteral("UPDATE tri.meta SET value = 'ready' WHERE key = 'state'"));
}

void TrigramIndex::beginMerge(Database &db)
{
    // Flushed to disk before the merge starts, so not even a power cut can leave the index
    // claiming to be ready after a merge it missed.
    db.exec(QStringLiteral("PRAGMA tri.synchronous = FULL"));
    try {
        db.exec(QStringLiteral("UPDATE tri.meta SET value = 'merging' WHERE key = 'state'"));
    } catch (...) {
        db.exec(QStringLiteral("PRAGMA tri.synchronous = NORMAL"));
        throw;
    }
    db.exec(QStringLiteral("PRAGMA tri.synchronous = NORMAL"));
}

QString TrigramIndex::matchExpression(const QString &loweredQuery)
{
    if (loweredQuery.contains(QChar(0)))
        return {};
    // Every run between wildcards must appear whole in a matching text, so every trigram of
    // every run of three or more characters must too. Characters are code points, as
    // SQLite's LIKE and the trigram tokenizer count them.
    QStringList grams;
    QSet<QString> seen;
    QString run;
    auto takeRun = [&] {
        const QList<uint> cps = run.toUcs4();
        for (qsizetype i = 0; i + 3 <= cps.size(); ++i) {
            const QString g = QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData() + i), 3);
            if (!seen.contains(g)) {
                seen.insert(g);
                grams << g;
            }
        }
        run.clear();
    };
    for (QChar c : loweredQuery) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_'))
            takeRun();
        else
            run += c;
    }
    takeRun();
    if (grams.isEmpty())
        return {};
    if (grams.size() > kMaxTrigrams) {
        // Spread over the whole query: any subset keeps every match.
        QStringList spread;
        for (qsizetype i = 0; i < kMaxTrigrams; ++i)
            spread << grams[i * (grams.size() - 1) / (kMaxTrigrams - 1)];
        grams = spread;
    }
    QStringList terms;
    for (QString g : grams)
        terms << QLatin1Char('"') + g.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return terms.join(QStringLiteral(" AND "));
}

std::optional<QStringList> TrigramIndex::search(Database &db, const QString &pattern, const QString &loweredQuery,
                                                 int limit)
{
    if (!attached(db))
        return std::nullopt;
    ReadTransaction read(db);
    if (!current(db))
        return std::nullopt;
    const QString expr = matchExpression(loweredQuery);

    QStringList ids;
    if (expr.isEmpty()) {
        // No trigram to narrow by (a query shorter than three characters, or wildcards
        // between short runs): every entry may match, so the entries are tested in the
        // answer's order and the walk stops at the limit. A query most notes hold ends
        // after little more than the limit; one few hold tests every entry, as a scan would.
        // docs keeps each entry's updated_at and rowid in search.db as they are now, since
        // the index is current.
        Statement st(db, QStringLiteral("SELECT n.note_id FROM tri.docs d INDEXED BY docs_order "
                                        "CROSS JOIN main.note_index n ON n.rowid = d.src_rowid "
                                        "WHERE n.title_lc LIKE ?1 OR n.body_lc LIKE ?1 "
                                        "ORDER BY d.updated_at DESC, d.note_id LIMIT ?2"));
        st.bindAll(pattern, limit);
        while (st.step())
            ids << st.text(0);
        return ids;
    }

    std::vector<int64_t> candidates;
    {
        Statement st(db, QStringLiteral("SELECT rowid FROM tri.grams WHERE grams MATCH ?"));
        st.bind(1, expr);
        while (st.step())
            candidates.push_back(st.int64(0));
    }
    if (candidates.size() <= kSortCandidatesUpTo) {
        // The entries are tested as the index lists them, then sorted as the scan sorts.
        Statement st(db, QStringLiteral("SELECT n.note_id FROM tri.grams g CROSS JOIN tri.docs d ON d.id = g.rowid "
                                        "CROSS JOIN main.note_index n ON n.rowid = d.src_rowid "
                                        "WHERE g.grams MATCH ?1 AND (n.title_lc LIKE ?2 OR n.body_lc LIKE ?2) "
                                        "ORDER BY n.updated_at DESC, n.note_id LIMIT ?3"));
        st.bindAll(expr, pattern, limit);
        while (st.step())
            ids << st.text(0);
        return ids;
    }
    // Many candidates: walk the entries in the answer's order and test only candidates.
    std::sort(candidates.begin(), candidates.end());
    Statement walk(db, QStringLiteral("SELECT id, src_rowid FROM tri.docs INDEXED BY docs_order "
                                      "ORDER BY updated_at DESC, note_id"));
    Statement test(db, QStringLiteral("SELECT note_id FROM main.note_index WHERE rowid = ?1 "
                                      "AND (title_lc LIKE ?2 OR body_lc LIKE ?2)"));
    while (ids.size() < limit && walk.step()) {
        if (!std::binary_search(candidates.begin(), candidates.end(), walk.int64(0)))
            continue;
        test.reset();
        test.bindAll(walk.int64(1), pattern);
        if (test.step())
            ids << test.text(0);
    }
    return ids;
}

void TrigramIndex::rebuild(const QString &searchDbPath, const std::atomic<bool> *cancel)
{
    Database db(searchDbPath);
    const QString path = pathFor(searchDbPath);
    if (!attachFile(db, path)) {
        // Not a database: it is derived, so it goes.
        for (const char *side : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(side));
        db.exec(QStringLiteral("ATTACH DATABASE ? AS tri"), path);
    }
    {
        Statement mode(db, QStringLiteral("PRAGMA tri.journal_mode = WAL"));
        mode.exec();
    }
    db.exec(QStringLiteral("PRAGMA tri.synchronous = NORMAL"));

    // 1. Start empty, marked as building: from here on every reader scans and every writer
    //    leaves the index alone.
    {
        Transaction tx(db);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS tri.grams"));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS tri.docs"));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS tri.meta"));
        tx.commit();
    }
    // The dropped tables' pages stay in the file as free pages: without this the file of a
    // rebuilt index would keep the old index's size on top of the new one's. The file holds
    // no table now, so this is quick.
    try {
        db.exec(QStringLiteral("VACUUM tri"));
    } catch (const SqliteError &) {
        // Busy: the free pages are used again by the build, the file only stays larger.
    }
    {
        Transaction tx(db);
        createSchema(db);
        setMeta(db, QStringLiteral("format"), kFormat);
        setMeta(db, QStringLiteral("state"), QStringLiteral("building"));
        setMeta(db, QStringLiteral("source_dev"), -1);
        setMeta(db, QStringLiteral("source_ino"), -1);
        setMeta(db, QStringLiteral("source_rowid"), -1);
        tx.commit();
    }

    // 2. Every entry, in batches by rowid, each batch one short transaction that reads
    //    search.db and writes the index: no lock and no read snapshot is held between them,
    //    so saves, merges and the upload's checkpoint go on meanwhile. What changes behind
    //    the walk is caught up in step 3.
    {
        RawStatement rows(db, "SELECT n.rowid, n.note_id, n.updated_at, n.title_lc || char(10) || n.body_lc "
                              "FROM main.note_index n WHERE n.rowid > ? AND n.note_id IS NOT NULL "
                              "ORDER BY n.rowid LIMIT ?");
        RawStatement doc(db, "INSERT INTO tri.docs (note_id, updated_at, src_rowid) VALUES (?, ?, ?) "
                             "ON CONFLICT(note_id) DO NOTHING");
        RawStatement gram(db, "INSERT INTO tri.grams (rowid, text) VALUES (?, ?)");
        int64_t after = std::numeric_limits<int64_t>::min();
        for (bool more = true; more;) {
            if (cancel && cancel->load())
                return; // still marked as building: the next launch starts again
            db.exec(QStringLiteral("BEGIN"));
            try {
                sqlite3_bind_int64(rows.get(), 1, after);
                sqlite3_bind_int(rows.get(), 2, kBuildBatch);
                int n = 0;
                while (rows.step()) {
                    ++n;
                    sqlite3_stmt *r = rows.get();
                    after = sqlite3_column_int64(r, 0);
                    sqlite3_bind_text(doc.get(), 1, reinterpret_cast<const char *>(sqlite3_column_text(r, 1)),
                                      sqlite3_column_bytes(r, 1), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(doc.get(), 2, sqlite3_column_int64(r, 2));
                    sqlite3_bind_int64(doc.get(), 3, after);
                    doc.run();
                    // A note replaced during the walk comes again under a new rowid; its
                    // first entry stays and step 3 brings it up to date.
                    if (sqlite3_changes(db.handle()) != 1)
                        continue;
                    sqlite3_bind_int64(gram.get(), 1, sqlite3_last_insert_rowid(db.handle()));
                    sqlite3_bind_text(gram.get(), 2, reinterpret_cast<const char *>(sqlite3_column_text(r, 3)),
                                      sqlite3_column_bytes(r, 3), SQLITE_STATIC);
                    gram.run();
                }
                sqlite3_reset(rows.get());
                more = n == kBuildBatch;
                db.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                sqlite3_reset(rows.get());
                db.exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    }

    // 3. Catch up under search.db's write lock: entries written, replaced (new rowid), merged
    //    (newer updated_at) or removed since the snapshot. A replaced entry's old trigrams
    //    cannot be told apart any more; they stay under an id no entry uses.
    Transaction tx(db);
    struct Indexed {
        int64_t updatedAt;
        int64_t rowid;
    };
    QHash<QString, Indexed> indexed;
    {
        Statement st(db, QStringLiteral("SELECT note_id, updated_at, src_rowid FROM tri.docs"));
        while (st.step())
            indexed.insert(st.text(0), {st.int64(1), st.int64(2)});
    }
    QStringList changed;
    {
        Statement st(db, QStringLiteral("SELECT note_id, updated_at, rowid FROM main.note_index "
                                        "WHERE note_id IS NOT NULL"));
        while (st.step()) {
            const QString id = st.text(0);
            const auto it = indexed.constFind(id);
            if (it == indexed.cend() || it->updatedAt != st.int64(1) || it->rowid != st.int64(2))
                changed << id;
            if (it != indexed.cend())
                indexed.erase(it);
        }
    }
    for (auto it = indexed.cbegin(); it != indexed.cend(); ++it)
        db.exec(QStringLiteral("DELETE FROM tri.docs WHERE note_id = ?"), it.key());
    for (const QString &id : std::as_const(changed)) {
        db.exec(QStringLiteral("DELETE FROM tri.docs WHERE note_id = ?"), id);
        addEntry(db, id);
    }
    const FileId id = fileId(searchDbPath);
    setMeta(db, QStringLiteral("source_dev"), qlonglong(id.dev));
    setMeta(db, QStringLiteral("source_ino"), qlonglong(id.ino));
    stamp(db);
    tx.commit();
}

} // namespace quillon
