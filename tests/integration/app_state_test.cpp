// The launch's first steps, the settings with their defaults and setters, the move of cloud
// credentials from the plain preferences into the Secret Service, and failed launches.
// Runs against the real Secret Service of the test session (scripts/test starts it).
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "state/app_state.h"
#include "data/search_index_service.h"
#include "state/preferences.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {

// The fixture gives each test a temporary directory holding its own preferences file and library
// path.
class AppStateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString prefsPath = dir.path() + QStringLiteral("/prefs.ini");
    QString libPath = dir.path() + QStringLiteral("/lib");

    void SetUp() override
    {
        // AppState reads this variable, so it loads and saves the fixture's preferences file.
        qputenv("QUILLON_PREFS_FILE", prefsPath.toUtf8());
        // A keychain service name of its own per test keeps tests independent.
        qputenv("QUILLON_KEYCHAIN_SERVICE", ("quillon-test-" + QFileInfo(dir.path()).fileName()).toUtf8());
    }
    // This returns a separate Preferences on the same file, used to seed values before a launch or
    // to read back what AppState wrote.
    Preferences prefs() { return Preferences(prefsPath); }
};

// The home shell's registration: the sync on launch waits for a chooser that can ask.
void registerPicker(AppState &state)
{
    // This answers useLocal without asking; registering it lets the launch sync start.
    state.setConflictPicker([](QString, int64_t, int64_t, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<ConflictChoice> {
        co_return ConflictChoice::useLocal;
    });
}

} // namespace

TEST_F(AppStateTest, FreshLaunchUsesDefaultsAndCreatesTheLibrary)
{
    AppDb db(libPath);
    AppState state(db);
    registerPicker(state);
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError().has_value()) << state.bootError()->toStdString();
    // Bootstrap creates the library directory and the quillon.db database inside it.
    EXPECT_TRUE(QFile::exists(libPath + QStringLiteral("/quillon.db")));
    // Defaults: the agreement is not accepted, the media threshold is 60 days, the sync interval
    // is 30 minutes, notes open in edit mode and the last seen version is empty.
    EXPECT_FALSE(state.agreementAccepted());
    EXPECT_EQ(state.mediaThresholdDays(), 60);
    EXPECT_EQ(state.syncIntervalMinutes(), 30);
    EXPECT_EQ(state.themeSeedArgb(), 0xFF4C7DF0u);
    EXPECT_TRUE(state.openInEdit());
    EXPECT_EQ(state.lastSeenVersion(), QString());
    // With no cloud connected the sync on launch, started once a chooser is registered, still
    // completes and records its time.
    // The sync on launch runs in the background; it records its time when it ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().value_or(0) >= before; }, 10000));
    // No credentials are stored, so neither cloud reports itself as connected.
    EXPECT_FALSE(state.googleConnected());
    EXPECT_FALSE(state.yandexConnected());
}

TEST_F(AppStateTest, StoredSettingsAreRead)
{
    {
        Preferences p = prefs();
        p.setInt(QStringLiteral("sync_interval_minutes"), 0);
        // The seed is stored as a 64-bit integer and read back as the unsigned 32-bit ARGB value
        // 0xFF000000.
        p.setInt(QStringLiteral("theme_seed"), 0xFF000000LL);
        p.setBool(QStringLiteral("open_in_edit"), false);
        p.setBool(QStringLiteral("agreement_accepted"), true);
        p.setInt(QStringLiteral("media_threshold_days"), 7);
        p.setString(QStringLiteral("last_seen_version"), QStringLiteral("1.2.3"));
        // 1234 ms after the epoch is long past, so any new sync time is larger than it.
        p.setInt(QStringLiteral("last_sync_at"), 1234);
    }
    AppDb db(libPath);
    AppState state(db);
    registerPicker(state);
    test::run(state.bootstrap());
    // A stored 0 is kept and not replaced by the default of 30.
    EXPECT_EQ(state.syncIntervalMinutes(), 0);
    EXPECT_EQ(state.themeSeedArgb(), 0xFF000000u);
    EXPECT_FALSE(state.openInEdit());
    EXPECT_TRUE(state.agreementAccepted());
    EXPECT_EQ(state.mediaThresholdDays(), 7);
    EXPECT_EQ(state.lastSeenVersion(), QStringLiteral("1.2.3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.lastSyncAt().value_or(0) > 1234; }, 10000))
        << "the sync on launch replaced the stored time";
}

TEST_F(AppStateTest, SettersPersistAndNotifyExceptLastSeenVersion)
{
    AppDb db(libPath);
    AppState state(db);
    // No picker is registered, so the launch sync stays held back and emits no changed signal
    // while the spy is counting.
    test::run(state.bootstrap());
    QSignalSpy spy(&state, &AppState::changed);
    state.acceptAgreement();
    state.setMediaThresholdDays(10);
    state.setSyncIntervalMinutes(5);
    state.setThemeSeed(0xFF123456u);
    state.setOpenInEdit(false);
    // Each of the five setters above emits changed exactly once.
    EXPECT_EQ(spy.count(), 5);
    state.setLastSeenVersion(QStringLiteral("9.9"));
    // setLastSeenVersion persists its value, as checked below, but emits no signal.
    EXPECT_EQ(spy.count(), 5);

    Preferences p = prefs();
    EXPECT_EQ(p.getBool(QStringLiteral("agreement_accepted")), true);
    EXPECT_EQ(p.getInt(QStringLiteral("media_threshold_days")), 10);
    EXPECT_EQ(p.getInt(QStringLiteral("sync_interval_minutes")), 5);
    // The cast makes the expected value the same 64-bit type that getInt compares against.
    EXPECT_EQ(p.getInt(QStringLiteral("theme_seed")), int64_t(0xFF123456));
    EXPECT_EQ(p.getBool(QStringLiteral("open_in_edit")), false);
    EXPECT_EQ(p.getString(QStringLiteral("last_seen_version")), QStringLiteral("9.9"));
}

TEST_F(AppStateTest, CredentialsMoveFromPreferencesIntoTheSecretService)
{
    {
        Preferences p = prefs();
        // The tokens are seeded in plain text, as they would be left in the preferences file.
        p.setString(QStringLiteral("yandex_disk_token"), QStringLiteral("y-token"));
        p.setString(QStringLiteral("gdrive_access"), QStringLiteral("g-access"));
    }
    AppDb db(libPath);
    AppState state(db);
    test::run(state.bootstrap());
    EXPECT_TRUE(state.yandexConnected());
    EXPECT_TRUE(state.googleConnected());
    Preferences p = prefs();
    EXPECT_FALSE(p.contains(QStringLiteral("yandex_disk_token"))) << "no credential stays in the clear";
    EXPECT_FALSE(p.contains(QStringLiteral("gdrive_access")));
    QFile ini(prefsPath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The raw file bytes are checked as well, so the token cannot survive under some other key.
    EXPECT_FALSE(ini.readAll().contains("y-token"));

    // A second launch finds them in the secure store alone.
    AppDb db2(libPath);
    AppState again(db2);
    test::run(again.bootstrap());
    EXPECT_TRUE(again.yandexConnected());
    // The token read back from the secure store equals the one seeded in plain text.
    EXPECT_EQ(test::run(again.credentials()->read(QStringLiteral("yandex_disk_token"))), QStringLiteral("y-token"));

    test::run(again.credentials()->remove(QStringLiteral("yandex_disk_token")));
    // Once removed, a read of the token yields no value.
    EXPECT_FALSE(test::run(again.credentials()->read(QStringLiteral("yandex_disk_token"))).has_value());
}

TEST_F(AppStateTest, FailedLaunchesReportTheErrorAndKeepTheFile)
{
    struct Case {
        const char *name;
        // Each case prepares the failing situation on disk.
        std::function<QString()> prepare; // answers the library directory to use
    } cases[] = {
        {"library directory cannot be created",
         [&] {
             // A plain file sits where a directory is needed, so creating lib under it fails.
             QFile f(dir.path() + QStringLiteral("/plainfile"));
             f.open(QIODevice::WriteOnly);
             return dir.path() + QStringLiteral("/plainfile/lib");
         }},
        {"corrupt database",
         [&] {
             const QString l = dir.path() + QStringLiteral("/corrupt");
             QDir().mkpath(l);
             QFile f(l + QStringLiteral("/quillon.db"));
             f.open(QIODevice::WriteOnly);
             // The file holds 2048 filler bytes and is not a database.
             f.write(QByteArray(2048, '\x7f'));
             return l;
         }},
        {"newer schema",
         [&] {
             const QString l = dir.path() + QStringLiteral("/newer");
             QDir().mkpath(l);
             // This is a real database with one table and user version 7, which the case treats as
             // a schema newer than the application knows.
             Database d(l + QStringLiteral("/quillon.db"));
             d.exec(QStringLiteral("CREATE TABLE x (y)"));
             d.setUserVersion(7);
             return l;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString lib = c.prepare();
        QFile dbFile(lib + QStringLiteral("/quillon.db"));
        QByteArray before;
        // In the first case no database file exists, so before stays empty and the check that the
        // file is kept is skipped.
        if (dbFile.open(QIODevice::ReadOnly)) {
            before = dbFile.readAll();
            dbFile.close();
        }
        AppDb db(lib);
        AppState state(db);
        // Stdout is captured so the check below can find the bootstrap's FATAL log line.
        testing::internal::CaptureStdout();
        test::run(state.bootstrap());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(state.bootError().has_value());
        EXPECT_TRUE(state.bootError()->endsWith(QStringLiteral("\n\n")));
        EXPECT_NE(out.find("[bootstrap] FATAL: "), std::string::npos);
        // When a database file existed, its bytes are unchanged and no -wal file was created, so
        // the failed launch did not write to it.
        if (!before.isEmpty()) {
            ASSERT_TRUE(dbFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(dbFile.readAll(), before);
            EXPECT_FALSE(QFile::exists(lib + QStringLiteral("/quillon.db-wal")));
        }
    }
}

TEST_F(AppStateTest, LaunchIndexesNotesWrittenOutsideTheApplication)
{
    QDir().mkpath(libPath + QStringLiteral("/Inbox"));
    QFile f(libPath + QStringLiteral("/Inbox/handmade.md"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The unusual word guarantees exactly one hit in the search below.
    f.write("# Handmade\n\nmentions xylophonist somewhere in the body\n");
    f.close();
    AppDb db(libPath);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError().has_value());
    // The reconciliation is started, not waited for: let the event loop run it.
    QTRY_COMPARE_WITH_TIMEOUT(state.searchIndex().search(QStringLiteral("xylophonist")).size(), 1, 5000);
}
