// The library database: creation, upgrade, refusal of bad files, and the repositories.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/notes_repo.h"
#include "data/tags_repo.h"

using namespace quillon;

namespace {

// Lists the names of the tables or indexes that the schema itself made, leaving out SQLite's
// internal objects whose names start with sqlite_, and sorts them so the tests can compare against
// a fixed list.
QStringList names(Database &db, const char *type)
{
    Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' "
                                    "ORDER BY name"));
    st.bind(1, QString::fromLatin1(type));
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

// Builds a note row whose text fields come from its id, so id "n1" gives the title "Title n1" and
// the first line "first n1"; with no folder given, the note sits at the top level.
Note makeNote(const QString &id, const QString &path, int64_t opened, std::optional<QString> folder = {})
{
    Note n;
    n.id = id;
    n.folderId = folder;
    n.title = QStringLiteral("Title ") + id;
    n.firstLine = QStringLiteral("first ") + id;
    n.filePath = path;
    n.createdAt = 1;
    n.updatedAt = 2;
    n.openedAt = opened;
    return n;
}

// Each test gets a fresh temporary directory, and the library is rooted at its lib subfolder,
// where open puts quillon.db.
class LibraryDbTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
};

} // namespace

TEST_F(LibraryDbTest, FreshCreationHasSchemaVersion2WithAllTablesAndIndexes)
{
    Database &c = db.open();
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/lib/quillon.db")));
    EXPECT_EQ(c.userVersion(), 2);
    // The nine tables of the shared schema, plus this computer's own note_files beside them.
    EXPECT_EQ(names(c, "table"), (QStringList{"attachment_blobs", "attachments", "folders", "note_bodies",
                                              "note_files", "note_tags", "notes", "sync_state", "tags"}));
    EXPECT_EQ(names(c, "index"), (QStringList{"idx_notes_deleted", "idx_notes_folder"}));
    EXPECT_EQ(&db.open(), &c) << "open answers the same connection";
    // SQLite keeps foreign key enforcement per connection and leaves it off by default, so this
    // checks that open turns it on; the cascade test below depends on that.
    Statement fk(c, QStringLiteral("PRAGMA foreign_keys"));
    ASSERT_TRUE(fk.step());
    EXPECT_EQ(fk.int64(0), 1);
}

TEST_F(LibraryDbTest, ManyFirstUsersOfANewLibraryAtOnceAllSucceed)
{
    // Separate connections race exactly as separate processes do: every one must find the
    // schema made once, none may fail with "table folders already exists".
    const QString root = dir.path() + QStringLiteral("/race");
    std::vector<std::thread> threads;
    // Together these lines act as a spin barrier: each thread counts itself in and then busy-waits
    // until all six have arrived, so the first opens start as close together as possible.
    std::atomic<int> ready{0};
    // The vector is sized before any thread starts, and each thread writes only its own slot, so
    // no lock is needed.
    std::vector<QString> errors(6);
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < 6) {
            }
            try {
                AppDb mine{root};
                Database &c = mine.open();
                // A real query on the folders table fails if any connection saw the schema only
                // half made.
                FoldersRepo(mine).listAll();
                if (c.userVersion() != 2)
                    errors[size_t(i)] = QStringLiteral("version %1").arg(c.userVersion());
            } catch (const std::exception &e) {
                errors[size_t(i)] = QString::fromUtf8(e.what());
            }
        });
    }
    for (auto &t : threads)
        t.join();
    for (const QString &e : errors)
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
}

TEST_F(LibraryDbTest, FirstOpenWaitsWhileAnotherConnectionHoldsTheNewFilesWriteLock)
{
    // The moment the race above hits now and then, made certain: another connection is in
    // the middle of a write on the brand-new file when this one turns it to WAL. SQLite
    // answers that step with "database is locked" at once; the open must wait it out.
    const QString root = dir.path() + QStringLiteral("/held");
    QDir().mkpath(root);
    // A raw connection on the exact file the AppDb will use; BEGIN IMMEDIATE takes the write lock
    // before the open begins.
    Database other(root + QStringLiteral("/quillon.db"));
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The lock is released after about 300 ms, so the open succeeds only if it waits at least that
    // long instead of failing on the first busy answer.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec(QStringLiteral("ROLLBACK"));
    });
    AppDb mine{root};
    QString error;
    try {
        Database &c = mine.open();
        EXPECT_EQ(c.userVersion(), 2);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The thread has to be joined before it is destroyed, or std::terminate is called; it also has
    // to finish with other before other goes out of scope.
    release.join();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(LibraryDbTest, Version1DatabaseIsUpgradedKeepingRows)
{
    const QString libDir = dir.path() + QStringLiteral("/lib");
    QDir().mkpath(libDir);
    {
        Database old(libDir + QStringLiteral("/quillon.db"));
        // Builds the current schema and then drops the two tables that the version 2 checks below
        // look for, so the file looks like version 1.
        AppDb::createSchema(old);
        old.exec(QStringLiteral("DROP TABLE note_bodies"));
        old.exec(QStringLiteral("DROP TABLE attachment_blobs"));
        // One existing row, used to show that the upgrade keeps data.
        old.exec(QStringLiteral("INSERT INTO notes (id, title, first_line, file_path, created_at, updated_at, "
                                "opened_at) VALUES ('n1', 't', 'f', '/x/n1.md', 1, 1, 1)"));
        old.setUserVersion(1);
    }
    Database &c = db.open();
    EXPECT_EQ(c.userVersion(), 2);
    EXPECT_TRUE(names(c, "table").contains(QStringLiteral("note_bodies")));
    EXPECT_TRUE(names(c, "table").contains(QStringLiteral("attachment_blobs")));
    NotesRepo notes(db);
    ASSERT_TRUE(notes.byId(QStringLiteral("n1")).has_value());
}

TEST_F(LibraryDbTest, RefusesCorruptAndNewerFilesWithoutTouchingThem)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"not a database",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 4096 bytes of 'x' do not start with a SQLite header.
             f.write(QByteArray(4096, 'x'));
         }},
        {"newer schema",
         [](const QString &p) {
             Database d(p);
             d.exec(QStringLiteral("CREATE TABLE t (x)"));
             // A user_version of 3 is above the version 2 that this code creates.
             d.setUserVersion(3);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir d;
        const QString lib = d.path() + QStringLiteral("/lib");
        QDir().mkpath(lib);
        const QString file = lib + QStringLiteral("/quillon.db");
        c.make(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes are read before the open so that the comparison after the throw shows the open
        // wrote nothing, even to a file it refused.
        const QByteArray before = f.readAll();
        f.close();
        AppDb adb(lib);
        EXPECT_THROW(adb.open(), Error);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

TEST_F(LibraryDbTest, CascadesAndSetNull)
{
    NotesRepo notes(db);
    FoldersRepo folders(db);
    TagsRepo tags(db);
    AttachmentsRepo atts(db);
    folders.upsert(Folder{"f1", std::nullopt, "a", "a", 1, 1});
    folders.upsert(Folder{"f2", QStringLiteral("f1"), "b", "a/b", 1, 1});
    notes.upsert(makeNote("n1", "/L/a/n1.md", 1, QStringLiteral("f1")));
    tags.replaceForNote(QStringLiteral("n1"), {QStringLiteral("work")});
    atts.create(QStringLiteral("p.png"), QStringLiteral("n1"), 5);

    // Deleting f1 leaves its note and its subfolder in place and only clears their links to it.
    folders.deleteById(QStringLiteral("f1"));
    EXPECT_FALSE(notes.byId(QStringLiteral("n1"))->folderId.has_value());
    EXPECT_FALSE(folders.byId(QStringLiteral("f2"))->parentId.has_value());

    // Deleting the note also removes its attachments and its tag links, but the "work" tag row
    // itself is kept.
    notes.deleteRow(QStringLiteral("n1"));
    EXPECT_TRUE(atts.forNote(QStringLiteral("n1")).empty());
    EXPECT_TRUE(tags.tagsOf(QStringLiteral("n1")).isEmpty());
    Statement st(db.open(), QStringLiteral("SELECT count(*) FROM tags"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), 1) << "unused tags stay";
}
