// The history log: identity of events and the 1 ms bump, paging, days in local time, the
// upload-pending flag and the union merge through a cloud copy.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "data/history_service.h"
#include "data/library_services.h"
#include "data/library_worker.h"
#include "fakes/memory_cloud.h"
#include "support/temp_home.h"
#include "util/files.h"

using namespace quillon;
using test::MemoryCloudStorage;
using Op = MemoryCloudStorage::Op;

namespace {

// These two note ids are used throughout. snapshots() prints only their first letter, "a" or "b".
const QString kA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

// One library with its history, driven by a clock the test sets.
struct Library {
    // The clock reads now each time it is called, so a test moves time just by setting that member
    // before a log.
    explicit Library(const QString &root) : db(root), history(db)
    {
        history.setClock([this] { return now; });
    }
    AppDb db;
    HistoryService history;
    // This is the starting clock reading. snapshots() subtracts it so each ts prints as an offset.
    int64_t now = 1'700'000'000'000;

    // Every page is gathered by chaining each page's last ts into the next request. A page shorter
    // than kPageSize ends the loop. When the total is an exact multiple, one more request returns
    // an empty page, which also ends the loop.
    std::vector<HistoryEvent> all()
    {
        std::vector<HistoryEvent> out;
        std::optional<int64_t> before;
        for (;;) {
            auto page = history.page(before);
            out.insert(out.end(), page.begin(), page.end());
            if (page.size() < size_t(HistoryService::kPageSize))
                return out;
            before = page.back().ts;
        }
    }
    int count(const QString &table)
    {
        // Each helper opens its own connection on the history file, separate from the one the
        // service uses.
        Database c(history.dbPath());
        Statement st(c, QStringLiteral("SELECT count(*) FROM ") + table);
        st.step();
        return int(st.int64(0));
    }
    QStringList snapshots()
    {
        Database c(history.dbPath());
        // Rows are ordered by ts, then note id, and printed as letter@offset=body.
        Statement st(c, QStringLiteral("SELECT note_id, ts, body FROM snapshots ORDER BY ts, note_id"));
        QStringList out;
        while (st.step())
            out << QStringLiteral("%1@%2=%3").arg(st.text(0).left(1)).arg(st.int64(1) - 1'700'000'000'000).arg(st.text(2));
        return out;
    }
};

class HistoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The library root is "lib" inside the temporary directory. The history files go under its
    // .history directory.
    Library lib{dir.path() + QStringLiteral("/lib")};
};

} // namespace

TEST_F(HistoryTest, OpensItsOwnVersionedDatabaseInTheHistoryDirectory)
{
    EXPECT_EQ(lib.history.dbPath(), dir.path() + QStringLiteral("/lib/.history/history.db"));
    EXPECT_TRUE(lib.history.page().empty()) << "an empty history has no page";
    EXPECT_TRUE(lib.history.daysWithEvents().empty());

    Database c(lib.history.dbPath());
    // A fresh file gets schema version 1, in WAL journal mode, with exactly the events and
    // snapshots tables.
    EXPECT_EQ(c.userVersion(), 1);
    Statement mode(c, QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
    Statement tables(c, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                       "WHERE type = 'table' ORDER BY name)"));
    ASSERT_TRUE(tables.step());
    EXPECT_EQ(tables.text(0), QStringLiteral("events,snapshots"));
}

TEST_F(HistoryTest, RefusesAFileWithANewerSchemaAndLeavesItAlone)
{
    // The file is created, and given a newer version, before the service first touches it.
    const QString path = AppDb::prepareDbPath(dir.path() + QStringLiteral("/lib/.history"), QStringLiteral("history.db"));
    {
        Database c(path);
        c.setUserVersion(2);
    }
    // The bytes are read before the log, so the test can show that the refused file was left
    // unchanged.
    const QByteArray before = files::readAll(path);
    try {
        lib.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
        FAIL() << "a newer schema must be refused";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("newer"))) << e.message().toStdString();
    }
    EXPECT_EQ(files::readAll(path), before);
    // After the refusal, no upload is pending.
    EXPECT_FALSE(lib.history.uploadPending());
}

// Every step logs at the same clock reading; the expected ts is relative to it.
TEST_F(HistoryTest, EventsSharingAnIdentityWithinOneMillisecondMoveToTheNextFreeOne)
{
    struct Step {
        const char *action;
        std::optional<QString> noteId;
        std::optional<QString> body;
        int64_t expectedOffset;
    };
    // The bump is per (action, note id). A repeat of the same pair in one ms moves to the next
    // free ms, while a different action or note shares the ms. So the three edits of kA land at 0,
    // 1 and 2, and so do the three folder_creates. The create of kB finds the snapshot key (kB, 0)
    // taken by kB's edit, so it moves to 1.
    const std::vector<Step> steps = {
        {"edit", kA, QStringLiteral("one"), 0},
        {"edit", kA, QStringLiteral("two"), 1},   // same note, same action: bumped
        {"check", kA, std::nullopt, 0},           // another action shares the ms
        {"edit", kB, QStringLiteral("b"), 0},     // another note shares the ms
        {"folder_create", std::nullopt, std::nullopt, 0},
        {"folder_create", std::nullopt, std::nullopt, 1}, // no note id matches no note id
        {"folder_create", std::nullopt, std::nullopt, 2},
        {"folder_delete", std::nullopt, std::nullopt, 0},
        {"edit", kA, QStringLiteral("three"), 2},
        // A "create" at a ms where the note already has a snapshot must not lose its text.
        {"create", kB, QStringLiteral("b-created"), 1},
    };
    // Every step is logged with the same title, folder "f", an empty snippet and the step's
    // optional body.
    for (const Step &s : steps)
        lib.history.log(QString::fromLatin1(s.action), QStringLiteral("title"), s.noteId, QStringLiteral("f"), {},
                        s.body);

    auto events = lib.all();
    ASSERT_EQ(events.size(), steps.size());
    // Find each step's event by its order of logging among equal (action, note id).
    std::vector<bool> used(events.size());
    for (const Step &s : steps) {
        const int64_t want = lib.now + s.expectedOffset;
        bool found = false;
        for (size_t i = 0; i < events.size() && !found; ++i) {
            // An event matches a step only if action, note id and the expected ts all agree.
            if (!used[i] && events[i].action == QString::fromLatin1(s.action) && events[i].noteId == s.noteId &&
                events[i].ts == want)
                used[i] = found = true;
        }
        EXPECT_TRUE(found) << s.action << " expected at +" << s.expectedOffset;
    }
    // Each snapshot sits under its own event's ts, and none was dropped.
    EXPECT_EQ(lib.snapshots(), (QStringList{"a@0=one", "b@0=b", "a@1=two", "b@1=b-created", "a@2=three"}));
}

TEST_F(HistoryTest, NullColumnsReadAsEmptyTextAndFolderEventsHaveNoNoteId)
{
    // A folder event is logged with no note id and no body.
    lib.history.log(QStringLiteral("folder_rename"), QStringLiteral("Old → New"), std::nullopt, QStringLiteral("a/New"));
    {
        Database c(lib.history.dbPath());
        // This row is inserted with empty strings and ts 5, older than anything logged, so it
        // comes second on the newest-first page.
        c.exec(QStringLiteral("INSERT INTO events (ts, action, note_id, title, folder_path, snippet) "
                              "VALUES (5, 'open', ?, '', '', '')"),
               kA);
    }
    const auto events = lib.history.page();
    ASSERT_EQ(events.size(), 2u);
    const HistoryEvent &folder = events[0];
    EXPECT_EQ(folder.action, QStringLiteral("folder_rename"));
    EXPECT_TRUE(folder.isFolderEvent());
    EXPECT_EQ(folder.noteId, std::nullopt);
    EXPECT_EQ(folder.title, QStringLiteral("Old → New"));
    EXPECT_EQ(folder.folderPath, QStringLiteral("a/New"));
    // The snippet was never given, yet it reads as an empty string and not as a null QString.
    EXPECT_EQ(folder.snippet, QStringLiteral(""));
    EXPECT_FALSE(folder.snippet.isNull());
    EXPECT_EQ(events[1].noteId, kA);
    EXPECT_FALSE(events[1].isFolderEvent());
    // Neither event had a body, so no snapshot was written.
    EXPECT_EQ(lib.count(QStringLiteral("snapshots")), 0);
}

TEST_F(HistoryTest, PagesChainByTheLastTimestampNewestFirst)
{
    // The 120 events are one second apart, so no two share a ms and pages split at exactly 50.
    for (int i = 0; i < 120; ++i) {
        lib.now += 1000;
        lib.history.log(QStringLiteral("open"), QStringLiteral("n%1").arg(i), kA);
    }
    const auto p1 = lib.history.page();
    // 120 events split into pages of 50, 50 and 20. The first page starts at the newest event,
    // n119, so the second starts at n69.
    ASSERT_EQ(p1.size(), 50u);
    EXPECT_EQ(p1.front().title, QStringLiteral("n119"));
    const auto p2 = lib.history.page(p1.back().ts);
    const auto p3 = lib.history.page(p2.back().ts);
    ASSERT_EQ(p2.size(), 50u);
    ASSERT_EQ(p3.size(), 20u);
    EXPECT_EQ(p2.front().title, QStringLiteral("n69"));
    EXPECT_EQ(p3.back().title, QStringLiteral("n0"));
    // A page requested before the oldest ts is empty.
    EXPECT_TRUE(lib.history.page(p3.back().ts).empty());
    for (const auto *p : {&p1, &p2, &p3})
        for (size_t i = 1; i < p->size(); ++i)
            EXPECT_GT((*p)[i - 1].ts, (*p)[i].ts);
    // before is a strict bound
    const auto p = lib.history.page(p1[10].ts);
    EXPECT_EQ(p.front().ts, p1[11].ts);
}

TEST_F(HistoryTest, APageNeverSplitsEventsThatShareOneMillisecond)
{
    // Newest first: 48 events at distinct times, then the 4 events of one save sharing a
    // ms (positions 49 to 52, across the 50 boundary), then 10 older ones.
    auto logOpens = [&](int n, const char *title) {
        for (int i = 0; i < n; ++i) {
            lib.now += 10;
            lib.history.log(QStringLiteral("open"), QString::fromLatin1(title), kA);
        }
    };
    // Ten older events at 10 ms steps, then four events that share one ms. Their actions differ,
    // so none of the four is bumped.
    logOpens(10, "older");
    lib.now += 10;
    for (const char *a : {"check", "uncheck", "edit", "move"})
        lib.history.log(QString::fromLatin1(a), QStringLiteral("save"), kA);
    const int64_t shared = lib.now;
    logOpens(48, "newer");

    const auto first = lib.history.page();
    // 48 newer events plus the 4 tied ones give 52: the 50th event's ms is taken in full.
    ASSERT_EQ(first.size(), 52u) << "the page takes every event of its last millisecond";
    EXPECT_EQ(first.back().ts, shared);
    const auto second = lib.history.page(first.back().ts);
    EXPECT_EQ(second.size(), 10u);
    EXPECT_TRUE(lib.history.page(second.back().ts).empty());

    // Without a tie at the boundary a page holds exactly 50.
    lib.now += 10;
    // These three events share one ms but differ in action or note, so none is bumped. They push
    // the tie away from the 50 boundary: 3 + 47 newer events fill the first page exactly.
    lib.history.log(QStringLiteral("open"), QStringLiteral("newest"), kA);
    lib.history.log(QStringLiteral("open"), QStringLiteral("newest"), kB);
    lib.history.log(QStringLiteral("lock"), QStringLiteral("newest"), kB);
    EXPECT_EQ(lib.history.page().size(), 50u);

    const auto all = lib.all();
    // In total, 10 + 4 + 48 + 3 = 65 events.
    EXPECT_EQ(all.size(), 65u);
    QSet<QString> seen;
    // ts, action and note id are each event's identity, so 65 distinct keys means no event was
    // returned twice.
    for (const auto &e : all)
        seen.insert(QStringLiteral("%1/%2/%3").arg(e.ts).arg(e.action, e.noteId.value_or(QString())));
    EXPECT_EQ(seen.size(), 65) << "no event is returned twice";
}

TEST_F(HistoryTest, DaysAreLocalMidnights)
{
    // A fixed zone 5 hours ahead of UTC, no daylight saving: local midnight is 19:00 UTC.
    const QByteArray oldTz = qgetenv("TZ");
    // The previous value is saved first so the zone can be restored at the end. tzset makes the C
    // library read the new value.
    qputenv("TZ", "XYZ-5");
    tzset();
    const int64_t day = 86'400'000;
    const int64_t hour = 3'600'000;
    const int64_t utcMidnight = 1'718'236'800'000; // 2024-06-13 00:00 UTC
    // Five events fall on three local days: the 13th (two events, one just before midnight), the
    // 14th, and the 16th (two events 1 ms apart).
    for (int64_t ts : {utcMidnight + 18 * hour,                // 23:00 local on the 13th
                       utcMidnight + 19 * hour,                // 00:00 local on the 14th
                       utcMidnight + 19 * hour - 1,            // 23:59:59.999 on the 13th
                       utcMidnight + 3 * day + 2 * hour,       // the 16th
                       utcMidnight + 3 * day + 2 * hour + 1}) {
        lib.now = ts;
        lib.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
    }
    // Each expected day is the UTC midnight minus 5 hours, which is the local midnight of that
    // date.
    const std::set<int64_t> expected = {utcMidnight - 5 * hour, utcMidnight + day - 5 * hour,
                                        utcMidnight + 3 * day - 5 * hour};
    EXPECT_EQ(lib.history.daysWithEvents(), expected);
    for (int64_t d : lib.history.daysWithEvents())
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(d, Qt::LocalTime).time(), QTime(0, 0));
    // A TZ that was unset before the test is unset again, and is not left set to an empty string.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(HistoryTest, UploadPendingFollowsLogsAndUploads)
{
    // The clouds are listed google first, so google takes precedence whenever it is connected.
    MemoryCloudStorage google(QStringLiteral("google-drive"));
    MemoryCloudStorage yandex(QStringLiteral("yandex-disk"));
    const std::vector<CloudStorage *> clouds{&google, &yandex};
    EXPECT_FALSE(lib.history.uploadPending());

    // With no upload pending, the push neither reads nor writes.
    test::run(lib.history.pushIfDirty(clouds));
    EXPECT_EQ(google.calls(Op::ReadFile) + google.calls(Op::WriteFile), 0) << "nothing to push";

    lib.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
    EXPECT_TRUE(lib.history.uploadPending());

    // No connected cloud: nothing is touched and the flag stays.
    google.disconnect();
    yandex.disconnect();
    // With every cloud disconnected, the push reads nothing and leaves no ".remote" copy beside
    // the database.
    test::run(lib.history.pushIfDirty(clouds));
    EXPECT_TRUE(lib.history.uploadPending());
    EXPECT_EQ(google.calls(Op::ReadFile) + yandex.calls(Op::ReadFile), 0);
    EXPECT_FALSE(QFile::exists(lib.history.dbPath() + QStringLiteral(".remote")));

    // The first connected cloud in the list is the only one used.
    yandex.connect();
    // Only the first write fails with 503 (count 1), so the next push can succeed.
    yandex.failOn(Op::WriteFile, 503, QStringLiteral("busy"), 1);
    test::run(lib.history.pushIfDirty(clouds));
    EXPECT_TRUE(lib.history.uploadPending()) << "a failed upload keeps the flag";
    // The read found no file, yet the push went on to the write, which failed.
    EXPECT_EQ(yandex.calls(Op::ReadFile), 1) << "a missing cloud copy only skips the merge";
    test::run(lib.history.pushIfDirty(clouds));
    EXPECT_FALSE(lib.history.uploadPending());
    EXPECT_TRUE(yandex.hasFile(QStringLiteral("history.db")));

    google.connect();
    lib.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
    test::run(lib.history.pushIfDirty(clouds));
    EXPECT_TRUE(google.hasFile(QStringLiteral("history.db")));
    // Yandex's two writes are the failed one and the successful one. Once google is connected and
    // comes first, only google is written.
    EXPECT_EQ(yandex.calls(Op::WriteFile), 2) << "yandex untouched once google is connected";
    EXPECT_FALSE(lib.history.uploadPending());
}

TEST_F(HistoryTest, TheUploadedFileHoldsEveryCommittedEvent)
{
    MemoryCloudStorage cloud;
    // Each event moves the clock by 1 ms, so every event keeps its own ts, and each carries a
    // 2000-character body into a snapshot.
    for (int i = 0; i < 300; ++i) {
        ++lib.now;
        lib.history.log(QStringLiteral("edit"), QStringLiteral("t"), kA, {}, QStringLiteral("line"),
                        QString(2000, QLatin1Char('x')));
    }
    test::run(lib.history.syncWithCloud({&cloud}));
    // The uploaded bytes alone, without any -wal file beside them, hold all 300 events.
    const QString copy = dir.path() + QStringLiteral("/copy.db");
    // Only the uploaded bytes are written to a new file, so the count comes from those bytes
    // alone.
    files::writeAtomic(copy, *cloud.file(QStringLiteral("history.db")));
    Database c(copy);
    Statement st(c, QStringLiteral("SELECT count(*) FROM events"));
    st.step();
    EXPECT_EQ(st.int64(0), 300);
}

TEST_F(HistoryTest, AnUploadIsNotCountedWhenAReaderBlocksTheCheckpoint)
{
    MemoryCloudStorage cloud;
    lib.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
    // A second connection opens a transaction and steps a SELECT, so it holds a read on the
    // database while the sync runs.
    Database reader(lib.history.dbPath());
    reader.exec(QStringLiteral("BEGIN"));
    Statement st(reader, QStringLiteral("SELECT count(*) FROM events"));
    st.step();
    // While that read is open, the sync uploads nothing and the flag stays set.
    test::run(lib.history.syncWithCloud({&cloud}));
    EXPECT_FALSE(cloud.hasFile(QStringLiteral("history.db"))) << "an incomplete file must not go up";
    EXPECT_TRUE(lib.history.uploadPending());
    // Resetting the statement and committing ends the read. The next sync then uploads and clears
    // the flag.
    st.reset();
    reader.exec(QStringLiteral("COMMIT"));
    test::run(lib.history.syncWithCloud({&cloud}));
    EXPECT_TRUE(cloud.hasFile(QStringLiteral("history.db")));
    EXPECT_FALSE(lib.history.uploadPending());
}

TEST_F(HistoryTest, AnEventLoggedDuringTheUploadKeepsTheFlag)
{
    MemoryCloudStorage cloud;
    // Every cloud call waits 50 ms, so the read takes the first 50 ms and the write the next 50.
    cloud.setLatency(std::chrono::milliseconds(50));
    lib.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
    auto sync = lib.history.syncWithCloud({&cloud});
    // The read and the write each wait 50 ms; log while the write is under way.
    QTimer::singleShot(75, [&] { lib.history.log(QStringLiteral("lock"), QStringLiteral("t"), kA); });
    // The timer fires at 75 ms, in the middle of the write, and logs an event after the uploaded
    // bytes were taken.
    test::run(std::move(sync));
    EXPECT_EQ(cloud.calls(Op::WriteFile), 1);
    // The one write finished, but the event logged during it keeps the flag set.
    EXPECT_TRUE(lib.history.uploadPending());
}

// The application pushes history.db with the merge and the checkpoint on the library worker's
// own connection; what the worker logged reaches the cloud through the flag it hands over.
TEST(HistoryMergeTest, TheFileStepsOfAnExchangeRunOnTheLibraryWorker)
{
    QTemporaryDir dir;
    Library a(dir.path() + QStringLiteral("/a"));
    Library b(dir.path() + QStringLiteral("/b"));
    MemoryCloudStorage cloud;
    // B's history is uploaded first, so A's push will find a cloud copy to merge.
    b.history.log(QStringLiteral("create"), QStringLiteral("from b"), kB);
    test::run(b.history.syncWithCloud({&cloud}));

    // The worker runs on A's library root. Its callback sets the flag on A's interface-thread
    // instance, the one that later pushes.
    LibraryWorker worker(dir.path() + QStringLiteral("/a"), [&] { a.history.markUploadPending(); });
    test::run(worker.run([](LibraryServices &s) { s.history.log(QStringLiteral("create"), QStringLiteral("from a"), kA); }));
    ASSERT_TRUE(a.history.uploadPending()) << "the worker hands its flag to the interface thread's instance";

    QThread *const here = QThread::currentThread();
    QSet<QThread *> stepThreads;
    // Both file steps hand their work to the worker and record which thread ran it. The
    // interface-thread instance handles only the cloud calls.
    SideDatabase::FileSteps steps;
    steps.merge = [&](QByteArray remote) {
        // remote is copied into the worker's lambda, so the bytes passed to the step stay
        // available while the worker runs it.
        return worker.run([&, remote](LibraryServices &s) {
            stepThreads.insert(QThread::currentThread());
            s.history.mergeDownloaded(remote);
        });
    };
    steps.checkpointed = [&] {
        return worker.run([&](LibraryServices &s) {
            stepThreads.insert(QThread::currentThread());
            return s.history.uploadBytes();
        });
    };
    test::run(a.history.pushIfDirty({&cloud}, std::move(steps)));
    // The merge and the checkpoint ran on one thread, and that thread is not the test's.
    EXPECT_EQ(stepThreads.size(), 1);
    EXPECT_FALSE(stepThreads.contains(here));
    EXPECT_FALSE(a.history.uploadPending());

    QStringList titles;
    for (const auto &e : a.all())
        titles << e.title;
    titles.sort();
    // The merge done on the worker's connection is visible to A's own instance, which now holds
    // both events.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("from a"), QStringLiteral("from b")}));
    const QString copy = dir.path() + QStringLiteral("/up.db");
    files::writeAtomic(copy, *cloud.file(QStringLiteral("history.db")));
    Database up(copy);
    Statement st(up, QStringLiteral("SELECT count(*) FROM events"));
    ASSERT_TRUE(st.step());
    // The file opened alone holds both events, so the merged rows reached the uploaded bytes.
    EXPECT_EQ(st.int64(0), 2) << "the uploaded file holds the merged events without its log";
}

// Two computers share one cloud: A, then B, then A again, then both repeatedly.
TEST(HistoryMergeTest, MergeIsAUnionThatKeepsLocalRowsAndNeverMultipliesEvents)
{
    QTemporaryDir dir;
    // A quote in the library path must not disturb the ATTACH.
    Library a(dir.path() + QStringLiteral("/o'brien's library"));
    // B starts empty. A's upload is the first thing in the cloud.
    Library b(dir.path() + QStringLiteral("/b"));
    MemoryCloudStorage cloud;
    const std::vector<CloudStorage *> clouds{&cloud};

    // A's folder_create and create of kA share one ms but differ in action, so both stay at the
    // starting clock. The edit of kA comes 1 ms later, after ++a.now.
    a.history.log(QStringLiteral("folder_create"), QStringLiteral("Work"), std::nullopt, QStringLiteral("Work"));
    a.history.log(QStringLiteral("create"), QStringLiteral("Plan"), kA, QStringLiteral("Work"), {},
                  QStringLiteral("# Plan"));
    ++a.now;
    a.history.log(QStringLiteral("edit"), QStringLiteral("Plan A"), kA, QStringLiteral("Work"), QStringLiteral("x"),
                  QStringLiteral("# Plan A"));
    test::run(a.history.syncWithCloud(clouds));
    EXPECT_FALSE(a.history.uploadPending());

    // B holds the same folder event (as after an earlier merge) and the same edit with
    // another title, plus one event of its own.
    b.now = a.now - 1;
    // Because b.now is set to a.now - 1, B's folder_create has the same (ts, action, no note id)
    // identity as A's.
    b.history.log(QStringLiteral("folder_create"), QStringLiteral("Work"), std::nullopt, QStringLiteral("Work"));
    // B's edit of kA has the same identity as A's edit, but another title and no body.
    b.now = a.now;
    b.history.log(QStringLiteral("edit"), QStringLiteral("B's title"), kA, QStringLiteral("Work"));
    // B's two events of its own come 100 ms later, at distinct identities.
    b.now = a.now + 100;
    b.history.log(QStringLiteral("folder_create"), QStringLiteral("Home"), std::nullopt, QStringLiteral("Home"));
    b.history.log(QStringLiteral("edit"), QStringLiteral("B edit"), kB, {}, {}, QStringLiteral("b body"));
    test::run(b.history.syncWithCloud(clouds));

    const auto bEvents = b.all();
    // The union is five events: the shared folder_create, A's create, the shared edit, and B's two
    // own events.
    EXPECT_EQ(bEvents.size(), 5u);
    for (const auto &e : bEvents) {
        if (e.action == QStringLiteral("edit") && e.noteId == kA) {
            EXPECT_EQ(e.title, QStringLiteral("B's title")) << "the local row wins";
        }
    }
    // The three snapshots are A's create and edit bodies for kA, and B's body for kB. B's own edit
    // of kA had no body.
    EXPECT_EQ(b.count(QStringLiteral("snapshots")), 3);
    EXPECT_FALSE(QFile::exists(b.history.dbPath() + QStringLiteral(".remote")));

    // Repeated exchanges in both directions must keep the counts at 5 events and 3 snapshots.
    for (int round = 0; round < 3; ++round) {
        test::run(a.history.syncWithCloud(clouds));
        test::run(b.history.syncWithCloud(clouds));
    }
    EXPECT_EQ(a.all().size(), 5u);
    EXPECT_EQ(b.all().size(), 5u);
    EXPECT_EQ(a.count(QStringLiteral("snapshots")), 3);
    int folderCreates = 0;
    for (const auto &e : a.all())
        folderCreates += e.action == QStringLiteral("folder_create");
    // Work and Home, each counted once, even though both machines logged Work.
    EXPECT_EQ(folderCreates, 2);
    for (const auto &e : a.all()) {
        if (e.action == QStringLiteral("edit") && e.noteId == kA) {
            EXPECT_EQ(e.title, QStringLiteral("Plan A")) << "A keeps its own row too";
        }
    }
    // Nothing of the downloaded copy stays behind, its own log files included.
    for (Library *lib : {&a, &b}) {
        // Every file in the history directory is listed, and none may have ".remote" in its name.
        const QStringList left = QDir(QFileInfo(lib->history.dbPath()).path()).entryList(QDir::Files);
        EXPECT_TRUE(left.filter(QStringLiteral(".remote")).isEmpty()) << left.join(' ').toStdString();
    }
}

TEST(HistoryMergeTest, ARemoteCopyThatRepeatsAFolderEventAddsItOnce)
{
    QTemporaryDir dir;
    Library a(dir.path() + QStringLiteral("/a"));
    // The open event makes the local file exist before the cloud copy is merged into it.
    a.history.log(QStringLiteral("open"), QStringLiteral("t"), kA); // creates the file

    // A copy written by a careless peer: the same folder event twice.
    const QString remote = dir.path() + QStringLiteral("/remote.db");
    {
        Database r(remote);
        // This hand-made copy has the same columns and keys as the local tables. The two ts 7 rows
        // differ only in title and have a NULL note id, and this table accepts both.
        r.exec(QStringLiteral("CREATE TABLE events (ts INTEGER NOT NULL, action TEXT NOT NULL, note_id TEXT, "
                              "title TEXT NOT NULL DEFAULT '', folder_path TEXT NOT NULL DEFAULT '', "
                              "snippet TEXT NOT NULL DEFAULT '', PRIMARY KEY (ts, action, note_id))"));
        r.exec(QStringLiteral("CREATE TABLE snapshots (note_id TEXT NOT NULL, ts INTEGER NOT NULL, "
                              "body TEXT NOT NULL, PRIMARY KEY (note_id, ts))"));
        r.exec(QStringLiteral("INSERT INTO events VALUES (7, 'folder_create', NULL, 'X', 'X', ''), "
                              "(7, 'folder_create', NULL, 'X2', 'X', ''), (8, 'folder_create', NULL, 'Y', 'Y', '')"));
        // The copy's version is set to 1, so its schema is taken as current and not refused as
        // newer.
        r.setUserVersion(1);
    }
    MemoryCloudStorage cloud;
    cloud.putFile(QStringLiteral("history.db"), files::readAll(remote));
    // Two syncs end with 3 events: the local open, one of the two repeated folder events, and the
    // one at ts 8. The second sync adds nothing.
    test::run(a.history.syncWithCloud({&cloud}));
    test::run(a.history.syncWithCloud({&cloud}));
    EXPECT_EQ(a.all().size(), 3u);
}

TEST(HistoryMergeTest, AnUnusableCloudCopySkipsTheMergeButStillUploads)
{
    QTemporaryDir dir;
    Library a(dir.path() + QStringLiteral("/a"));
    a.history.log(QStringLiteral("open"), QStringLiteral("t"), kA);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // One copy is text that is not a database, the other is empty bytes.
    const std::vector<Case> cases = {
        {"not a database", QByteArray("this is not a database file at all")},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        MemoryCloudStorage cloud;
        cloud.putFile(QStringLiteral("history.db"), c.bytes);
        // The merge of each unusable copy is skipped. The local event remains the only one, and
        // the upload still replaces the bad copy.
        test::run(a.history.syncWithCloud({&cloud}));
        EXPECT_EQ(a.all().size(), 1u) << c.name;
        EXPECT_FALSE(a.history.uploadPending()) << c.name;
        const QString copy = dir.path() + QStringLiteral("/up.db");
        // The replaced cloud file must open as a database holding the one local event.
        files::writeAtomic(copy, *cloud.file(QStringLiteral("history.db")));
        Database up(copy);
        Statement st(up, QStringLiteral("SELECT count(*) FROM events"));
        ASSERT_TRUE(st.step()) << c.name;
        EXPECT_EQ(st.int64(0), 1) << c.name;
    }
    // A read that fails and a disconnect while the merge runs skip quietly as well.
    MemoryCloudStorage cloud;
    // Every read from this cloud fails with 500, since no count is given.
    cloud.failOn(Op::ReadFile, 500, QStringLiteral("boom"));
    // This new event sets the flag again, so the sync has something to upload.
    a.history.log(QStringLiteral("lock"), QStringLiteral("t"), kA);
    test::run(a.history.syncWithCloud({&cloud}));
    // The read failed, yet the upload went ahead and cleared the flag.
    EXPECT_FALSE(a.history.uploadPending());
    // The connection is still usable: no "remote" is left attached.
    MemoryCloudStorage other;
    // The other cloud holds exactly what was just uploaded, so merging it adds nothing. The result
    // is the open and lock events, 2 in all.
    other.putFile(QStringLiteral("history.db"), *cloud.file(QStringLiteral("history.db")));
    test::run(a.history.syncWithCloud({&other}));
    EXPECT_EQ(a.all().size(), 2u);
}
