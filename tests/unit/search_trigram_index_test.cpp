// The derived trigram index beside search.db: a search through it answers exactly what the
// scan of every entry answers (random texts and queries in several scripts, wildcards,
// ties, the cap), it follows upserts, removals and cloud merges, and it is not trusted —
// searches scan — whenever it may not reflect search.db: missing, written by someone else,
// a merge cut short, or search.db replaced.
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include "data/search_index_service.h"
#include "data/trigram_index.h"
#include "fakes/memory_cloud.h"
#include "support/temp_home.h"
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
        for (int i = 0; i < queries; ++i) {
            const QString q = randomQuery();
            EXPECT_EQ(index.search(q), scanned(index.dbPath(), q)) << phase << " query: " << q.toStdString();
        }
    }
};

} // namespace

TEST_F(TrigramProperty, AnswersExactlyWhatTheScanAnswers)
{
    addNotes(400, 1, 40);
    index.rebuildTrigramIndex();
    expectSameAnswers(1500, "after the build");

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
    expectSameAnswers(1500, "after edits");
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
