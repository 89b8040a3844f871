#include "data/trigram_index.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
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
// Pages of trigram lists merged per transaction once the build has written every entry.
constexpr int kMergePages = 256;
// More trigrams narrow the candidates little once a handful are required.
constexpr qsizetype kMaxTrigrams = 16;
// A search asks the index for at most this many of the query's trigrams, the rarest: each
// one costs a read of its whole list of entries, and past a few rare ones the candidates
// hardly shrink (the trigrams of one word go together).
constexpr qsizetype kMaxQueriedTrigrams = 4;
// The build records how many entries hold a trigram only for trigrams in at least this many
// entries (and at least 1/kCountedShare of them): the rest are rare, and leaving them out
// keeps the table a small fraction of the index.
constexpr int64_t kCountedFrom = 16;
constexpr int64_t kCountedShare = 512;
// Testing one entry (reading its texts from search.db and matching the pattern) costs about
// as much as reading this many entries of a trigram's list from the index. A search whose
// rarest trigram most entries hold is answered sooner by testing the newest entries.
constexpr int64_t kTestCostInListEntries = 200;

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
    // How many entries held each common trigram when the index was built: a search asks the
    // index only for its rarest trigrams. Not kept up to date by writers (the figures only
    // steer the choice, never the answer).
    db.exec(QStringLiteral("CREATE TABLE tri.gram_docs (gram TEXT PRIMARY KEY, docs INTEGER NOT NULL) WITHOUT ROWID"));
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

namespace {

// The distinct trigrams of every run of three or more characters between wildcards, in the
// order they first appear. Every run must appear whole in a matching text, so every one of
// these trigrams must too. Characters are code points, as SQLite's LIKE and the trigram
// tokenizer count them. None for a query holding a NUL, which FTS5 cannot take.
QStringList trigramsOf(const QString &loweredQuery)
{
    if (loweredQuery.contains(QChar(0)))
        return {};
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
    return grams;
}

// At most n of grams, spread over the whole list: any subset keeps every match.
QStringList spread(const QStringList &grams, qsizetype n)
{
    if (grams.size() <= n)
        return grams;
    if (n == 1)
        return {grams.first()};
    QStringList out;
    for (qsizetype i = 0; i < n; ++i)
        out << grams[i * (grams.size() - 1) / (n - 1)];
    return out;
}

// The FTS5 query requiring every one of grams (each a quoted string: operators stay literal).
QString allOf(const QStringList &grams)
{
    QStringList terms;
    for (QString g : grams)
        terms << QLatin1Char('"') + g.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return terms.join(QStringLiteral(" AND "));
}

// One entry of the answer being gathered: where it sorts and its id as SQLite stores it, so
// ties sort by the bytes as ORDER BY note_id does.
struct Found {
    int64_t updatedAt;
    QByteArray noteId;
};

// The answer of a search through the index, gathered in the answer's order: entries are
// walked newest first (ties by note id) through docs_order, each tested against the LIKE
// pattern on its texts in search.db; or candidates the trigrams named are tested in any order
// and sorted. Each entry is tested at most once.
class Gatherer {
public:
    Gatherer(Database &db, const QString &pattern, int limit)
        : walk_(db, QStringLiteral("SELECT id, src_rowid, note_id FROM tri.docs INDEXED BY docs_order "
                                   "ORDER BY updated_at DESC, note_id")),
          test_(db, QStringLiteral("SELECT 1 FROM main.note_index WHERE rowid = ?1 "
                                   "AND (title_lc LIKE ?2 OR body_lc LIKE ?2)")),
          doc_(db, QStringLiteral("SELECT updated_at, note_id, src_rowid FROM tri.docs WHERE id = ?")),
          limit_(limit)
    {
        test_.bind(2, pattern);
    }

    bool full() const { return ids_.size() >= limit_; }
    QStringList ids() const { return ids_; }

    // Walks the entries not walked yet, testing each, until the answer is full, the entries
    // end (answers true) or budget tests were made (answers false).
    bool walkAll(int64_t budget)
    {
        while (!full()) {
            if (budget-- <= 0)
                return false;
            if (!walk_.step())
                return true;
            const int64_t id = walk_.int64(0);
            walked_.push_back(id);
            if (matches(walk_.int64(1)))
                ids_ << walk_.text(2);
        }
        return true;
    }

    // The entries walked so far, sorted: candidates among them were tested already.
    std::vector<int64_t> walkedSorted() const
    {
        std::vector<int64_t> w = walked_;
        std::sort(w.begin(), w.end());
        return w;
    }

    // Goes on walking from where walkAll stopped, testing only the sorted candidates.
    void walkCandidates(const std::vector<int64_t> &candidates)
    {
        while (!full() && walk_.step()) {
            if (std::binary_search(candidates.begin(), candidates.end(), walk_.int64(0)) && matches(walk_.int64(1)))
                ids_ << walk_.text(2);
        }
    }

    // Tests every candidate (none of them walked yet) and adds the matches in the answer's
    // order: they all come after the entries walked so far.
    void testCandidates(const std::vector<int64_t> &candidates)
    {
        std::vector<Found> found;
        for (int64_t id : candidates) {
            doc_.reset();
            doc_.bind(1, id);
            if (!doc_.step())
                continue;
            if (matches(doc_.int64(2)))
                found.push_back({doc_.int64(0), doc_.blob(1)}); // the text's UTF-8 bytes
        }
        std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
            return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.noteId < b.noteId;
        });
        for (const Found &f : found) {
            if (full())
                break;
            ids_ << QString::fromUtf8(f.noteId);
        }
    }

private:
    bool matches(int64_t srcRowid)
    {
        test_.reset();
        test_.bind(1, srcRowid);
        return test_.step();
    }

    Statement walk_;
    Statement test_;
    Statement doc_;
    qsizetype limit_;
    QStringList ids_;
    std::vector<int64_t> walked_;
};

} // namespace

QString TrigramIndex::matchExpression(const QString &loweredQuery)
{
    const QStringList grams = trigramsOf(loweredQuery);
    if (grams.isEmpty())
        return {};
    return allOf(spread(grams, kMaxTrigrams));
}

std::optional<QStringList> TrigramIndex::search(Database &db, const QString &pattern, const QString &loweredQuery,
                                                 int limit)
{
    if (!attached(db))
        return std::nullopt;
    ReadTransaction read(db);
    if (!current(db))
        return std::nullopt;
    const QStringList grams = trigramsOf(loweredQuery);

    if (grams.isEmpty()) {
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
        QStringList ids;
        while (st.step())
            ids << st.text(0);
        return ids;
    }

    // How many entries hold each trigram (as of the build; a trigram without a figure is in
    // fewer than the counted ones), rarest first; ties keep the query's order.
    int64_t entries = 0;
    {
        Statement st(db, QStringLiteral("SELECT value FROM tri.meta WHERE key = 'entries'"));
        if (st.step())
            entries = st.int64(0);
    }
    struct Gram {
        QString text;
        int64_t docs;
    };
    std::vector<Gram> ranked;
    {
        Statement st(db, QStringLiteral("SELECT docs FROM tri.gram_docs WHERE gram = ?"));
        for (const QString &g : grams) {
            st.reset();
            st.bind(1, g);
            ranked.push_back({g, st.step() ? st.int64(0) : 0});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Gram &a, const Gram &b) { return a.docs < b.docs; });

    // The rare trigrams (spread over the query when there are many), then common ones not
    // much commoner than the rarest.
    QStringList rare;
    for (const Gram &g : ranked)
        if (g.docs == 0)
            rare << g.text;
    QStringList asked = spread(rare, kMaxQueriedTrigrams);
    int64_t listEntries = 0;
    const int64_t rarest = ranked.front().docs;
    for (const Gram &g : ranked) {
        if (asked.size() >= kMaxQueriedTrigrams)
            break;
        if (g.docs == 0 || (!asked.isEmpty() && g.docs > 4 * rarest))
            continue;
        asked << g.text;
        listEntries += g.docs;
    }

    Gatherer gather(db, pattern, limit);
    // When most entries hold even the rarest trigram, the newest entries are likely to match:
    // testing them until the answer is full costs less than reading the trigrams' lists.
    // Within a budget of twice the expected tests; past it the index narrows the rest.
    if (rarest > 0 && entries > 0) {
        const int64_t expectedTests = (int64_t(limit) * entries + rarest - 1) / rarest;
        if ((expectedTests - limit) * kTestCostInListEntries < listEntries) {
            if (gather.walkAll(2 * expectedTests))
                return gather.ids();
        }
    }

    std::vector<int64_t> candidates;
    {
        Statement st(db, QStringLiteral("SELECT rowid FROM tri.grams WHERE grams MATCH ?"));
        st.bind(1, allOf(asked));
        while (st.step())
            candidates.push_back(st.int64(0));
    }
    std::sort(candidates.begin(), candidates.end());
    const std::vector<int64_t> walked = gather.walkedSorted();
    if (!walked.empty()) {
        std::vector<int64_t> rest;
        std::set_difference(candidates.begin(), candidates.end(), walked.begin(), walked.end(),
                            std::back_inserter(rest));
        candidates.swap(rest);
    }
    if (candidates.size() <= kSortCandidatesUpTo)
        gather.testCandidates(candidates);
    else
        gather.walkCandidates(candidates); // in the answer's order, stopping at the limit
    return gather.ids();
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
        db.exec(QStringLiteral("DROP TABLE IF EXISTS tri.gram_docs"));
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
        setMeta(db, QStringLiteral("entries"), 0);
        tx.commit();
    }

    // 2. Every entry, in batches by rowid, each batch one short transaction that reads
    //    search.db and writes the index: no lock and no read snapshot is held between them,
    //    so saves, merges and the upload's checkpoint go on meanwhile. What changes behind
    //    the walk is caught up in step 5.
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

    // 3. The batches left the trigram lists in many segments, each of which a search looks a
    //    trigram up in: merged into one, a search reads about a third of the pages. The merge
    //    goes a few hundred pages per transaction: a writer of search.db takes the index's
    //    write lock too, and must not wait for the whole merge.
    for (bool merging = true; merging;) {
        if (cancel && cancel->load())
            return;
        db.exec(QStringLiteral("BEGIN"));
        try {
            // A merge that found nothing to do changes fewer than two rows.
            const int64_t before = sqlite3_total_changes64(db.handle());
            db.exec(QStringLiteral("INSERT INTO tri.grams (grams, rank) VALUES ('merge', ?)"), -kMergePages);
            merging = sqlite3_total_changes64(db.handle()) - before >= 2;
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            db.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

    // 4. How many entries hold each common trigram, and how many entries there are, for
    //    searches to choose which trigrams to ask for: read with no write lock held, then
    //    written in one short transaction.
    if (cancel && cancel->load())
        return;
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.gram_vocab USING fts5vocab(tri, grams, row)"));
    int64_t entries = 0;
    std::vector<std::pair<QString, int64_t>> counted;
    {
        ReadTransaction read(db);
        Statement count(db, QStringLiteral("SELECT count(*) FROM tri.docs"));
        count.step();
        entries = count.int64(0);
        Statement st(db, QStringLiteral("SELECT term, doc FROM temp.gram_vocab WHERE doc >= ?"));
        st.bind(1, std::max(kCountedFrom, entries / kCountedShare));
        while (st.step())
            counted.emplace_back(st.text(0), st.int64(1));
    }
    db.exec(QStringLiteral("BEGIN"));
    try {
        Statement ins(db, QStringLiteral("INSERT INTO tri.gram_docs (gram, docs) VALUES (?, ?)"));
        for (const auto &[gram, docs] : counted) {
            ins.reset();
            ins.bindAll(gram, docs);
            ins.exec();
        }
        setMeta(db, QStringLiteral("entries"), qlonglong(entries));
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }

    // 5. Catch up under search.db's write lock: entries written, replaced (new rowid), merged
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
