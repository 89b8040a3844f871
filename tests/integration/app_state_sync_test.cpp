// The sync engine inside the application state: launch wiring (timer, sync on launch with a
// folder storage), manual sync, and the conflict resolver with its newer-wins fallback.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "state/app_state.h"
#include "sync/sync_manager.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "util/files.h"

using namespace quillon;

namespace {

class AppStateSyncTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString libPath = dir.path() + QStringLiteral("/lib");
    QString folderPath = dir.path() + QStringLiteral("/folder");

    void SetUp() override
    {
        qputenv("QUILLON_PREFS_FILE", (dir.path() + QStringLiteral("/prefs.ini")).toUtf8());
        qputenv("QUILLON_KEYCHAIN_SERVICE", ("quillon-test-" + QFileInfo(dir.path()).fileName()).toUtf8());
        qunsetenv("QUILLON_SYNC_FOLDER");
    }
    void TearDown() override { qunsetenv("QUILLON_SYNC_FOLDER"); }
};

TEST_F(AppStateSyncTest, LaunchStartsTheTimerAndSyncsWithAConfiguredFolder)
{
    QDir().mkpath(folderPath);
    files::writeAtomic(folderPath + QStringLiteral("/from-folder.md"), "hello");
    files::writeAtomic(libPath + QStringLiteral("/local.md"), "mine");
    qputenv("QUILLON_SYNC_FOLDER", folderPath.toUtf8());
    AppDb db(libPath);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError().has_value()) << state.bootError()->toStdString();
    // The sync on launch is started, not awaited: it records its time when it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().has_value(); }, 10000));
    EXPECT_TRUE(state.sync().timerActive());
    EXPECT_EQ(state.sync().interval(), std::chrono::minutes(30));
    EXPECT_EQ(files::readAll(libPath + QStringLiteral("/from-folder.md")), QByteArray("hello"));
    EXPECT_EQ(files::readAll(folderPath + QStringLiteral("/local.md")), QByteArray("mine"));

    state.setSyncIntervalMinutes(0);
    EXPECT_FALSE(state.sync().timerActive());
    state.setSyncIntervalMinutes(5);
    EXPECT_TRUE(state.sync().timerActive());
    EXPECT_EQ(state.sync().interval(), std::chrono::minutes(5));
}

TEST_F(AppStateSyncTest, ManualSyncTransfersThenRecordsItsTimeAndNotifies)
{
    QDir().mkpath(folderPath);
    qputenv("QUILLON_SYNC_FOLDER", folderPath.toUtf8());
    AppDb db(libPath);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().has_value(); }, 10000));
    files::writeAtomic(libPath + QStringLiteral("/later.md"), "later");
    int notified = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++notified; });
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    test::run(state.manualSync());
    EXPECT_EQ(files::readAll(folderPath + QStringLiteral("/later.md")), QByteArray("later"));
    EXPECT_GE(state.lastSyncAt().value_or(0), before);
    EXPECT_EQ(notified, 1);
}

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
        EXPECT_EQ(test::run(state.resolveConflict(QStringLiteral("n.md"), c.local, c.remote, std::nullopt, std::nullopt)),
                  c.expected);
    }
    QString askedPath;
    state.setConflictPicker([&](QString path, int64_t, int64_t, std::optional<QString>,
                                std::optional<QString>) -> QCoro::Task<ConflictChoice> {
        askedPath = path;
        co_return ConflictChoice::useLocal;
    });
    EXPECT_EQ(test::run(state.resolveConflict(QStringLiteral("a/n.md"), 1, 2, QStringLiteral("x"), QStringLiteral("y"))),
              ConflictChoice::useLocal);
    EXPECT_EQ(askedPath, QStringLiteral("a/n.md"));
    // A picker that fails (its window is gone): the rule decides.
    state.setConflictPicker([](QString, int64_t, int64_t, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<ConflictChoice> {
        throw Error(QStringLiteral("UI is gone"));
        co_return ConflictChoice::useLocal;
    });
    EXPECT_EQ(test::run(state.resolveConflict(QStringLiteral("n.md"), 1, 2, std::nullopt, std::nullopt)),
              ConflictChoice::useRemote);
}

} // namespace
