// Attachment files beside the notes: media eviction by age and the media cache clearing (never
// a file no cloud holds), fetching missing files when a note opens, uploads, the storage
// figures, and the folder on this computer as a sync target (chosen, stored, migrated from the
// old build setting, counted as a cloud holding files).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "data/attachments_repo.h"
#include "data/library_services.h"
#include "data/library_worker.h"
#include "data/media_cleaner.h"
#include "fakes/memory_cloud.h"
#include "state/app_state.h"
#include "state/preferences.h"
#include "support/temp_home.h"
#include "sync/sync_manager.h"
#include "util/errors.h"
#include "util/files.h"

using namespace quillon;
using test::MemoryCloudStorage;

namespace {

constexpr int64_t kDay = int64_t(86400) * 1000;

int64_t daysAgo(int days) { return QDateTime::currentMSecsSinceEpoch() - days * kDay; }

class MediaTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/lib");
    QString folder = dir.path() + QStringLiteral("/mirror");

    void SetUp() override
    {
        qputenv("QUILLON_PREFS_FILE", (dir.path() + QStringLiteral("/prefs.ini")).toUtf8());
        qputenv("QUILLON_KEYCHAIN_SERVICE", ("quillon-test-" + QFileInfo(dir.path()).fileName()).toUtf8());
        qunsetenv("QUILLON_SYNC_FOLDER");
        QDir().mkpath(root);
        QDir().mkpath(folder);
    }
    void TearDown() override { qunsetenv("QUILLON_SYNC_FOLDER"); }

    // A note in sub-folder "Trips" with an attachment file beside it, last accessed at
    // `accessed`; answers the attachment's library-relative path.
    QString addAttachment(LibraryServices &lib, const QString &name, int64_t accessed, Note *noteOut = nullptr,
                          const QByteArray &bytes = "PNGDATA")
    {
        const Folder trips = lib.folders.byPath(QStringLiteral("Trips"))
                                 ? *lib.folders.byPath(QStringLiteral("Trips"))
                                 : lib.storage.createFolder(QStringLiteral("Trips"), std::nullopt);
        const Note note = lib.storage.createNote(trips.id, QStringLiteral("# ") + name + QStringLiteral("\n"));
        lib.attachments.create(name, note.id, accessed);
        files::writeAtomic(QFileInfo(note.filePath).absolutePath() + QLatin1Char('/') + name, bytes);
        if (noteOut)
            *noteOut = note;
        return QStringLiteral("Trips/") + name;
    }
    bool local(const QString &rel) const { return QFileInfo::exists(root + QLatin1Char('/') + rel); }
};

TEST_F(MediaTest, EvictionDeletesOnlyOldFilesThatAConnectedCloudHolds)
{
    LibraryServices lib(root);
    LibraryWorker worker(root);
    MemoryCloudStorage google(QStringLiteral("google-drive"));
    MemoryCloudStorage yandex(QStringLiteral("yandex-disk"));
    struct Case {
        const char *name;
        int ageDays;
        bool onGoogle, onYandex;
        bool evicted;
    };
    const Case cases[] = {
        {"61-on-google.png", 61, true, false, true},
        {"61-on-yandex.png", 61, false, true, true},
        {"59-on-both.png", 59, true, true, false},
        {"61-nowhere.png", 61, false, false, false},
        {"365-nowhere.png", 365, false, false, false},
    };
    for (const Case &c : cases) {
        const QString rel = addAttachment(lib, QString::fromLatin1(c.name), daysAgo(c.ageDays));
        if (c.onGoogle)
            google.putFile(rel, "x", 1000);
        if (c.onYandex)
            yandex.putFile(rel, "x", 1000);
    }
    // A row whose name leads outside the library is passed over (rows of a deleted note go
    // with it: the foreign key cascades).
    Note outside;
    addAttachment(lib, QStringLiteral("keep.png"), daysAgo(1), &outside);
    files::writeAtomic(dir.path() + QStringLiteral("/secret.txt"), "mine");
    lib.attachments.create(QStringLiteral("../../secret.txt"), outside.id, daysAgo(90));
    google.putFile(QStringLiteral("secret.txt"), "x", 1000);

    MediaCleaner cleaner(worker, [&] { return std::vector<CloudStorage *>{&google, &yandex}; });
    EXPECT_EQ(test::run(cleaner.run(60)), 2);
    for (const Case &c : cases)
        EXPECT_EQ(local(QStringLiteral("Trips/") + QString::fromLatin1(c.name)), !c.evicted) << c.name;
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/secret.txt")));
    // Rows stay: opening the note fetches the file again.
    EXPECT_EQ(lib.attachments.byFileName(QStringLiteral("61-on-google.png")).size(), 1u);

    // Disconnected or failing clouds hold nothing.
    const QString rel = addAttachment(lib, QStringLiteral("old.png"), daysAgo(100));
    google.putFile(rel, "x", 1000);
    yandex.putFile(rel, "x", 1000);
    google.disconnect();
    yandex.failOn(MemoryCloudStorage::Op::LastModified, 500);
    EXPECT_EQ(test::run(cleaner.run(60)), 0);
    EXPECT_TRUE(local(rel));
    // A failing Google Drive is passed over in favour of Yandex Disk.
    google.connect();
    google.failOn(MemoryCloudStorage::Op::LastModified, 503);
    yandex.clearFaults();
    EXPECT_EQ(test::run(cleaner.run(60)), 1);
    EXPECT_FALSE(local(rel));
}

TEST_F(MediaTest, ClearingTheCacheKeepsFilesNoCloudHoldsAndNotifies)
{
    Note note;
    {
        LibraryServices lib(root);
        const QString held = addAttachment(lib, QStringLiteral("held.png"), daysAgo(0), &note, QByteArray(3000, 'h'));
        addAttachment(lib, QStringLiteral("only-here.png"), daysAgo(400));
        files::writeAtomic(folder + QLatin1Char('/') + held, "copy");
        // An attachment of a trashed note is not touched, even when the cloud has it.
        Note trashed;
        const QString gone = addAttachment(lib, QStringLiteral("trashed.png"), daysAgo(0), &trashed);
        files::writeAtomic(folder + QLatin1Char('/') + gone, "copy");
        lib.storage.moveToTrash(trashed);
    }
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    int notified = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++notified; });

    // No target: nothing goes, and the listeners still hear of it.
    EXPECT_EQ(test::run(state.clearMediaCache()), 0);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(local(QStringLiteral("Trips/held.png")));

    test::run(state.connectSyncFolder(folder));
    notified = 0;
    EXPECT_EQ(test::run(state.clearMediaCache()), 3000);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(local(QStringLiteral("Trips/held.png")));
    EXPECT_TRUE(local(QStringLiteral("Trips/only-here.png")));
    EXPECT_TRUE(local(QStringLiteral("Trips/trashed.png")));

    // Opening the note fetches it again from the folder and makes it young again.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(test::run(state.ensureAttachmentsLocal(note)), 1);
    EXPECT_EQ(files::readAll(root + QStringLiteral("/Trips/held.png")), QByteArray("copy"));
    const auto rows = state.attachments().forNote(note.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GE(rows[0].lastAccessedAt, before);
}

TEST_F(MediaTest, OpeningANoteFetchesMissingFilesAndTouchesEveryRow)
{
    Note note;
    QString present, missing, nowhere;
    {
        LibraryServices lib(root);
        present = addAttachment(lib, QStringLiteral("present.png"), daysAgo(30), &note);
        missing = QStringLiteral("Trips/missing.png");
        nowhere = QStringLiteral("Trips/nowhere.png");
        lib.attachments.create(QStringLiteral("missing.png"), note.id, daysAgo(30));
        lib.attachments.create(QStringLiteral("nowhere.png"), note.id, daysAgo(30));
    }
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    // Without a connected target nothing can come, yet every row is marked as used.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(test::run(state.ensureAttachmentsLocal(note)), 0);
    for (const Attachment &a : state.attachments().forNote(note.id))
        EXPECT_GE(a.lastAccessedAt, before) << a.fileName.toStdString();

    test::run(state.connectSyncFolder(folder));
    files::writeAtomic(folder + QLatin1Char('/') + missing, "from-folder");
    EXPECT_EQ(test::run(state.ensureAttachmentsLocal(note)), 1);
    EXPECT_EQ(files::readAll(root + QLatin1Char('/') + missing), QByteArray("from-folder"));
    EXPECT_FALSE(local(nowhere));
    EXPECT_EQ(files::readAll(root + QLatin1Char('/') + present), QByteArray("PNGDATA"));
}

TEST_F(MediaTest, UploadsGoToEveryConnectedTarget)
{
    Note note;
    {
        LibraryServices lib(root);
        addAttachment(lib, QStringLiteral("drawing.svg"), daysAgo(0), &note, "<svg/>");
    }
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    test::run(state.uploadAttachmentToClouds(note, QStringLiteral("drawing.svg")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Trips/drawing.svg"))) << "no target yet";
    test::run(state.connectSyncFolder(folder));
    test::run(state.uploadAttachmentToClouds(note, QStringLiteral("drawing.svg")));
    EXPECT_EQ(files::readAll(folder + QStringLiteral("/Trips/drawing.svg")), QByteArray("<svg/>"));
    // A missing file or a name leading out uploads nothing and fails nothing.
    test::run(state.uploadAttachmentToClouds(note, QStringLiteral("absent.png")));
    test::run(state.uploadAttachmentToClouds(note, QStringLiteral("../../prefs.ini")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/prefs.ini")));
}

TEST_F(MediaTest, StorageFiguresCountHiddenFilesButNotLinks)
{
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    // The launch's background work (index, reconciliation) writes files for a moment: the
    // figures are taken once they hold still.
    std::pair<int64_t, int64_t> base = test::run(state.libraryStats());
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(100);
        const auto again = test::run(state.libraryStats());
        if (again == base)
            break;
        base = again;
    }
    const auto [baseFiles, baseBytes] = base;
    EXPECT_GT(baseFiles, 0) << "the database files are counted";
    files::writeAtomic(root + QStringLiteral("/a/b/note.md"), QByteArray(1000, 'n'));
    files::writeAtomic(root + QStringLiteral("/.hidden/x.bin"), QByteArray(24, 'x'));
    files::writeAtomic(dir.path() + QStringLiteral("/outside/big.bin"), QByteArray(100000, 'b'));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), root + QStringLiteral("/linked-dir")));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside/big.bin"), root + QStringLiteral("/linked.bin")));
    const auto [files, bytes] = test::run(state.libraryStats());
    EXPECT_EQ(files - baseFiles, 2);
    EXPECT_EQ(bytes - baseBytes, 1024);
    ASSERT_TRUE(QDir(root).removeRecursively());
    const auto [noFiles, noBytes] = test::run(state.libraryStats());
    EXPECT_EQ(noFiles, 0);
    EXPECT_EQ(noBytes, 0);
}

// Files and folders that come and go while the figures are taken (SQLite's journals beside the
// databases, a save through a temporary file) are no error: what is gone is not counted.
TEST_F(MediaTest, StorageFiguresHoldWhileFilesComeAndGo)
{
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    for (int i = 0; i < 20; ++i)
        files::writeAtomic(root + QStringLiteral("/kept/%1.md").arg(i), "kept");
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int round = 0; !stop; ++round) {
            const QString sub = root + QStringLiteral("/churn/%1").arg(round % 2);
            QDir().mkpath(sub);
            for (int i = 0; i < 50; ++i) {
                QFile f(sub + QStringLiteral("/%1-journal").arg(i));
                if (f.open(QIODevice::WriteOnly))
                    f.write("x");
            }
            QDir(sub).removeRecursively();
        }
    });
    int failures = 0;
    QString first;
    for (int i = 0; i < 400 && failures == 0; ++i) {
        try {
            const auto [count, bytes] = test::run(state.libraryStats());
            EXPECT_GE(count, 20);
        } catch (const std::exception &e) {
            ++failures;
            first = errorText(e);
        }
    }
    stop = true;
    churn.join();
    EXPECT_EQ(failures, 0) << first.toStdString();
}

TEST_F(MediaTest, TheSyncFolderIsChosenStoredAndMigratedOnce)
{
    // An older installation named the folder in the build setting: read once, then stored.
    qputenv("QUILLON_SYNC_FOLDER", folder.toUtf8());
    {
        AppDb db(root);
        AppState state(db);
        test::run(state.bootstrap());
        EXPECT_EQ(state.syncFolder(), folder);
        EXPECT_TRUE(state.syncFolderConnected());
        ASSERT_EQ(state.clouds().size(), 3u) << "Google Drive, Yandex Disk, the folder";
        EXPECT_EQ(state.clouds().back()->id(), QStringLiteral("local-folder"));
        EXPECT_EQ(state.sync().clouds(), state.clouds());
        EXPECT_EQ(state.prefs()->getString(QStringLiteral("sync_folder")), folder);
        state.disconnectSyncFolder();
        EXPECT_EQ(state.clouds().size(), 2u);
        EXPECT_EQ(state.sync().clouds(), state.clouds());
    }
    {
        // The user's choice holds from then on, whatever the old setting says.
        AppDb db(root);
        AppState state(db);
        test::run(state.bootstrap());
        EXPECT_EQ(state.syncFolder(), QString());
        EXPECT_EQ(state.clouds().size(), 2u);

        // Refusals change nothing: a missing folder, the library itself, a folder inside it.
        for (const QString &bad : {dir.path() + QStringLiteral("/absent"), root, root + QStringLiteral("/Sub"),
                                   dir.path()}) {
            QDir().mkpath(root + QStringLiteral("/Sub"));
            EXPECT_THROW(test::run(state.connectSyncFolder(bad)), Error) << bad.toStdString();
            EXPECT_EQ(state.syncFolder(), QString());
        }
        int notified = 0;
        QObject::connect(&state, &AppState::changed, [&] { ++notified; });
        test::run(state.connectSyncFolder(folder));
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(state.syncFolder(), QFileInfo(folder).canonicalFilePath());
        // Unmounted: chosen but not connected; the cloud marks leave it out.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        EXPECT_FALSE(state.syncFolderConnected());
        EXPECT_FALSE(state.syncFolder().isEmpty());
    }
    qunsetenv("QUILLON_SYNC_FOLDER");
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    EXPECT_FALSE(state.syncFolder().isEmpty()) << "kept while the drive is away";
}

TEST_F(MediaTest, LaunchEvictsOldMediaThatTheSyncFolderHolds)
{
    {
        LibraryServices lib(root);
        for (const auto &[name, age, inFolder] :
             {std::tuple{"61-held.png", 61, true}, std::tuple{"59-held.png", 59, true},
              std::tuple{"61-unheld.png", 61, false}}) {
            const QString rel = addAttachment(lib, QString::fromLatin1(name), daysAgo(age));
            if (inFolder)
                files::writeAtomic(folder + QLatin1Char('/') + rel, "copy");
        }
        Preferences(dir.path() + QStringLiteral("/prefs.ini")).setString(QStringLiteral("sync_folder"), folder);
    }
    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    EXPECT_EQ(state.mediaThresholdDays(), 60);
    // Started, not awaited: the splash never waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !local(QStringLiteral("Trips/61-held.png")); }, 10000));
    EXPECT_TRUE(local(QStringLiteral("Trips/59-held.png")));
    EXPECT_TRUE(local(QStringLiteral("Trips/61-unheld.png")));
}

} // namespace
