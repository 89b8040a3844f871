// The two clouds in the application state: their place in the engine's list, connecting and
// disconnecting with the credentials in the real Secret Service, the stored sign-ins coming
// back at the next launch, and renewed Google tokens being stored.
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "fakes/fake_google_server.h"
#include "fakes/fake_yandex_server.h"
#include "fakes/scripted_browser.h"
#include "state/app_state.h"
#include "state/cloud_accounts.h"
#include "data/notes_repo.h"
#include "state/preferences.h"
#include "support/temp_home.h"
#include "sync/sync_manager.h"
#include "util/files.h"

using namespace quillon;

namespace {

class AppStateCloudsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString libPath = dir.path() + QStringLiteral("/lib");
    test::FakeGoogleServer google;
    test::FakeYandexServer yandex;
    test::ScriptedBrowser browser;
    QString service = QStringLiteral("quillon-test-") + QFileInfo(dir.path()).fileName();

    void SetUp() override
    {
        ASSERT_TRUE(google.start());
        ASSERT_TRUE(yandex.start());
        google.exportSettings();
        yandex.exportSettings();
        qputenv("QUILLON_PREFS_FILE", (dir.path() + QStringLiteral("/prefs.ini")).toUtf8());
        qputenv("QUILLON_KEYCHAIN_SERVICE", service.toUtf8());
        qunsetenv("QUILLON_SYNC_FOLDER");
    }

    std::unique_ptr<AppState> launch(AppDb &db)
    {
        auto state = std::make_unique<AppState>(db);
        state->setBrowserOpener(browser.opener());
        // What the home shell registers; the sync on launch waits for a chooser.
        state->setConflictPicker([](QString, int64_t, int64_t, std::optional<QString>,
                                    std::optional<QString>) -> QCoro::Task<ConflictChoice> {
            co_return ConflictChoice::useLocal;
        });
        const int64_t started = QDateTime::currentMSecsSinceEpoch();
        test::run(state->bootstrap());
        EXPECT_FALSE(state->bootError().has_value());
        // Let the sync on launch finish before the test goes on (an earlier launch's time is
        // read back from the preferences, so only a newer one counts).
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->lastSyncAt().value_or(0) >= started; }, 20000));
        return state;
    }
    std::optional<QString> stored(const QString &key)
    {
        CredentialStore store(nullptr, service);
        return test::run(store.read(key));
    }
};

TEST_F(AppStateCloudsTest, TheEngineWalksGoogleThenYandexThenTheFolder)
{
    qputenv("QUILLON_SYNC_FOLDER", (dir.path() + QStringLiteral("/folder")).toUtf8());
    AppDb db(libPath);
    const auto state = launch(db);
    QStringList ids;
    for (CloudStorage *c : state->sync().clouds())
        ids << c->id();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("google-drive"), QStringLiteral("yandex-disk"), QStringLiteral("local-folder")}));
    EXPECT_FALSE(state->googleConnected());
    EXPECT_FALSE(state->yandexConnected());
    qunsetenv("QUILLON_SYNC_FOLDER");
}

TEST_F(AppStateCloudsTest, YandexTokensAreCheckedBeforeTheyAreStoredAndComeBackAtLaunch)
{
    AppDb db(libPath);
    {
        const auto state = launch(db);
        EXPECT_THROW(test::run(state->connectYandexDisk(QStringLiteral("y0_rejected"))), Error);
        EXPECT_FALSE(state->yandexConnected());
        EXPECT_FALSE(state->yandexDisk().isConnected());
        EXPECT_EQ(stored(QStringLiteral("yandex_disk_token")), std::nullopt);

        const QString token = yandex.issueToken();
        int notified = 0;
        QObject::connect(state.get(), &AppState::changed, [&] { ++notified; });
        test::run(state->connectYandexDisk(token));
        EXPECT_TRUE(state->yandexConnected());
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(stored(QStringLiteral("yandex_disk_token")), std::optional<QString>(token));
        EXPECT_TRUE(yandex.exists(QStringLiteral("/Quillon")));
    }
    {
        files::writeAtomic(libPath + QStringLiteral("/hello.md"), "hello");
        const auto state = launch(db);
        EXPECT_TRUE(state->yandexConnected());
        // The sync on launch already carried the note to the connected cloud.
        EXPECT_EQ(yandex.content(QStringLiteral("/Quillon/hello.md")), QByteArray("hello"));
        test::run(state->disconnectYandexDisk());
        EXPECT_FALSE(state->yandexConnected());
        EXPECT_EQ(stored(QStringLiteral("yandex_disk_token")), std::nullopt);
    }
}

// After a cloud is connected, the merge brings notes written outside the application into the
// library and uploads everything; a merge that cannot reach the cloud fails, and says so.
TEST_F(AppStateCloudsTest, MergingTheLibraryIntoANewCloudRescansThenUploads)
{
    AppDb db(libPath);
    const auto state = launch(db);
    files::writeAtomic(libPath + QStringLiteral("/outside.md"), "written outside\nthe application");
    test::run(state->connectYandexDisk(yandex.issueToken()));
    const std::optional<int64_t> syncedBefore = state->lastSyncAt();

    yandex.injectFault(test::Fault::BadJson, 50);
    EXPECT_THROW(test::run(state->mergeLocalIntoCloud()), Error);
    EXPECT_EQ(state->lastSyncAt(), syncedBefore); // a failed pass is not recorded as a sync
    yandex.clearFaults();

    test::run(state->mergeLocalIntoCloud());
    EXPECT_EQ(yandex.content(QStringLiteral("/Quillon/outside.md")), QByteArray("written outside\nthe application"));
    bool listed = false;
    for (const Note &n : state->notes().listActive())
        listed = listed || n.filePath.endsWith(QLatin1String("outside.md"));
    EXPECT_TRUE(listed);
    EXPECT_NE(state->lastSyncAt(), syncedBefore);
}

TEST_F(AppStateCloudsTest, GoogleSignInIsStoredRenewedAndForgotten)
{
    AppDb db(libPath);
    {
        const auto state = launch(db);
        test::run(state->connectGoogleDrive());
        EXPECT_TRUE(state->googleConnected());
        EXPECT_EQ(browser.opened.size(), 1);
        EXPECT_FALSE(google.idAt(QStringLiteral("Quillon")).isEmpty());
        test::run(state->cloudAccounts().flush());
        EXPECT_TRUE(stored(QStringLiteral("gdrive_access")).value_or(QString()).startsWith(QStringLiteral("ya29.")));
        EXPECT_TRUE(stored(QStringLiteral("gdrive_refresh")).has_value());
        EXPECT_GT(stored(QStringLiteral("gdrive_expiry")).value_or(QStringLiteral("0")).toLongLong(),
                  QDateTime::currentMSecsSinceEpoch());
    }
    // An expiry already past: the first request of the next launch renews the token, and the
    // renewal is stored.
    {
        CredentialStore store(nullptr, service);
        test::run(store.write(QStringLiteral("gdrive_expiry"), QStringLiteral("1")));
    }
    const QString before = stored(QStringLiteral("gdrive_access")).value_or(QString());
    {
        files::writeAtomic(libPath + QStringLiteral("/g.md"), "to google");
        const auto state = launch(db);
        EXPECT_TRUE(state->googleConnected());
        EXPECT_EQ(google.refreshGrants(), 1);
        EXPECT_EQ(google.files().value(google.idAt(QStringLiteral("Quillon/g.md"))).content, QByteArray("to google"));
        test::run(state->cloudAccounts().flush());
        const QString after = stored(QStringLiteral("gdrive_access")).value_or(QString());
        EXPECT_NE(after, before);
        EXPECT_TRUE(after.startsWith(QStringLiteral("ya29.")));
        test::run(state->disconnectGoogleDrive());
        EXPECT_FALSE(state->googleConnected());
        for (const char *key : {"gdrive_access", "gdrive_refresh", "gdrive_expiry"})
            EXPECT_EQ(stored(QString::fromLatin1(key)), std::nullopt) << key;
    }
}

// With both clouds connected, notes go to both, and so do attachments (each cloud holds the
// whole library), but the history and search databases are exchanged with the first connected
// cloud only: Yandex Disk never sees a request for them.
TEST_F(AppStateCloudsTest, WithBothCloudsTheHistoryAndSearchGoToGoogleOnly)
{
    AppDb db(libPath);
    {
        const auto state = launch(db);
        test::run(state->connectGoogleDrive());
        test::run(state->connectYandexDisk(yandex.issueToken()));
        test::run(state->cloudAccounts().flush());
    }
    google.clearRequests();
    yandex.clearRequests();
    files::writeAtomic(libPath + QStringLiteral("/outside.md"), "written outside");
    const auto state = launch(db);
    ASSERT_TRUE(state->googleConnected());
    ASSERT_TRUE(state->yandexConnected());
    EXPECT_EQ(google.files().value(google.idAt(QStringLiteral("Quillon/outside.md"))).content, QByteArray("written outside"));
    EXPECT_EQ(yandex.content(QStringLiteral("/Quillon/outside.md")), QByteArray("written outside"));

    // A change logs history and indexes the note; the next sync pushes both databases.
    const Note note = test::run(state->createNote(std::nullopt));
    test::run(state->saveNote(note, QStringLiteral("a pushed note")));
    test::run(state->manualSync());
    auto onGoogle = [&](const char *name) { return !google.idAt(QStringLiteral("Quillon/") + QLatin1String(name)).isEmpty(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return onGoogle("history.db") && onGoogle("search.db"); }, 20000));

    files::writeAtomic(QFileInfo(note.filePath).absolutePath() + QStringLiteral("/pic.png"), "png bytes");
    test::run(state->uploadAttachmentToClouds(note, QStringLiteral("pic.png")));
    EXPECT_EQ(google.files().value(google.idAt(QStringLiteral("Quillon/pic.png"))).content, QByteArray("png bytes"));
    EXPECT_EQ(yandex.content(QStringLiteral("/Quillon/pic.png")), QByteArray("png bytes"));

    EXPECT_FALSE(yandex.exists(QStringLiteral("/Quillon/history.db")));
    EXPECT_FALSE(yandex.exists(QStringLiteral("/Quillon/search.db")));
    for (const test::FakeRequest &r : yandex.requests()) {
        const QString path = r.param(QStringLiteral("path"));
        EXPECT_FALSE(path.endsWith(QLatin1String("history.db")) || path.endsWith(QLatin1String("search.db")))
            << r.method.toStdString() << " " << path.toStdString();
    }
}

TEST_F(AppStateCloudsTest, WithoutAGoogleClientConnectingFailsAtOnce)
{
    qputenv("QUILLON_GOOGLE_CLIENT_ID", "");
    AppDb db(libPath);
    const auto state = launch(db);
    try {
        test::run(state->connectGoogleDrive());
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Google Drive is not configured"))) << e.text().toStdString();
    }
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_FALSE(state->googleConnected());
}

} // namespace
