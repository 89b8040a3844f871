// The sync engine inside the application state: launch wiring (timer, sync on launch with a
// folder storage), manual sync, and the conflict resolver with its newer-wins fallback.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state/preferences.h"
#include "sync/sync_manager.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "util/files.h"

using namespace quillon;

namespace {

// The fixture keeps the preferences file, the library and the sync folder inside one temporary
// directory, so each test starts empty and leaves nothing behind.
class AppStateSyncTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString libPath = dir.path() + QStringLiteral("/lib");
    QString folderPath = dir.path() + QStringLiteral("/folder");

    void SetUp() override
    {
        // This runs before each test body, so every AppState built there reads and writes this
        // file instead of the user's preferences.
        qputenv("QUILLON_PREFS_FILE", (dir.path() + QStringLiteral("/prefs.ini")).toUtf8());
        // The keychain service name comes from the temporary directory's unique name, so stored
        // credentials never carry over between tests.
        qputenv("QUILLON_KEYCHAIN_SERVICE", ("quillon-test-" + QFileInfo(dir.path()).fileName()).toUtf8());
        // This is cleared here and again in TearDown, so only the tests that set it get a folder
        // target and none inherits one from an earlier test.
        qunsetenv("QUILLON_SYNC_FOLDER");
    }
    void TearDown() override { qunsetenv("QUILLON_SYNC_FOLDER"); }

    // What the home shell registers: a chooser that can ask.
    static void registerPicker(AppState &state)
    {
        // The picker answers useLocal without asking anything; what matters is that a picker is
        // registered, since the launch sync waits for one.
        state.setConflictPicker([](QString, int64_t, int64_t, std::optional<QString>,
                                   std::optional<QString>) -> QCoro::Task<ConflictChoice> {
            co_return ConflictChoice::useLocal;
        });
    }
};

TEST_F(AppStateSyncTest, LaunchStartsTheTimerAndSyncsWithAConfiguredFolder)
{
    QDir().mkpath(folderPath);
    files::writeAtomic(folderPath + QStringLiteral("/from-folder.md"), "hello");
    files::writeAtomic(libPath + QStringLiteral("/local.md"), "mine");
    qputenv("QUILLON_SYNC_FOLDER", folderPath.toUtf8());
    AppDb db(libPath);
    AppState state(db);
    // test::run drives the bootstrap coroutine until it finishes, so bootError is settled by the
    // next line.
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError().has_value()) << state.bootError()->toStdString();
    // The sync on launch waits until a conflict could be asked.
    QTest::qWait(200);
    // After 200 ms with no picker, no sync time is recorded and nothing has come in from the
    // folder, which shows the launch sync is still held back.
    EXPECT_FALSE(state.lastSyncAt().has_value()) << "no one could answer a conflict yet";
    EXPECT_FALSE(QFileInfo::exists(libPath + QStringLiteral("/from-folder.md")));
    registerPicker(state);
    // Then it is started, not awaited: it records its time when it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().has_value(); }, 10000));
    EXPECT_TRUE(state.sync().timerActive());
    // 30 minutes is the default interval that a fresh launch reads when no interval is stored.
    EXPECT_EQ(state.sync().interval(), std::chrono::minutes(30));
    // Both directions ran: the folder's file reached the library and the library's file reached
    // the folder.
    EXPECT_EQ(files::readAll(libPath + QStringLiteral("/from-folder.md")), QByteArray("hello"));
    EXPECT_EQ(files::readAll(folderPath + QStringLiteral("/local.md")), QByteArray("mine"));

    // An interval of 0 stops the timer, and a nonzero value starts it again with the new interval.
    state.setSyncIntervalMinutes(0);
    EXPECT_FALSE(state.sync().timerActive());
    state.setSyncIntervalMinutes(5);
    EXPECT_TRUE(state.sync().timerActive());
    EXPECT_EQ(state.sync().interval(), std::chrono::minutes(5));
}

// No sync folder is set and no cloud is connected, so the launch sync has no target to transfer
// with.
TEST_F(AppStateSyncTest, WithNoTargetTheLaunchSyncStillRecordsItsTime)
{
    AppDb db(libPath);
    AppState state(db);
    int notified = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++notified; });
    // The time taken before bootstrap proves that the recorded sync time is a fresh
    // epoch-millisecond value and not one left from before.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError().has_value()) << state.bootError()->toStdString();
    for (CloudStorage *cloud : state.clouds())
        EXPECT_FALSE(cloud->isConnected()) << cloud->id().toStdString();
    registerPicker(state);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().has_value(); }, 10000));
    EXPECT_GE(*state.lastSyncAt(), before);
    // The recorded time is also persisted under last_sync_at, so the next launch can read it.
    EXPECT_EQ(state.prefs()->getInt(QStringLiteral("last_sync_at")), state.lastSyncAt());
    // The check is "at least 2" rather than an exact count, because other notifications may come
    // during the launch.
    EXPECT_GE(notified, 2) << "the launch and the sync on launch both notify";
}

TEST_F(AppStateSyncTest, ManualSyncTransfersThenRecordsItsTimeAndNotifies)
{
    QDir().mkpath(folderPath);
    qputenv("QUILLON_SYNC_FOLDER", folderPath.toUtf8());
    AppDb db(libPath);
    AppState state(db);
    // The picker is registered before bootstrap here, so the launch sync starts at once; the wait
    // lets it finish before the manual sync begins.
    registerPicker(state);
    test::run(state.bootstrap());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().has_value(); }, 10000));
    // This file is written after the launch sync, so only the manual sync can carry it into the
    // folder.
    files::writeAtomic(libPath + QStringLiteral("/later.md"), "later");
    int notified = 0;
    // The counter is connected after the launch, so it counts only the manual sync, which must
    // notify exactly once.
    QObject::connect(&state, &AppState::changed, [&] { ++notified; });
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    test::run(state.manualSync());
    EXPECT_EQ(files::readAll(folderPath + QStringLiteral("/later.md")), QByteArray("later"));
    // value_or(0) makes a missing time fail this comparison.
    EXPECT_GE(state.lastSyncAt().value_or(0), before);
    EXPECT_EQ(notified, 1);
}

// No bootstrap is needed here, because resolveConflict works on a freshly constructed state.
TEST_F(AppStateSyncTest, ResolverAsksThePickerAndFallsBackToTheNewerVersion)
{
    AppDb db(libPath);
    AppState state(db);
    struct Case {
        int64_t local, remote;
        ConflictChoice expected;
    };
    // No picker: newer wins, equal times keep the local file.
    for (const Case &c : {Case{1, 2, ConflictChoice::useRemote}, Case{2, 1, ConflictChoice::useLocal},
                          Case{5, 5, ConflictChoice::useLocal}}) {
        const ConflictDecision d =
            test::run(state.resolveConflict(QStringLiteral("n.md"), c.local, c.remote, std::nullopt, std::nullopt));
        EXPECT_EQ(d.choice, c.expected);
        EXPECT_FALSE(d.byUser) << "decided alone: the engine keeps the other text";
    }
    QString askedPath;
    // The picker captures askedPath by reference, so the test can check that the path is passed
    // through unchanged.
    state.setConflictPicker([&](QString path, int64_t, int64_t, std::optional<QString>,
                                std::optional<QString>) -> QCoro::Task<ConflictChoice> {
        askedPath = path;
        co_return ConflictChoice::useLocal;
    });
    const ConflictDecision asked =
        test::run(state.resolveConflict(QStringLiteral("a/n.md"), 1, 2, QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_EQ(asked.choice, ConflictChoice::useLocal);
    // byUser is true because the picker answered, even though its useLocal goes against the
    // newer-wins rule, which would pick remote since 2 is greater than 1.
    EXPECT_TRUE(asked.byUser);
    EXPECT_EQ(askedPath, QStringLiteral("a/n.md"));
    // A picker that fails (its window is gone): the rule decides.
    state.setConflictPicker([](QString, int64_t, int64_t, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<ConflictChoice> {
        // The co_return below makes the lambda a coroutine, so the exception comes out when the
        // task is awaited inside resolveConflict and not when the picker is called.
        throw Error(QStringLiteral("UI is gone"));
        co_return ConflictChoice::useLocal;
    });
    const ConflictDecision failed =
        test::run(state.resolveConflict(QStringLiteral("n.md"), 1, 2, std::nullopt, std::nullopt));
    // The fallback applies the rule: remote time 2 is newer than local 1, so the choice is
    // useRemote, decided without the user.
    EXPECT_EQ(failed.choice, ConflictChoice::useRemote);
    EXPECT_FALSE(failed.byUser);
}

TEST_F(AppStateSyncTest, AMassDeletionAsksTheRegisteredAskerAndFailsWithoutOne)
{
    QDir().mkpath(folderPath);
    qputenv("QUILLON_SYNC_FOLDER", folderPath.toUtf8());
    AppDb db(libPath);
    AppState state(db);
    registerPicker(state);
    test::run(state.bootstrap());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().has_value(); }, 10000));
    // These four notes go into the folder with the next manual sync, so after it both sides hold
    // all four.
    for (int i = 0; i < 4; ++i)
        files::writeAtomic(libPath + QStringLiteral("/n%1.md").arg(i), "n");
    test::run(state.manualSync());
    // The folder is emptied (an unmounted drive): without an answer nothing is deleted.
    ASSERT_TRUE(QDir(folderPath).removeRecursively());
    QDir().mkpath(folderPath);
    EXPECT_THROW(test::run(state.manualSync()), MassDeleteRefused);
    EXPECT_TRUE(QFileInfo::exists(libPath + QStringLiteral("/n0.md")));
    int asked = 0;
    // Only the address of owner matters: it is the key that clearDeletionAsker later uses to
    // remove this asker.
    const int owner = 0;
    state.setDeletionAsker(
        [&](DeletionPlan plan) -> QCoro::Task<bool> {
            ++asked;
            // The plan counts the four notes in the library that the deletion would remove.
            EXPECT_EQ(plan.inLibrary, 4);
            // Answering false refuses, so the sync still throws, the asker has been called exactly
            // once and n3.md survives.
            co_return false;
        },
        &owner);
    EXPECT_THROW(test::run(state.manualSync()), MassDeleteRefused);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(libPath + QStringLiteral("/n3.md")));
    // The asker captures the test's locals by reference, so it is removed here before they go out
    // of scope.
    state.clearDeletionAsker(&owner);
}

// Closing the application while its sync on launch runs: the state stops the pass at its next
// step and waits for it before the library, the storage and the engine go (under ASan a pass
// resumed afterwards is a use-after-free). Every file is whole on both sides, and the next
// launch finishes the job.
TEST_F(AppStateSyncTest, DestroyedDuringASyncThePassStopsAndEveryFileIsWhole)
{
    // 400 notes make the pass long enough for the destruction to land in its middle.
    constexpr int kNotes = 400; // several batches of transfers
    QDir().mkpath(folderPath);
    QMap<QString, QByteArray> notes;
    for (int i = 0; i < kNotes; ++i) {
        // The names are zero-padded to three digits, for example 7 becomes n007.md, so the keys in
        // both maps match.
        const QString name = QStringLiteral("n%1.md").arg(i, 3, 10, QLatin1Char('0'));
        notes.insert(name, "note " + QByteArray::number(i));
        files::writeAtomic(libPath + QLatin1Char('/') + name, notes.value(name));
    }
    // Only top-level .md files are read, which is where every note in this test lives.
    auto notesIn = [](const QString &dir) {
        QMap<QString, QByteArray> out;
        for (const QString &name : QDir(dir).entryList({QStringLiteral("*.md")}, QDir::Files))
            out.insert(name, files::readAll(dir + QLatin1Char('/') + name));
        return out;
    };
    qputenv("QUILLON_SYNC_FOLDER", folderPath.toUtf8());
    // db is created outside the block so it outlives the destroyed state and serves the next
    // launch.
    AppDb db(libPath);
    {
        // The state is on the heap so it can be destroyed at a chosen moment, while its sync pass
        // is running.
        auto state = std::make_unique<AppState>(db);
        test::run(state->bootstrap());
        ASSERT_FALSE(state->bootError().has_value()) << state->bootError()->toStdString();
        bool transferring = false;
        // syncActivity is taken as the sign that transfers have begun, so the reset below happens
        // mid-pass.
        QObject::connect(state.get(), &AppState::syncActivity, [&] { transferring = true; });
        registerPicker(*state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return transferring; }, 10000));
        // reset destroys the state here, and by the test's premise the destructor stops the pass
        // and waits for it.
        state.reset();
    }
    const QMap<QString, QByteArray> copied = notesIn(folderPath);
    EXPECT_GT(copied.size(), 0);
    // The pass stopped partway: some notes reached the folder, but not all 400.
    EXPECT_LT(copied.size(), kNotes) << "the pass stopped before its end";
    // Each copied file matches its source byte for byte, so no file on the folder side was cut
    // short.
    for (auto it = copied.cbegin(); it != copied.cend(); ++it)
        EXPECT_EQ(it.value(), notes.value(it.key())) << it.key().toStdString();
    // The library itself is untouched by the interrupted pass.
    EXPECT_EQ(notesIn(libPath), notes);

    AppState next(db);
    registerPicker(next);
    test::run(next.bootstrap());
    // The second launch finishes the remaining transfers, so it gets a longer 30 s wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.lastSyncAt().has_value(); }, 30000));
    EXPECT_EQ(notesIn(folderPath), notes);
}

} // namespace
