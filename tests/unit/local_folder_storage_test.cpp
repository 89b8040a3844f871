// The folder storage against the storage contract: listings, missing items, deletion,
// disconnection, a missing folder, and paths that try to leave the folder.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include "support/temp_home.h"
#include "sync/local_folder_storage.h"
#include "util/files.h"

using namespace quillon;

namespace {

// Members initialise in declaration order: the temporary dir, then the folder path inside it, then
// the storage on that path. Each test gets a fresh folder, which the storage does not create
// itself.
class FolderStorageTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir = tmp.path() + QStringLiteral("/Nextcloud");
    LocalFolderStorage storage{dir};

    // The folder is created here because the storage refuses to work on a missing folder and never
    // makes it.
    void SetUp() override { QDir().mkpath(dir); }

    // Runs the task and returns the text of an error of type E. Any other exception comes back as
    // "wrong error type: …" and success as "no error", so a wrong outcome fails the comparison
    // with a readable value instead of aborting the test. E is caught first, so a subtype of
    // std::exception is still matched as E.
    template <typename E, typename T> QString errorOf(QCoro::Task<T> &&task)
    {
        try {
            test::run(std::move(task));
        } catch (const E &e) {
            return e.text();
        } catch (const std::exception &e) {
            return QStringLiteral("wrong error type: ") + QString::fromUtf8(e.what());
        }
        return QStringLiteral("no error");
    }
};

TEST_F(FolderStorageTest, ListsDirectChildrenWithTimesAndCreatesParentsOnWrite)
{
    EXPECT_TRUE(test::run(storage.list(QString())).empty()) << "an empty root lists nothing";
    test::run(storage.writeFile(QStringLiteral("a.md"), "note"));
    test::run(storage.ensureDir(QStringLiteral("a")));
    // Only "a" exists beforehand, so the write itself must create "a/b".
    test::run(storage.writeFile(QStringLiteral("a/b/c.md"), "deep"));
    const auto root = test::run(storage.list(QString()));
    // Only direct children appear: "a" and "a.md", not "a/b" or its file, with "a" ordered before
    // "a.md".
    ASSERT_EQ(root.size(), size_t(2));
    EXPECT_EQ(root[0].path, QStringLiteral("a"));
    EXPECT_TRUE(root[0].isDir);
    EXPECT_EQ(root[1].path, QStringLiteral("a.md"));
    EXPECT_FALSE(root[1].isDir);
    EXPECT_EQ(root[1].modifiedMs, test::run(storage.lastModified(QStringLiteral("a.md"))));
    EXPECT_TRUE(root[1].modifiedMs.has_value());
    const auto sub = test::run(storage.list(QStringLiteral("a")));
    ASSERT_EQ(sub.size(), size_t(1));
    // Entries of a sub-listing carry paths from the storage root, not from the listed folder.
    EXPECT_EQ(sub[0].path, QStringLiteral("a/b"));
    EXPECT_EQ(test::run(storage.readFile(QStringLiteral("a/b/c.md"))), QByteArray("deep"));
}

TEST_F(FolderStorageTest, ANameThatIsNotUtf8IsLeftOutAndSaidSo)
{
    test::run(storage.writeFile(QStringLiteral("fine.md"), "ok"));
    // The file is made with the C library from raw bytes, bypassing Qt's name encoding, so the
    // folder holds a name that is not valid UTF-8.
    const QByteArray bad = QFile::encodeName(dir) + "/caf\xE9.md";
    FILE *f = std::fopen(bad.constData(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    ::testing::internal::CaptureStdout();
    const auto entries = test::run(storage.list(QString()));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(entries.size(), size_t(1));
    EXPECT_EQ(entries[0].path, QStringLiteral("fine.md"));
    EXPECT_NE(out.find("[sync] skipped "), std::string::npos) << out;
    EXPECT_NE(out.find("is not valid UTF-8"), std::string::npos) << out;
}

TEST_F(FolderStorageTest, MissingItemsAndRepeatedDeletes)
{
    // A missing item reads as no time rather than as an error.
    EXPECT_EQ(test::run(storage.lastModified(QStringLiteral("none.md"))), std::nullopt);
    // The reason is the system's, not Qt's "Unknown error" of a file never opened.
    EXPECT_EQ(errorOf<Error>(storage.readFile(QStringLiteral("none.md"))),
              QStringLiteral("Folder read: none.md: No such file or directory"));
    // A directory named like a note makes the read fail for a reason other than absence. The
    // message must still carry a real reason.
    QDir(dir).mkpath(QStringLiteral("dir.md"));
    const QString notAFile = errorOf<Error>(storage.readFile(QStringLiteral("dir.md")));
    EXPECT_TRUE(notAFile.startsWith(QStringLiteral("Folder read: dir.md: "))) << notAFile.toStdString();
    EXPECT_FALSE(notAFile.contains(QStringLiteral("Unknown error"))) << notAFile.toStdString();
    test::run(storage.writeFile(QStringLiteral("x/y.md"), "y"));
    // Deleting a folder takes its contents with it. The second delete of the now missing path must
    // also succeed.
    test::run(storage.deleteFile(QStringLiteral("x")));
    test::run(storage.deleteFile(QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/x")));
}

TEST_F(FolderStorageTest, DisconnectedOrMissingFolderRefusesEveryOperation)
{
    storage.disconnect();
    EXPECT_FALSE(storage.isConnected());
    // While disconnected, even a listing fails with CloudAuthRequired rather than returning an
    // empty result.
    EXPECT_EQ(errorOf<CloudAuthRequired>(storage.list(QString())), QStringLiteral("Cloud auth required: Nextcloud"));
    EXPECT_EQ(errorOf<CloudAuthRequired>(storage.writeFile(QStringLiteral("a.md"), "x")),
              QStringLiteral("Cloud auth required: Nextcloud"));
    storage.reconnect();
    EXPECT_TRUE(storage.isConnected());
    // After reconnecting, removing the folder alone turns isConnected false again.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    // An unmounted drive must not look like a cloud where every note was deleted.
    EXPECT_FALSE(storage.isConnected());
    // The missing-folder error names the full folder path, both from ensureRootFolder and from a
    // write.
    EXPECT_EQ(errorOf<CloudFolderMissing>(storage.ensureRootFolder()), QStringLiteral("Cloud folder missing: ") + dir);
    EXPECT_EQ(errorOf<CloudFolderMissing>(storage.writeFile(QStringLiteral("a.md"), "x")),
              QStringLiteral("Cloud folder missing: ") + dir);
    EXPECT_FALSE(QFile::exists(dir)) << "the storage never creates its folder";
}

TEST_F(FolderStorageTest, PathsThatLeaveTheFolderAreRefused)
{
    QTemporaryDir outside;
    // A symlink inside the folder points to another temporary directory, to check that paths
    // cannot escape through it.
    ASSERT_TRUE(QFile::link(outside.path(), dir + QStringLiteral("/link")));
    // The bad paths cover a parent step, an absolute path, a backslash, a nested escape with "..",
    // a path through the link, and the link itself.
    for (const char *bad : {"../x.md", "/etc/x.md", "a\\b.md", "a/../../x.md", "link/x.md", "link"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(errorOf<Error>(storage.writeFile(QString::fromUtf8(bad), "x")).contains(QStringLiteral("unsafe path")));
        EXPECT_TRUE(errorOf<Error>(storage.deleteFile(QString::fromUtf8(bad))).contains(QStringLiteral("unsafe path")));
    }
    // An empty target shows nothing was written through the link. Its continued existence shows
    // deleting "link" did not remove what it points to.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_TRUE(QFile::exists(outside.path()));
    const auto listed = test::run(storage.list(QString()));
    EXPECT_TRUE(listed.empty()) << "links are not listed";
}

TEST_F(FolderStorageTest, DeletionsGoToTheFolderTrashAndHiddenNamesAreNeverListed)
{
    test::run(storage.writeFile(QStringLiteral("a/n.md"), "note"));
    // files::writeAtomic plants a hidden folder and a hidden file directly, bypassing the storage.
    files::writeAtomic(dir + QStringLiteral("/.stversions/old.md"), "other tool");
    files::writeAtomic(dir + QStringLiteral("/a/.draft.md"), "hidden");
    test::run(storage.deleteFile(QStringLiteral("a/n.md")));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/a/n.md")));
    const QString trash = dir + QLatin1Char('/') + QLatin1String(LocalFolderStorage::kTrashName);
    // The trash holds one folder per deletion, named by a stamp that parseTrashStamp turns back
    // into milliseconds.
    const QStringList stamps = QDir(trash).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(stamps.size(), 1);
    const auto at = LocalFolderStorage::parseTrashStamp(stamps[0]);
    ASSERT_TRUE(at);
    // The stamp must be within a minute of now.
    EXPECT_LE(std::llabs(*at - QDateTime::currentMSecsSinceEpoch()), 60000);
    EXPECT_EQ(files::readAll(trash + QLatin1Char('/') + stamps[0] + QStringLiteral("/a/n.md")), QByteArray("note"))
        << "kept under its relative path";
    const auto root = test::run(storage.list(QString()));
    ASSERT_EQ(root.size(), size_t(1)) << "neither the trash nor other tools' hidden folders are items";
    EXPECT_EQ(root[0].path, QStringLiteral("a"));
    EXPECT_TRUE(test::run(storage.list(QStringLiteral("a"))).empty());
    // The cutoff is exclusive. Purging at the stamp's own time keeps the entry, and purging one
    // millisecond later removes it.
    EXPECT_EQ(test::run(storage.purgeTrash(*at)), 0) << "nothing older than the cutoff";
    EXPECT_EQ(test::run(storage.purgeTrash(*at + 1)), 1);
    EXPECT_FALSE(QFile::exists(trash + QLatin1Char('/') + stamps[0]));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/.stversions/old.md"))) << "only its own entries are purged";
}

TEST_F(FolderStorageTest, AWriteKeepsTheEditTimeAndAFailedListingIsAnError)
{
    const int64_t edited = 1700000000123;
    // writeFileAt returns the time it stored, which must be the given edit time and not the wall
    // clock.
    EXPECT_EQ(test::run(storage.writeFileAt(QStringLiteral("n.md"), "x", edited)), edited);
    EXPECT_EQ(test::run(storage.lastModified(QStringLiteral("n.md"))), edited);
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/n.md")).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther)
        << "a note file gets the usual mode";
    // A listing that cannot be read is never an empty folder.
    EXPECT_TRUE(errorOf<Error>(storage.list(QStringLiteral("n.md"))).startsWith(QStringLiteral("Folder list: ")));
}

// A write decided from a listing must not replace what another library wrote after it.
TEST_F(FolderStorageTest, ConditionalWritesNeverReplaceWhatAppearedOrChangedSinceTheListing)
{
    const QString n = QStringLiteral("n.md");
    const int64_t t0 = 1700000000000;
    // Each row gives the file's state before the write, the condition taken from a listing, and
    // whether the write must go through.
    struct Case {
        const char *name;
        std::optional<QByteArray> before; // the file before the write; none: absent
        WriteCondition expected;
        bool writes;
    };
    const std::vector<Case> cases{
        {"a new note where none is", std::nullopt, WriteCondition::newItem(), true},
        {"a new note where another library just created one", QByteArray("theirs"), WriteCondition::newItem(), false},
        {"a change over the version listed", QByteArray("listed"), WriteCondition::unchangedSince(t0), true},
        {"a change over a version written since the listing", QByteArray("theirs"),
         WriteCondition::unchangedSince(t0 - 5), false},
        {"a listing without times cannot be checked", QByteArray("listed"), WriteCondition::unchangedSince(std::nullopt),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts without the file, so rows do not leak into one another.
        QFile::remove(dir + QLatin1Char('/') + n);
        if (c.before)
            test::run(storage.writeFileAt(n, *c.before, t0));
        if (c.writes) {
            // The time t0 + 9 differs from t0, so a successful write is visible in both content
            // and time.
            EXPECT_EQ(test::run(storage.writeFileIf(n, "mine", t0 + 9, c.expected)), t0 + 9);
            EXPECT_EQ(test::run(storage.readFile(n)), QByteArray("mine"));
        } else {
            EXPECT_EQ(errorOf<CloudItemChanged>(storage.writeFileIf(n, "mine", t0 + 9, c.expected)),
                      QStringLiteral("Cloud item changed meanwhile: n.md"));
            // A refused write must leave both the old content and its time t0 untouched.
            EXPECT_EQ(test::run(storage.readFile(n)), *c.before);
            EXPECT_EQ(test::run(storage.lastModified(n)), t0);
        }
        // QStringList::filter matches substrings, so any leftover hidden sibling containing
        // ".n.md" would appear here. "n.md" itself does not match.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".n.md")), QStringList())
            << "no temporary file is left";
    }
}

} // namespace
