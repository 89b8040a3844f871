// The search index: Unicode lower-casing, LIKE wildcards, ordering and the 200 cap,
// reconcile against the notes table, and the newer-wins cloud merge. Then the derived trigram
// index beside search.db: a search through it answers exactly what the scan of every entry
// answers (random texts and queries in several scripts, wildcards, ties, the cap), it follows
// upserts, removals and cloud merges, and it is not trusted — searches scan — whenever it may
// not reflect search.db: missing, written by someone else, a merge cut short, or search.db
// replaced.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/trigram_index.h"
#include "fakes/memory_cloud.h"
#include "support/temp_home.h"
#include "util/files.h"
#include "util/sqlite.h"

using namespace quillon;
using test::MemoryCloudStorage;

namespace {

QString idFor(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

Note makeNote(int n, const QString &title, int64_t updatedAt)
{
    Note note;
    note.id = idFor(n);
    note.title = title;
    note.firstLine = title;
    note.filePath = QStringLiteral("/lib/n%1.md").arg(n);
    note.createdAt = 1;
    note.updatedAt = updatedAt;
    note.openedAt = updatedAt;
    return note;
}

class SearchTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    SearchIndexService index{db};

    int rows()
    {
        Database c(index.dbPath());
        Statement st(c, QStringLiteral("SELECT count(*) FROM note_index"));
        st.step();
        return int(st.int64(0));
    }
};

} // namespace

TEST_F(SearchTest, OpensItsOwnVersionedDatabaseInTheHistoryDirectory)
{
    EXPECT_EQ(index.dbPath(), dir.path() + QStringLiteral("/lib/.history/search.db"));
    EXPECT_TRUE(index.search(QStringLiteral("x")).isEmpty());
    Database c(index.dbPath());
    EXPECT_EQ(c.userVersion(), 1);
    Statement cols(c, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('note_index')"));
    ASSERT_TRUE(cols.step());
    EXPECT_EQ(cols.text(0), QStringLiteral("note_id,title,title_lc,body_lc,updated_at"));
    EXPECT_FALSE(index.uploadPending());
}

TEST_F(SearchTest, MatchesIgnoreCaseInEveryScript)
{
    index.upsert(makeNote(1, QStringLiteral("Заметка"), 10), QStringLiteral("# Заметка\n\nПривет, мир!"));
    index.upsert(makeNote(2, QStringLiteral("Greek"), 20), QStringLiteral("ΟΔΥΣΣΕΥΣ and Straße"));
    index.upsert(makeNote(3, QStringLiteral("Plain"), 30), QStringLiteral("Hello World"));
    EXPECT_TRUE(index.uploadPending());

    struct Case {
        const char *query;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        {"привет", {idFor(1)}},
        {"ПРИВЕТ", {idFor(1)}},
        {"Привет", {idFor(1)}},
        {"пРиВеТ, МИР", {idFor(1)}},
        {"ЗАМЕТКА", {idFor(1)}},           // title and body
        {"одуссеус", {}},                  // different letters: no match
        {"οδυσσευσ", {idFor(2)}},          // Greek capitals lower-cased
        {"ΟΔΥΣΣΕΥΣ", {idFor(2)}},
        {"STRASSE", {}},                   // lower-casing, not case folding
        {"STRAßE", {idFor(2)}},
        {"hello world", {idFor(3)}},
        {"e", {idFor(3), idFor(2)}},       // newest first
        {"", {idFor(3), idFor(2), idFor(1)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(index.search(QString::fromUtf8(c.query)), c.ids) << c.query;
}

TEST_F(SearchTest, PercentAndUnderscoreInTheQueryAreWildcards)
{
    index.upsert(makeNote(1, QStringLiteral("Prices"), 10), QStringLiteral("costs 500 rubles"));
    index.upsert(makeNote(2, QStringLiteral("Sale"), 20), QStringLiteral("50% off"));
    index.upsert(makeNote(3, QStringLiteral("Code"), 30), QStringLiteral("call my_func()"));
    struct Case {
        const char *query;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        {"50%", {idFor(2), idFor(1)}},      // "%" matches the "0" of 500 too
        {"5_0", {idFor(1)}},                // "_" is any one character
        {"my_func", {idFor(3)}},
        {"my%()", {idFor(3)}},
        {"%", {idFor(3), idFor(2), idFor(1)}},
        {"'; DROP TABLE note_index; --", {}}, // bound, never spliced
    };
    for (const Case &c : cases)
        EXPECT_EQ(index.search(QString::fromUtf8(c.query)), c.ids) << c.query;
    EXPECT_EQ(rows(), 3);
}

TEST_F(SearchTest, AnswersAtMost200NewestFirst)
{
    for (int i = 0; i < 250; ++i)
        index.upsert(makeNote(i, QStringLiteral("n"), 1000 + (i * 37) % 250), QStringLiteral("common word"));
    const QStringList ids = index.search(QStringLiteral("COMMON"));
    ASSERT_EQ(ids.size(), 200);
    // updated_at = 1000 + (i*37 mod 250) is a permutation: the newest is i with 37i ≡ 249.
    QStringList expected;
    for (int u = 249; u >= 50; --u)
        for (int i = 0; i < 250; ++i)
            if ((i * 37) % 250 == u)
                expected << idFor(i);
    EXPECT_EQ(ids, expected);
}

TEST_F(SearchTest, UpsertReplacesAndRemoveDropsAtOnce)
{
    index.upsert(makeNote(1, QStringLiteral("One"), 10), QStringLiteral("apple"));
    index.upsert(makeNote(1, QStringLiteral("One"), 11), QStringLiteral("banana"));
    EXPECT_TRUE(index.search(QStringLiteral("apple")).isEmpty());
    EXPECT_EQ(index.search(QStringLiteral("banana")), QStringList{idFor(1)});
    EXPECT_EQ(rows(), 1);
    index.remove(idFor(1));
    EXPECT_TRUE(index.search(QStringLiteral("banana")).isEmpty());
    index.remove(idFor(99)); // no entry: no error
    EXPECT_EQ(rows(), 0);
}

TEST_F(SearchTest, ReconcileIndexesMissingAndStaleNotesAndDropsTheRest)
{
    NotesRepo notes(db);
    QHash<QString, QString> bodies;
    int reads = 0;
    auto read = [&](const Note &n) {
        ++reads;
        return bodies.value(n.id);
    };
    for (int i = 1; i <= 5; ++i) {
        notes.upsert(makeNote(i, QStringLiteral("Note %1").arg(i), 100));
        bodies[idFor(i)] = QStringLiteral("Body %1 ЁЖ").arg(i);
    }
    EXPECT_EQ(index.reconcile(notes, read), 5);
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(index.search(QStringLiteral("body 3 ёж")), QStringList{idFor(3)});

    // Already in line: nothing is read or written, and nothing waits for upload.
    SearchIndexService fresh(db);
    reads = 0;
    EXPECT_EQ(fresh.reconcile(notes, read), 0);
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(fresh.uploadPending());

    // Note 2 changed, note 3 trashed, note 4 destroyed, an entry from another computer,
    // note 5 indexed newer than its row (left alone), note 6 new.
    bodies[idFor(2)] = QStringLiteral("changed text");
    notes.upsert(makeNote(2, QStringLiteral("Note 2"), 200));
    notes.upsert(makeNote(3, QStringLiteral("Note 3"), 100).copyWith({.deletedAt = 300}));
    notes.deleteRow(idFor(4));
    fresh.upsert(makeNote(77, QStringLiteral("elsewhere"), 5), QStringLiteral("remote"));
    fresh.upsert(makeNote(5, QStringLiteral("Note 5"), 500), QStringLiteral("newer in index"));
    notes.upsert(makeNote(6, QStringLiteral("Note 6"), 100));
    bodies[idFor(6)] = QStringLiteral("six");
    reads = 0;
    EXPECT_EQ(fresh.reconcile(notes, read), 5); // 2 and 6 written; 3, 4 and 77 removed
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(fresh.search(QStringLiteral("changed")), QStringList{idFor(2)});
    EXPECT_EQ(fresh.search(QStringLiteral("newer in index")), QStringList{idFor(5)});
    EXPECT_TRUE(fresh.search(QStringLiteral("body 3")).isEmpty());
    EXPECT_TRUE(fresh.search(QStringLiteral("remote")).isEmpty());
    EXPECT_EQ(rows(), 4);
}

TEST_F(SearchTest, ReconcileStopsAtTheFirstErrorKeepingEarlierEntries)
{
    NotesRepo notes(db);
    for (int i = 1; i <= 4; ++i)
        notes.upsert(makeNote(i, QStringLiteral("N"), 100));
    // listActive answers most recently opened first; all equal here, so count reads.
    int reads = 0;
    auto read = [&](const Note &) -> QString {
        if (++reads == 3)
            throw Error(QStringLiteral("cannot read"));
        return QStringLiteral("text");
    };
    EXPECT_THROW(index.reconcile(notes, read), Error);
    EXPECT_EQ(rows(), 2);
    // The next run picks up the rest.
    EXPECT_EQ(index.reconcile(notes, [](const Note &) { return QStringLiteral("text"); }), 2);
    EXPECT_EQ(rows(), 4);
}

TEST(SearchMergeTest, TheNewerEntryWinsAndATieKeepsTheLocalOne)
{
    QTemporaryDir dir;
    AppDb dbA(dir.path() + QStringLiteral("/a"));
    AppDb dbB(dir.path() + QStringLiteral("/b"));
    SearchIndexService a(dbA);
    SearchIndexService b(dbB);
    MemoryCloudStorage cloud(QStringLiteral("yandex-disk"));
    const std::vector<CloudStorage *> clouds{&cloud};

    a.upsert(makeNote(1, QStringLiteral("tie"), 10), QStringLiteral("local one"));
    a.upsert(makeNote(2, QStringLiteral("older"), 10), QStringLiteral("local two"));
    a.upsert(makeNote(3, QStringLiteral("newer"), 10), QStringLiteral("local three"));

    b.upsert(makeNote(1, QStringLiteral("tie"), 10), QStringLiteral("remote one"));
    b.upsert(makeNote(2, QStringLiteral("older"), 9), QStringLiteral("remote two"));
    b.upsert(makeNote(3, QStringLiteral("newer"), 11), QStringLiteral("remote three"));
    b.upsert(makeNote(4, QStringLiteral("only remote"), 1), QStringLiteral("remote four"));
    test::run(b.syncWithCloud(clouds));
    EXPECT_FALSE(b.uploadPending());

    for (int round = 0; round < 2; ++round) {
        test::run(a.syncWithCloud(clouds));
        EXPECT_FALSE(a.uploadPending());
        EXPECT_EQ(a.search(QStringLiteral("one")), QStringList{idFor(1)});
        EXPECT_EQ(a.search(QStringLiteral("local one")), QStringList{idFor(1)}) << "a tie keeps the local entry";
        EXPECT_EQ(a.search(QStringLiteral("local two")), QStringList{idFor(2)}) << "an older remote loses";
        EXPECT_EQ(a.search(QStringLiteral("remote three")), QStringList{idFor(3)}) << "a newer remote wins";
        EXPECT_EQ(a.search(QStringLiteral("remote four")), QStringList{idFor(4)}) << "a missing entry is added";
        EXPECT_EQ(a.search(QStringLiteral("%")).size(), 4);
    }
    EXPECT_FALSE(QFile::exists(a.dbPath() + QStringLiteral(".remote")));

    // B gets A's result back: the newer local three stays, the tie keeps B's own text.
    test::run(b.syncWithCloud(clouds));
    EXPECT_EQ(b.search(QStringLiteral("remote one")), QStringList{idFor(1)});
    EXPECT_EQ(b.search(QStringLiteral("local two")), QStringList{idFor(2)});
    EXPECT_EQ(b.search(QStringLiteral("remote three")), QStringList{idFor(3)});
}

TEST(SearchMergeTest, PushIfDirtyOnlyActsOnUnsentChanges)
{
    QTemporaryDir dir;
    AppDb db(dir.path() + QStringLiteral("/a"));
    SearchIndexService index(db);
    MemoryCloudStorage cloud;
    using Op = MemoryCloudStorage::Op;
    test::run(index.pushIfDirty({&cloud}));
    EXPECT_EQ(cloud.calls(Op::ReadFile), 0);
    index.upsert(makeNote(1, QStringLiteral("t"), 1), QStringLiteral("x"));
    cloud.disconnect();
    test::run(index.pushIfDirty({&cloud}));
    EXPECT_TRUE(index.uploadPending());
    EXPECT_EQ(cloud.calls(Op::ReadFile), 0) << "a disconnected cloud is not asked";
    cloud.connect();
    test::run(index.pushIfDirty({&cloud}));
    EXPECT_FALSE(index.uploadPending());
    EXPECT_TRUE(cloud.hasFile(QStringLiteral("search.db")));
    index.remove(idFor(1));
    EXPECT_TRUE(index.uploadPending());
}

namespace {

// The rule searches have always followed, run straight on the file: substring of the
// lower-cased title or text with LIKE's wildcards, newest first, ties by id, at most 200.
QStringList scanned(const QString &dbPath, const QString &query)
{
    Database c(dbPath);
    Statement st(c, QStringLiteral("SELECT note_id FROM note_index WHERE title_lc LIKE ?1 OR body_lc LIKE ?1 "
                                   "ORDER BY updated_at DESC, note_id LIMIT 200"));
    st.bind(1, QStringLiteral("%") + query.toLower() + QStringLiteral("%"));
    QStringList ids;
    while (st.step())
        ids << st.text(0);
    return ids;
}

// Letters from several scripts in both cases, with characters that mean something to LIKE
// or to FTS5's query syntax. Few distinct letters, so that random queries do match.
const QStringList kPieces = {
    "a", "B", "c", "E", "é", "É", "ß", "İ", "ı", "œ", "Œ", "ü", "п", "П", "р", "ё", "Ё", "ж", "Ж", "日", "本",
    "語", "中", "文", "Σ", "σ", "ς", " ", "\n", "%", "_", "\"", "'", "*", "1", "ǅ", "😀",
};

class TrigramProperty : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    SearchIndexService index{db};
    std::mt19937 rng{20261215};
    std::vector<QString> texts;

    QString randomText(int maxPieces)
    {
        QString t;
        const int n = int(rng() % uint32_t(maxPieces + 1));
        for (int i = 0; i < n; ++i)
            t += kPieces[qsizetype(rng() % uint32_t(kPieces.size()))];
        return t;
    }

    QString randomQuery()
    {
        QString q;
        if (rng() % 3 != 0 && !texts.empty()) {
            // A piece of a stored text, its letter case changed here and there, sometimes
            // with a wildcard put in.
            const QList<uint> cps = texts[rng() % texts.size()].toUcs4();
            if (cps.isEmpty())
                return QStringLiteral("abc");
            const qsizetype from = qsizetype(rng() % uint32_t(cps.size()));
            const qsizetype len = 1 + qsizetype(rng() % 7u);
            for (qsizetype i = from; i < std::min(cps.size(), from + len); ++i) {
                QString c = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cps[i]), 1);
                if (rng() % 3 == 0)
                    c = c.toUpper();
                if (rng() % 11 == 0)
                    c = rng() % 2 ? QStringLiteral("%") : QStringLiteral("_");
                q += c;
            }
        } else {
            q = randomText(6);
        }
        return q;
    }

    void addNotes(int count, int firstId, int maxPieces)
    {
        for (int i = 0; i < count; ++i) {
            const QString title = randomText(4);
            const QString body = title + QLatin1Char('\n') + randomText(maxPieces);
            // Few distinct times: many ties, which the answer breaks by id.
            index.upsert(makeNote(firstId + i, title, int64_t(rng() % 50)), body);
            texts.push_back(body);
        }
    }

    void expectSameAnswers(int queries, const char *phase)
    {
        ASSERT_TRUE(index.trigramIndexCurrent()) << phase;
        int indexed = 0;
        for (int i = 0; i < queries; ++i) {
            const QString q = randomQuery();
            if (!TrigramIndex::matchExpression(q.toLower()).isEmpty())
                ++indexed;
            EXPECT_EQ(index.search(q), scanned(index.dbPath(), q)) << phase << " query: " << q.toStdString();
        }
        // Most queries go through the index; the rest are too short and scan.
        EXPECT_GT(indexed, queries / 3) << phase;
    }
};

} // namespace

TEST_F(TrigramProperty, AnswersExactlyWhatTheScanAnswers)
{
    addNotes(400, 1, 40);
    index.rebuildTrigramIndex();
    expectSameAnswers(1000, "after the build");

    // Edits, new notes and removals keep it current and exact.
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(rng() % 450);
        if (rng() % 5 == 0) {
            index.remove(idFor(n));
        } else {
            const QString body = randomText(40);
            index.upsert(makeNote(n, randomText(3), int64_t(rng() % 50)), body);
            texts.push_back(body);
        }
    }
    expectSameAnswers(1000, "after edits");
}

TEST_F(TrigramProperty, ManyCandidatesWalkNewestFirstAndStopAtTheCap)
{
    // Long texts over a few letters: most entries hold every trigram of a short query, more
    // than the index sorts in one go, and far more than 200 match.
    addNotes(3300, 1, 120);
    index.rebuildTrigramIndex();
    for (const char *q : {"abc", "ABC", "a c", "пр", "ёжа", "%ab", "a_c", "日本語", "aBcE", "σς", "ss"}) {
        const QString query = QString::fromUtf8(q);
        EXPECT_EQ(index.search(query), scanned(index.dbPath(), query)) << q;
    }
    expectSameAnswers(150, "large");
}

// Every trigram of "beta alpha" is in every entry, yet only a few entries hold the phrase:
// the newest entries are tested first, which fills little of the answer, and the rest comes
// through the index without testing an entry twice. With the phrase in the newest entry and in
// a run of old ones, either side of how far the first walk went; with fewer entries than the
// index sorts in one go and with more.
TEST(TrigramPlanTest, CommonTrigramsOfARarePhraseFindEveryMatchOnce)
{
    for (const int entries : {1000, 4000}) {
        QTemporaryDir dir;
        AppDb db{dir.path() + QStringLiteral("/lib")};
        SearchIndexService index{db};
        {
            auto batch = index.beginBatch();
            for (int i = 1; i <= entries; ++i) {
                // Newest is entry 1; entries 2 and 3 share a time, so ties are broken by id.
                const int64_t updated = i == 3 ? entries : entries + 1 - i;
                const bool phrase = i == 1 || (i > entries / 2 && i % 7 == 0);
                const QString body = QStringLiteral("alpha beta gamma delta alpha %1 ").arg(i) +
                                     (phrase ? QStringLiteral("beta alpha") : QStringLiteral("beta gamma"));
                index.upsert(makeNote(i, QStringLiteral("Note %1").arg(i), updated), body);
            }
            batch->commit();
        }
        index.rebuildTrigramIndex();
        ASSERT_TRUE(index.trigramIndexCurrent());
        for (const char *q : {"beta alpha", "BETA ALPHA", "a beta alpha", "beta%alpha", "alpha", "gamma delta",
                              "no such phrase"}) {
            const QString query = QString::fromUtf8(q);
            EXPECT_EQ(index.search(query), scanned(index.dbPath(), query)) << entries << " entries, query " << q;
        }
    }
}

TEST(TrigramIndexTest, QueriesWithoutThreeCharactersInARowScan)
{
    struct Case {
        const char *query;
        bool indexed;
    } cases[] = {{"ab", false},   {"a%bc", false}, {"ab_cd", false}, {"%%", false},     {"", false},
                 {"abc", true},   {"ab%cde", true}, {"日本語", true}, {"😀😀😀", true}, {"a\"b", true}};
    for (const Case &c : cases)
        EXPECT_EQ(!TrigramIndex::matchExpression(QString::fromUtf8(c.query)).isEmpty(), c.indexed) << c.query;
    // Quotes are doubled inside FTS5 strings; operators stay literal.
    EXPECT_EQ(TrigramIndex::matchExpression(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(TrigramIndex::matchExpression(QStringLiteral("or and")),
              QStringLiteral("\"or \" AND \"r a\" AND \" an\" AND \"and\""));
}

class TrigramStaleness : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    SearchIndexService index{db};

    void SetUp() override
    {
        index.upsert(makeNote(1, QStringLiteral("Alpha"), 10), QStringLiteral("Alpha\nquick brown fox"));
        index.upsert(makeNote(2, QStringLiteral("Beta"), 20), QStringLiteral("Beta\nlazy dog"));
    }
};

TEST_F(TrigramStaleness, AMissingIndexIsBuiltAndUntilThenSearchesScan)
{
    EXPECT_FALSE(QFile::exists(TrigramIndex::pathFor(index.dbPath())));
    EXPECT_FALSE(index.trigramIndexCurrent());
    EXPECT_EQ(index.search(QStringLiteral("BROWN")), QStringList{idFor(1)});

    index.rebuildTrigramIndex();
    EXPECT_TRUE(index.trigramIndexCurrent());
    EXPECT_EQ(index.search(QStringLiteral("BROWN")), QStringList{idFor(1)});
    EXPECT_EQ(index.search(QStringLiteral("o")), (QStringList{idFor(2), idFor(1)}));
}

TEST_F(TrigramStaleness, ARebuildDoesNotKeepDeadPagesInTheFile)
{
    for (int i = 3; i < 100; ++i)
        index.upsert(makeNote(i, QStringLiteral("Note %1").arg(i), i),
                     QStringLiteral("Note %1\n").arg(i) + QStringLiteral("walrus tundra %1 ").arg(i).repeated(20));
    index.rebuildTrigramIndex();
    const QString path = TrigramIndex::pathFor(index.dbPath());
    auto pages = [&] {
        Database tri(path);
        Statement total(tri, QStringLiteral("PRAGMA page_count"));
        Statement free(tri, QStringLiteral("PRAGMA freelist_count"));
        total.step();
        free.step();
        return std::pair{total.int64(0), free.int64(0)};
    };
    {
        // Pages an earlier index (of another format, or a larger library) left behind: far
        // more than the new index needs.
        Database tri(path);
        tri.exec(QStringLiteral("CREATE TABLE dead (b BLOB)"));
        for (int i = 0; i < 200; ++i)
            tri.exec(QStringLiteral("INSERT INTO dead VALUES (zeroblob(16384))"));
        tri.exec(QStringLiteral("DROP TABLE dead"));
        tri.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    ASSERT_GT(pages().second, 500);
    index.rebuildTrigramIndex();
    const auto [total, free] = pages();
    EXPECT_LE(free, total / 5) << "free pages of " << total;
    EXPECT_TRUE(index.trigramIndexCurrent());
    EXPECT_EQ(index.search(QStringLiteral("walrus tundra 99 ")), QStringList{idFor(99)});
}

TEST_F(TrigramStaleness, AWriteThatBypassedItMakesItStale)
{
    index.rebuildTrigramIndex();
    {
        // Another program writes search.db the way every version of this one does.
        Database other(index.dbPath());
        other.exec(QStringLiteral("INSERT OR REPLACE INTO note_index (note_id, title, title_lc, body_lc, updated_at) "
                                  "VALUES (?, 'Gamma', 'gamma', 'gamma\nunseen walrus', 30)"),
                   idFor(3));
    }
    EXPECT_FALSE(index.trigramIndexCurrent());
    EXPECT_EQ(index.search(QStringLiteral("walrus")), QStringList{idFor(3)}) << "the scan answers meanwhile";
    index.rebuildTrigramIndex();
    EXPECT_TRUE(index.trigramIndexCurrent());
    EXPECT_EQ(index.search(QStringLiteral("walrus")), QStringList{idFor(3)});
}

TEST_F(TrigramStaleness, AMergeCutShortLeavesItStale)
{
    index.rebuildTrigramIndex();
    {
        Database c(index.dbPath());
        c.exec(QStringLiteral("ATTACH DATABASE ? AS tri"), TrigramIndex::pathFor(index.dbPath()));
        TrigramIndex::beginMerge(c); // and then the process ends
    }
    EXPECT_FALSE(index.trigramIndexCurrent());
}

TEST_F(TrigramStaleness, AReplacedSearchDatabaseIsNotTakenForTheOldOne)
{
    index.rebuildTrigramIndex();
    const QString path = index.dbPath();
    {
        // The same entries in a new file with the same largest rowid.
        Database c(path);
        c.exec(QStringLiteral("VACUUM INTO ?"), path + QStringLiteral(".copy"));
    }
    index.upsert(makeNote(2, QStringLiteral("Beta"), 20), QStringLiteral("Beta\nlazy dog"));
    ASSERT_TRUE(index.trigramIndexCurrent());
    // Swap the copy in behind the service's back: a fresh service opens it.
    ASSERT_TRUE(QFile::remove(path));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".copy"), path));
    SearchIndexService fresh(db);
    EXPECT_FALSE(fresh.trigramIndexCurrent());
    EXPECT_EQ(fresh.search(QStringLiteral("lazy dog")), QStringList{idFor(2)});
}

TEST_F(TrigramStaleness, AnIndexFileThatIsNotADatabaseIsReplaced)
{
    {
        QFile f(TrigramIndex::pathFor(index.dbPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    SearchIndexService fresh(db);
    EXPECT_FALSE(fresh.trigramIndexCurrent());
    EXPECT_EQ(fresh.search(QStringLiteral("quick")), QStringList{idFor(1)}) << "garbage never breaks a search";
    fresh.rebuildTrigramIndex();
    EXPECT_TRUE(fresh.trigramIndexCurrent());
    EXPECT_EQ(fresh.search(QStringLiteral("quick")), QStringList{idFor(1)});
}

TEST_F(TrigramStaleness, TheBackgroundRebuildStartsFromAStaleSearch)
{
    index.setRebuildInBackground(true);
    EXPECT_EQ(index.search(QStringLiteral("lazy")), QStringList{idFor(2)});
    for (int i = 0; i < 500 && !index.trigramIndexCurrent(); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(index.trigramIndexCurrent());
    EXPECT_EQ(index.search(QStringLiteral("lazy")), QStringList{idFor(2)});
}

TEST(TrigramMergeTest, AMergeKeepsTheIndexCurrentAndFindsMergedTexts)
{
    QTemporaryDir dir;
    AppDb dbA(dir.path() + QStringLiteral("/a"));
    AppDb dbB(dir.path() + QStringLiteral("/b"));
    SearchIndexService a(dbA);
    SearchIndexService b(dbB);
    MemoryCloudStorage cloud(QStringLiteral("yandex-disk"));
    a.upsert(makeNote(1, QStringLiteral("one"), 10), QStringLiteral("local apricot"));
    a.upsert(makeNote(2, QStringLiteral("two"), 10), QStringLiteral("local banana"));
    a.rebuildTrigramIndex();
    b.upsert(makeNote(1, QStringLiteral("one"), 11), QStringLiteral("remote cherry"));
    b.upsert(makeNote(2, QStringLiteral("two"), 9), QStringLiteral("remote damson"));
    b.upsert(makeNote(3, QStringLiteral("three"), 5), QStringLiteral("remote elderberry"));
    test::run(b.syncWithCloud({&cloud}));

    test::run(a.syncWithCloud({&cloud}));
    EXPECT_TRUE(a.trigramIndexCurrent());
    EXPECT_EQ(a.search(QStringLiteral("cherry")), QStringList{idFor(1)}) << "a newer remote text";
    EXPECT_TRUE(a.search(QStringLiteral("apricot")).isEmpty()) << "the replaced text is gone";
    EXPECT_EQ(a.search(QStringLiteral("banana")), QStringList{idFor(2)});
    EXPECT_TRUE(a.search(QStringLiteral("damson")).isEmpty());
    EXPECT_EQ(a.search(QStringLiteral("elderberry")), QStringList{idFor(3)});
    EXPECT_EQ(a.search(QStringLiteral("remote")), (QStringList{idFor(1), idFor(3)}));

    // What reaches the cloud is search.db alone, as before.
    const QByteArray uploaded = test::run(cloud.readFile(QStringLiteral("search.db")));
    EXPECT_FALSE(uploaded.contains("grams"));
}
