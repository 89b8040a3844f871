// LibraryStorage against a real temporary library: files, quillon.db, history.db and search.db.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>

#include "data/library_services.h"
#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/note_text.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/sqlite.h"

using namespace quillon;

namespace {

// Fixture that gives each test a fresh library under a temporary directory, with every service
// wired to one AppDb. Members are initialised in declaration order: tmp, root, db, services, then
// the references into services. Moving a field above the one it is built from would read an
// unconstructed object.
class LibraryTest : public ::testing::Test {
protected:
    // QTemporaryDir deletes its directory, with the whole library, when the fixture is destroyed
    // after each test. Names that Qt cannot spell are unlinked by hand in the tests that create
    // them.
    QTemporaryDir tmp;
    // The library is a subdirectory rather than tmp itself. Tests can then place files beside it,
    // such as outside.md or elsewhere/, and check that library operations never reach them.
    QString root = tmp.path() + QStringLiteral("/quillon_library");
    AppDb db{root};
    LibraryServices services{db};
    // Aliases for the members of services. Tests use them to set up rows directly and to check
    // what LibraryStorage wrote.
    NotesRepo &notes = services.notes;
    FoldersRepo &folders = services.folders;
    TagsRepo &tags = services.tags;
    AttachmentsRepo &attachments = services.attachments;
    HistoryService &history = services.history;
    SearchIndexService &search = services.search;
    LibraryStorage &lib = services.storage;

    void SetUp() override { db.open(); }

    // Plain concatenation with no normalisation. For example, abs("F/Plan.md") gives root +
    // "/F/Plan.md", and a ".." in rel stays in the result.
    QString abs(const QString &rel) const { return root + QLatin1Char('/') + rel; }

    // Creates the parent directories first, so a test can drop a file at any depth. A failing
    // ASSERT here returns only from this helper, not from the calling test.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns an empty array when the file cannot be opened. A missing file and an empty one
    // therefore compare equal, so tests that must tell them apart use QFileInfo::exists.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Actions oldest first.
    QStringList actions()
    {
        QStringList out;
        // history.page() yields the newest event first, as the tests' use of front() shows.
        // Prepending each action turns that into oldest-first order.
        for (const HistoryEvent &e : history.page())
            out.prepend(e.action);
        return out;
    }
    std::vector<HistoryEvent> eventsOldestFirst()
    {
        auto page = history.page();
        // Builds a reversed copy through reverse iterators, giving the same oldest-first order as
        // actions() but keeping whole events.
        return {page.rbegin(), page.rend()};
    }
    // Lists only plain, non-hidden files directly in .trash, sorted by name. The per-folder and
    // per-note directories that deletes leave in the trash are not counted.
    QStringList trashFiles() const { return QDir(root + QStringLiteral("/.trash")).entryList(QDir::Files, QDir::Name); }
};

// ---- note files -----------------------------------------------------------------------

TEST_F(LibraryTest, CreateNoteNamesFilesBySlugAndStampAndNeverReplacesOne)
{
    Note a, b;
    QString stamp;
    // If the minute changes between taking the stamp and creating the notes, the names carry a
    // different stamp than expected, so the loop retries. Notes from a failed round stay but
    // cannot collide with the new stamp.
    do { // both notes must be created within one minute
        stamp = notetext::stamp(QDateTime::currentMSecsSinceEpoch());
        a = lib.createNote(std::nullopt);
        b = lib.createNote(std::nullopt);
    } while (notetext::stamp(QDateTime::currentMSecsSinceEpoch()) != stamp);
    EXPECT_EQ(QFileInfo(a.filePath).fileName(), QStringLiteral("note_") + stamp + QStringLiteral(".md"));
    // The second note created within the same minute gets "_1" instead of replacing the first
    // file.
    EXPECT_EQ(QFileInfo(b.filePath).fileName(), QStringLiteral("note_") + stamp + QStringLiteral("_1.md"));
    EXPECT_EQ(a.title, QStringLiteral("Untitled"));
    EXPECT_EQ(a.firstLine, QString());
    EXPECT_EQ(a.createdAt, a.openedAt);
    // The Note returned by createNote must equal the row that was stored, field for field.
    EXPECT_EQ(notes.byId(a.id), a);

    const Folder work = lib.createFolder(QStringLiteral("Work"), std::nullopt);
    const Note c = lib.createNote(work.id, QStringLiteral("# Привет, World! 2024\nbuy #Milk"));
    // The slug is lowercased, drops punctuation and joins words with "-". The expected prefix
    // "привет-world-202" is 16 characters long, so "2024" is cut to "202" before the "_" and the
    // stamp.
    EXPECT_TRUE(QFileInfo(c.filePath).fileName().startsWith(QStringLiteral("привет-world-202_")));
    EXPECT_EQ(QFileInfo(c.filePath).path(), abs(QStringLiteral("Work")));
    // The title keeps its case and punctuation; only the heading marker is removed.
    EXPECT_EQ(c.title, QStringLiteral("Привет, World! 2024"));
    // Tags are taken from the body and lowercased: "#Milk" is stored as "milk".
    EXPECT_EQ(tags.tagsOf(c.id), QStringList{QStringLiteral("milk")});
    // Search is expected to match Cyrillic text regardless of case.
    EXPECT_EQ(search.search(QStringLiteral("ПРИВЕТ")), QStringList{c.id});
    const auto last = history.page().front();
    EXPECT_EQ(last.action, QStringLiteral("create"));
    EXPECT_EQ(last.noteId, c.id);
    EXPECT_EQ(last.folderPath, QStringLiteral("Work"));

    // A folder deleted meanwhile: the note goes to the library directory, without a folder.
    const Note d = lib.createNote(QStringLiteral("00000000-0000-4000-8000-000000000000"), QStringLiteral("x"));
    // With no matching folder row, the file is written directly in the library root and the
    // returned note carries no folder.
    EXPECT_EQ(QFileInfo(d.filePath).path(), root);
    EXPECT_EQ(d.folderId, std::nullopt);
    EXPECT_EQ(notes.byId(d.id), d);
}

TEST_F(LibraryTest, SaveBodyLogsTogglesAndEditsAndWritesAtomically)
{
    Note n = lib.createNote(std::nullopt, QStringLiteral("Shopping\n- [ ] milk\n- [ ] bread #food"));
    const int64_t before = n.updatedAt;
    // One save that ticks a checkbox and also adds a tag logs two events: "check" for the toggle,
    // then "edit" for the rest.
    n = lib.saveBody(n, QStringLiteral("Shopping\n- [x] milk\n- [ ] bread #food #home"));
    EXPECT_EQ(actions(), (QStringList{"create", "check", "edit"}));
    auto ev = eventsOldestFirst();
    // The "check" snippet is the item text without its box. The "edit" snippet that follows is the
    // whole changed line.
    EXPECT_EQ(ev[1].snippet, QStringLiteral("milk"));
    EXPECT_EQ(ev[2].snippet, QStringLiteral("- [x] milk"));
    EXPECT_EQ(ev[2].title, QStringLiteral("Shopping"));
    EXPECT_EQ(tags.tagsOf(n.id), (QStringList{"food", "home"}));
    EXPECT_GE(n.updatedAt, before);

    // Same text again: nothing logged, but row, tags and times still updated.
    tags.replaceForNote(n.id, {});
    const Note again = lib.saveBody(n, lib.readBody(n));
    EXPECT_EQ(actions().size(), 3);
    EXPECT_EQ(tags.tagsOf(n.id), (QStringList{"food", "home"}));
    EXPECT_GE(again.openedAt, n.openedAt);

    // A new first line renames the title, not the file; no temporary file is left behind.
    const Note renamed = lib.saveBody(again, QStringLiteral("## Groceries\nrest"));
    EXPECT_EQ(renamed.title, QStringLiteral("Groceries"));
    EXPECT_EQ(renamed.filePath, n.filePath);
    EXPECT_EQ(read(n.filePath), QByteArray("## Groceries\nrest"));
    // The root should hold only the note and SQLite's database with its -shm and -wal companions;
    // folders are directories and are not listed. Sorting makes the expected list match QDir::Name
    // order.
    QStringList expected{QFileInfo(n.filePath).fileName(), "quillon.db", "quillon.db-shm", "quillon.db-wal"};
    expected.sort();
    EXPECT_EQ(QDir(root).entryList(QDir::Files, QDir::Name), expected);
}

TEST_F(LibraryTest, SaveBodyOfAVanishedFileRecreatesIt)
{
    const Folder f = lib.createFolder(QStringLiteral("F"), std::nullopt);
    const Note n = lib.createNote(f.id, QStringLiteral("text"));
    // Removing the folder's directory also removes the note file. readBody then yields an empty
    // string, and saveBody must recreate both the directory and the file.
    QDir(abs(QStringLiteral("F"))).removeRecursively();
    EXPECT_EQ(lib.readBody(n), QString());
    lib.saveBody(n, QStringLiteral("back"));
    EXPECT_EQ(read(n.filePath), QByteArray("back"));
}

// The sync engine writes a note file only while it holds files::noteWriteLock() and the file
// is as it last saw it. Saves must wait for such a check-and-write and then see its result:
// a save between the engine's check and its write is overwritten, one that checks before the
// engine writes and writes after it overwrites the download.
TEST_F(LibraryTest, SavesWaitForTheSyncEnginesCheckAndWriteAndSeeWhatItWrote)
{
    using namespace std::chrono_literals;
    // Each case pairs a save strategy with the file content expected once the engine's step is
    // over. The callback returns what the save reports, so a save that wrote over the download
    // returns a marker string that fails the comparison.
    struct Case {
        const char *name;
        std::function<QByteArray(LibraryStorage &, const Note &)> save; // answers what the save reported
        QByteArray fileAfter;
    };
    const std::vector<Case> cases{
        {"the editor's save finds the download and writes nothing",
         [](LibraryStorage &l, const Note &n) {
             // The editor passes the text it loaded. Because the engine has replaced it, the save
             // should report kind changed together with the disk text, and write nothing.
             const NoteDiskState disk = l.saveIfAsLoaded(n.id, QStringLiteral("loaded"), QStringLiteral("editor text"));
             return disk.kind == NoteDiskState::changed ? disk.text.toUtf8() : QByteArray("written over the download");
         },
         "downloaded"},
        {"a plain save comes after the download, never inside it",
         [](LibraryStorage &l, const Note &n) {
             // saveBody does no comparison; it only has to wait for the lock. Its write comes
             // after the download, so "saved" is what remains.
             l.saveBody(n, QStringLiteral("saved"));
             return QByteArray("saved");
         },
         "saved"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Note n = lib.createNote(std::nullopt, QStringLiteral("loaded"));
        // The test holds the same mutex the sync engine takes, standing in for the engine between
        // its check and its write.
        std::unique_lock<std::mutex> engine(files::noteWriteLock());
        // std::launch::async forces a new thread, so the save really contends for the lock. The
        // lambda captures c and n by reference; both outlive the future because get() is called
        // within the same iteration.
        auto saving = std::async(std::launch::async, [&] { return c.save(lib, n); });
        // A timeout after 300 ms shows the save is still blocked on the lock. The next check
        // confirms it has not written either.
        EXPECT_EQ(saving.wait_for(300ms), std::future_status::timeout) << "the save went ahead inside the engine's step";
        EXPECT_EQ(read(n.filePath), QByteArray("loaded"));
        // The engine's write, made while the lock is still held.
        files::writeAtomic(n.filePath, "downloaded");
        // Releasing the lock lets the blocked save continue. It must now see "downloaded" on disk.
        engine.unlock();
        const QByteArray reported = saving.get();
        EXPECT_EQ(reported, c.fileAfter);
        EXPECT_EQ(read(n.filePath), c.fileAfter);
    }
    // As loaded, the editor's save writes and records like any save.
    const Note n = lib.createNote(std::nullopt, QStringLiteral("loaded"));
    // The disk still holds what the editor loaded, so this save goes through as asLoaded and
    // updates the title and history like any other save.
    const NoteDiskState disk = lib.saveIfAsLoaded(n.id, QStringLiteral("loaded"), QStringLiteral("# Edited\nbody"));
    ASSERT_EQ(disk.kind, NoteDiskState::asLoaded);
    EXPECT_EQ(read(n.filePath), QByteArray("# Edited\nbody"));
    EXPECT_EQ(notes.byId(n.id)->title, QStringLiteral("Edited"));
    EXPECT_EQ(actions().last(), QStringLiteral("edit"));
}

TEST_F(LibraryTest, ImportPicksAFreeNameAndRefusesMalformedUtf8BeforeWriting)
{
    const Folder f = lib.createFolder(QStringLiteral("F"), std::nullopt);
    // Plan.md and Plan_1.md are already taken in F, so the import should land as Plan_2.md. The
    // source suffix ".markdown" becomes ".md".
    write(abs(QStringLiteral("F/Plan.md")), "old");
    write(abs(QStringLiteral("F/Plan_1.md")), "old");
    // The body is two line breaks, so the first line is empty and the title has to come from the
    // source's base name.
    write(tmp.path() + QStringLiteral("/Plan.markdown"), "\n\n");
    const Note n = lib.importMarkdownFile(tmp.path() + QStringLiteral("/Plan.markdown"), f.id);
    EXPECT_EQ(n.filePath, abs(QStringLiteral("F/Plan_2.md")));
    EXPECT_EQ(n.title, QStringLiteral("Plan")) << "an empty first line takes the file's base name";
    EXPECT_EQ(read(abs(QStringLiteral("F/Plan.md"))), QByteArray("old"));
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/Plan.markdown"))) << "the source stays";
    EXPECT_EQ(history.page().front().action, QStringLiteral("import"));

    // These bytes are not valid UTF-8. The import must throw before any file is written in the
    // library.
    write(tmp.path() + QStringLiteral("/bad.md"), "caf\xE9 latin-1");
    // Snapshot of the root's files; unchanged afterwards, and still only the Plan note active,
    // together prove nothing was written.
    const auto before = QDir(root).entryList(QDir::Files);
    EXPECT_THROW(lib.importMarkdownFile(tmp.path() + QStringLiteral("/bad.md"), std::nullopt), Error);
    EXPECT_EQ(QDir(root).entryList(QDir::Files), before);
    EXPECT_EQ(notes.listActive().size(), 1u);
}

TEST_F(LibraryTest, DuplicateSharesAttachmentFiles)
{
    const Note n = lib.createNote(std::nullopt, QStringLiteral("pic ![](a.png)"));
    attachments.create(QStringLiteral("a.png"), n.id, 1);
    const Attachment gone = attachments.create(QStringLiteral("old.png"), n.id, 1);
    // Marks the second attachment row deleted through raw SQL. The duplicate should then copy only
    // the live a.png row.
    db.open().exec(QStringLiteral("UPDATE attachments SET deleted_at = 5 WHERE id = ?"), gone.id);
    const Note copy = lib.duplicateNote(n, attachments);
    EXPECT_NE(copy.filePath, n.filePath);
    EXPECT_EQ(lib.readBody(copy), lib.readBody(n));
    const auto rows = attachments.forNote(copy.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fileName, QStringLiteral("a.png"));
}

// ---- folders --------------------------------------------------------------------------

TEST_F(LibraryTest, FolderRefusals)
{
    const Folder a = lib.createFolder(QStringLiteral("a"), std::nullopt);
    const Folder b = lib.createFolder(QStringLiteral("b"), a.id);
    // "ab" shares the prefix "a" with the first folder. A subtree check that compared raw string
    // prefixes would wrongly refuse moving a into ab.
    const Folder ab = lib.createFolder(QStringLiteral("ab"), std::nullopt);
    EXPECT_EQ(b.path, QStringLiteral("a/b"));

    // Returns the StateError's text, or "no error" if fn did not throw. Any other exception type
    // propagates and fails the test.
    auto stateError = [](auto &&fn) -> QString {
        try {
            fn();
        } catch (const StateError &e) {
            return e.text();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(stateError([&] { lib.moveFolder(a, b.id); }), QStringLiteral("Bad state: cannot move a folder into its own subtree"));
    EXPECT_EQ(stateError([&] { lib.moveFolder(a, a.id); }), QStringLiteral("Bad state: cannot move a folder into its own subtree"));
    EXPECT_EQ(stateError([&] { lib.moveFolder(a, QStringLiteral("missing")); }), QStringLiteral("Bad state: target folder is gone"));
    // Renaming a folder to its own name is reported as a name that already exists.
    EXPECT_EQ(stateError([&] { lib.renameFolder(a, QStringLiteral("a")); }), QStringLiteral("Bad state: \"a\" already exists"));
    EXPECT_EQ(stateError([&] { lib.createFolder(QStringLiteral("../escape"), std::nullopt); }),
              QStringLiteral("Bad state: \"../escape\" is not a valid folder name"));
    EXPECT_EQ(stateError([&] { lib.renameFolder(a, QStringLiteral("..")); }),
              QStringLiteral("Bad state: \"..\" is not a valid folder name"));
    // A refused "../escape" must not have created a directory beside the library.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/escape")));
    // A parent id with no row makes the folder top-level, with path "orphan".
    const Folder orphan = lib.createFolder(QStringLiteral("orphan"), QStringLiteral("gone-parent-id"));
    EXPECT_EQ(orphan.path, QStringLiteral("orphan"));
    EXPECT_EQ(folders.byId(orphan.id), orphan);
    lib.deleteFolderToTrash(orphan);
    // Three rows remain (a, b and ab): the orphan was deleted and no refused call added or changed
    // a row.
    EXPECT_EQ(folders.listAll().size(), 3u) << "nothing changed by a refusal";

    // Top-level folder to the top level: unchanged, nothing logged.
    const int logged = int(history.page().size());
    // Moving a top-level folder to the top level returns it unchanged and logs no history event.
    EXPECT_EQ(lib.moveFolder(a, std::nullopt), a);
    EXPECT_EQ(int(history.page().size()), logged);

    // "ab" does not start with "a/": moving a into ab works.
    const Note inB = lib.createNote(b.id, QStringLiteral("deep"));
    const Folder moved = lib.moveFolder(a, ab.id);
    EXPECT_EQ(moved.path, QStringLiteral("ab/a"));
    EXPECT_EQ(moved.parentId, ab.id);
    // Moving a rewrites every descendant's path ("a/b" becomes "ab/a/b") but keeps b's parent, a.
    // The note file moves together with the directory.
    EXPECT_EQ(folders.byId(b.id)->path, QStringLiteral("ab/a/b"));
    EXPECT_EQ(folders.byId(b.id)->parentId, a.id);
    const Note after = *notes.byId(inB.id);
    EXPECT_EQ(after.filePath, abs(QStringLiteral("ab/a/b/")) + QFileInfo(inB.filePath).fileName());
    EXPECT_EQ(lib.readBody(after), QStringLiteral("deep"));
    EXPECT_EQ(history.page().front().action, QStringLiteral("folder_move"));
    // The folder_move event records the folder's new path.
    EXPECT_EQ(history.page().front().folderPath, QStringLiteral("ab/a"));

    const Folder renamed = lib.renameFolder(*folders.byId(b.id), QStringLiteral("Проекты"));
    EXPECT_EQ(renamed.path, QStringLiteral("ab/a/Проекты"));
    // A rename is logged with the title "old → new". The note beneath must still exist at its
    // rewritten path.
    EXPECT_EQ(history.page().front().title, QStringLiteral("b → Проекты"));
    EXPECT_TRUE(QFileInfo::exists(notes.byId(inB.id)->filePath));
}

TEST_F(LibraryTest, DeleteFolderTrashesEveryNoteBelowIt)
{
    const Folder f = lib.createFolder(QStringLiteral("f"), std::nullopt);
    const Folder sub = lib.createFolder(QStringLiteral("sub"), f.id);
    lib.createNote(f.id, QStringLiteral("one"));
    lib.createNote(f.id, QStringLiteral("two"));
    const Note three = lib.createNote(sub.id, QStringLiteral("three"));
    // A non-Markdown file inside the folder is not counted as a note.
    write(abs(QStringLiteral("f/picture.png")), "png");
    // A Markdown file with no row is still counted and trashed as a note.
    write(abs(QStringLiteral("f/sub/dropped by hand.md")), "# Unknown note\n");
    const Note outside = lib.createNote(std::nullopt, QStringLiteral("stays"));

    // The return value counts notes: the three with rows plus the loose .md file, giving 4.
    EXPECT_EQ(lib.deleteFolderToTrash(f), 4) << "three notes and one file no row knew";
    QStringList acts = actions();
    EXPECT_EQ(acts.count(QStringLiteral("trash")), 4);
    // Each note's "trash" event is logged before the "folder_delete" event.
    EXPECT_EQ(acts.last(), QStringLiteral("folder_delete"));
    EXPECT_TRUE(folders.listAll().empty());
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral("f"))));
    EXPECT_EQ(notes.listTrashed().size(), 4u);
    // Each of the four notes lands as a plain file at the top of .trash; picture.png does not
    // count here.
    EXPECT_EQ(trashFiles().size(), 4u);
    // Deleting the folder row clears folderId on the trashed notes.
    EXPECT_EQ(notes.byId(three.id)->folderId, std::nullopt) << "the foreign key clears the folder";
    EXPECT_TRUE(QFileInfo::exists(outside.filePath));

    // Restoring puts a note of a deleted folder into the library directory, also from a
    // record read before the folder went.
    Note stale = *notes.byId(three.id);
    // A stale copy still names the deleted sub-folder. The restore must ignore that and place the
    // note in the root with no folder.
    stale.folderId = sub.id;
    const Note restored = lib.restoreFromTrash(stale);
    EXPECT_EQ(QFileInfo(restored.filePath).path(), root);
    EXPECT_EQ(restored.folderId, std::nullopt);
    EXPECT_EQ(notes.byId(three.id), restored);
    EXPECT_EQ(lib.readBody(restored), QStringLiteral("three"));
}

TEST_F(LibraryTest, HiddenFolderNamesAreRefusedEverywhere)
{
    const Note n = lib.createNote(std::nullopt, QStringLiteral("kept"));
    lib.moveToTrash(n);
    const Folder a = lib.createFolder(QStringLiteral("a"), std::nullopt);
    // A row for a hidden directory, as an older version or a damaged database might hold.
    const Folder hidden{newId(), std::nullopt, QStringLiteral(".trash"), QStringLiteral(".trash"), 1, 1};
    folders.upsert(hidden);
    const QStringList historyBefore = actions();

    auto refusal = [](const std::function<void()> &fn) -> QString {
        try {
            fn();
        } catch (const StateError &e) {
            return e.text();
        }
        return QStringLiteral("no error");
    };
    // Every case must throw a StateError whose text begins with "Bad state: \"", the form used for
    // the quoted name.
    const struct {
        const char *what;
        std::function<void()> op;
    } cases[] = {
        {"create .trash", [&] { lib.createFolder(QStringLiteral(".trash"), std::nullopt); }},
        {"create .history", [&] { lib.createFolder(QStringLiteral(".history"), std::nullopt); }},
        {"create .notes inside a", [&] { lib.createFolder(QStringLiteral(".notes"), a.id); }},
        {"rename to .trash", [&] { lib.renameFolder(a, QStringLiteral(".trash")); }},
        {"rename to .history", [&] { lib.renameFolder(a, QStringLiteral(".history")); }},
        {"rename the hidden one", [&] { lib.renameFolder(hidden, QStringLiteral("visible")); }},
        {"move into the hidden one", [&] { lib.moveFolder(a, hidden.id); }},
        {"move the hidden one", [&] { lib.moveFolder(hidden, a.id); }},
        {"delete the hidden one", [&] { lib.deleteFolderToTrash(hidden); }},
    };
    for (const auto &c : cases) {
        const QString text = refusal(c.op);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Bad state: \""))) << c.what << ": " << text.toStdString();
    }
    EXPECT_EQ(refusal([&] { lib.createFolder(QStringLiteral(".trash"), std::nullopt); }),
              QStringLiteral("Bad state: \".trash\" is a reserved name: folder names cannot begin with \".\""));
    // After all refusals, the trashed note and its file, history.db under .history, folder a and
    // the history log are all as before.
    EXPECT_EQ(notes.listTrashed().size(), 1u);
    EXPECT_EQ(trashFiles().size(), 1u) << "the trash is untouched";
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral(".history/history.db"))).isFile());
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral("a"))).isDir());
    EXPECT_EQ(actions(), historyBefore);
}

TEST_F(LibraryTest, RestoreWithoutTheTrashedFileFailsAndKeepsTheNoteInTheTrash)
{
    const Note n = lib.createNote(std::nullopt, QStringLiteral("Vanishing"));
    const Note trashed = lib.moveToTrash(n);
    // The trashed file is deleted by hand. The restore must then throw, naming the note's title,
    // and leave the row as it was.
    QFile::remove(trashed.filePath);
    try {
        lib.restoreFromTrash(trashed);
        FAIL() << "restored a note without a file";
    } catch (const StateError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Vanishing"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("cannot be restored")));
    }
    // The row still equals the trashed note, and no restore event was logged.
    EXPECT_EQ(notes.byId(n.id), trashed);
    EXPECT_EQ(actions().last(), QStringLiteral("trash"));
    // repairPaths keeps this trashed row even though its file is gone, so the user still sees it
    // in the trash.
    lib.repairPaths();
    EXPECT_EQ(notes.listTrashed().size(), 1u) << "still in the trash for the user to see";
}

TEST_F(LibraryTest, DeletedFolderKeepsItsOtherFilesInTheTrash)
{
    const Folder f = lib.createFolder(QStringLiteral("trip"), std::nullopt);
    const Note a = lib.createNote(f.id, QStringLiteral("Day one ![](beach.jpg)"));
    const Note b = lib.createNote(f.id, QStringLiteral("Day two ![](beach.jpg) ![](map.png)"));
    // beach.jpg is named by both notes and map.png only by b. These rows decide which files travel
    // with each note into the trash.
    attachments.create(QStringLiteral("beach.jpg"), a.id, 1);
    attachments.create(QStringLiteral("beach.jpg"), b.id, 1);
    attachments.create(QStringLiteral("map.png"), b.id, 1);
    write(abs(QStringLiteral("trip/beach.jpg")), "jpeg bytes");
    write(abs(QStringLiteral("trip/map.png")), "png bytes");
    write(abs(QStringLiteral("trip/ticket.pdf")), "pdf bytes");
    write(abs(QStringLiteral("trip/raw/0001.cr2")), "raw bytes");

    EXPECT_EQ(lib.deleteFolderToTrash(f), 2);
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral("trip"))));
    // Nothing is gone for good: the files no note names wait in the trash as one directory.
    const QString rest = abs(QStringLiteral(".trash/")) + f.id + QStringLiteral("__trip");
    EXPECT_EQ(read(rest + QStringLiteral("/ticket.pdf")), QByteArray("pdf bytes"));
    EXPECT_EQ(read(rest + QStringLiteral("/raw/0001.cr2")), QByteArray("raw bytes"));

    // A restored note finds its pictures beside it again; a shared one comes back for each.
    const Note ra = lib.restoreFromTrash(*notes.byId(a.id));
    EXPECT_EQ(read(QFileInfo(ra.filePath).path() + QStringLiteral("/beach.jpg")), QByteArray("jpeg bytes"));
    // Both restored notes get a beach.jpg beside them, because the shared picture comes back for
    // each note that names it.
    const Note rb = lib.restoreFromTrash(*notes.byId(b.id));
    EXPECT_EQ(read(QFileInfo(rb.filePath).path() + QStringLiteral("/map.png")), QByteArray("png bytes"));
    EXPECT_EQ(read(QFileInfo(rb.filePath).path() + QStringLiteral("/beach.jpg")), QByteArray("jpeg bytes"));

    // Destroying a trashed note takes its trashed pictures with it.
    const Note c = lib.createNote(std::nullopt, QStringLiteral("c"));
    const Folder g = lib.createFolder(QStringLiteral("g"), std::nullopt);
    // Moved through moveNote so the note really lives in g before pic.png is attached and the
    // folder is deleted.
    const Note inG = lib.moveNote(c, g.id, attachments);
    attachments.create(QStringLiteral("pic.png"), inG.id, 1);
    write(abs(QStringLiteral("g/pic.png")), "pic");
    lib.deleteFolderToTrash(g);
    // A note's pictures wait in ".trash/<note id>__files". destroyNote removes that directory
    // along with the note.
    const QString kept = abs(QStringLiteral(".trash/")) + inG.id + QStringLiteral("__files");
    EXPECT_TRUE(QFileInfo(kept + QStringLiteral("/pic.png")).isFile());
    lib.destroyNote(*notes.byId(inG.id));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

namespace {
// Sets the time recorded for a deleted folder's content in the trash.
void backdate(const QString &trashDir, int64_t deletedAt)
{
    // The record is a JSON file inside the trash directory. The other keys are read and kept; only
    // deletedAt is replaced.
    const QString record = trashDir + QStringLiteral("/.quillon-folder");
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    // QJsonObject stores numbers as double. Millisecond timestamps stay far below 2^53, so the
    // value is exact.
    o.insert(QStringLiteral("deletedAt"), double(deletedAt));
    // Truncate matters: a shorter document written over a longer one would otherwise leave
    // trailing bytes and break the JSON.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(o).toJson());
}
} // namespace

// A deleted folder's other content is listed as a trashed folder, expires after 30 days like
// a note, and a restore brings the folder back where it was with the notes deleted with it.
TEST_F(LibraryTest, DeletedFolderContentIsListedRestoredAndExpires)
{
    const Folder trip = lib.createFolder(QStringLiteral("trip"), std::nullopt);
    const Folder days = lib.createFolder(QStringLiteral("days"), trip.id);
    const Note top = lib.createNote(trip.id, QStringLiteral("Plan"));
    const Note deep = lib.createNote(days.id, QStringLiteral("Day one"));
    write(abs(QStringLiteral("trip/ticket.pdf")), "pdf");
    write(abs(QStringLiteral("trip/days/raw/0001.cr2")), "raw");
    // Untracked when the folder is deleted, yet it is still counted: the delete reports 3 notes
    // (top, deep and loose.md).
    write(abs(QStringLiteral("trip/days/loose.md")), "# Loose\n"); // no row yet
    const Folder old = lib.createFolder(QStringLiteral("old"), std::nullopt);
    write(abs(QStringLiteral("old/scan.pdf")), "scan");
    EXPECT_TRUE(lib.listTrashedFolders().empty());

    EXPECT_EQ(lib.deleteFolderToTrash(trip), 3);
    lib.deleteFolderToTrash(old);
    auto listed = lib.listTrashedFolders();
    ASSERT_EQ(listed.size(), 2u);
    // Lists afresh on each call and returns a default TrashedFolder when no name matches, so the
    // checks after it fail rather than crash.
    const auto byName = [&](const QString &name) {
        for (const TrashedFolder &f : lib.listTrashedFolders())
            if (f.name == name)
                return f;
        return TrashedFolder{};
    };
    const TrashedFolder tripT = byName(QStringLiteral("trip"));
    EXPECT_EQ(tripT.path, QStringLiteral("trip"));
    // deletedAt is recorded at delete time, so it must be within 60000 ms (one minute) of now.
    EXPECT_NEAR(double(tripT.deletedAt), double(QDateTime::currentMSecsSinceEpoch()), 60000.0);

    // 29 days old stays, 31 days old goes; a note's kept files are not a folder.
    const int64_t day = 24 * 3600 * 1000LL;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // 29 days kept and 31 days removed brackets the 30-day limit. The removal is logged as
    // "destroy".
    backdate(tripT.trashDir, now - 29 * day);
    backdate(byName(QStringLiteral("old")).trashDir, now - 31 * day);
    lib.cleanupExpiredTrash();
    listed = lib.listTrashedFolders();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, QStringLiteral("trip"));
    EXPECT_EQ(history.page().front().action, QStringLiteral("destroy"));

    // Someone made a new "trip" meanwhile: the restored one takes the next free name.
    const Folder again = lib.createFolder(QStringLiteral("trip"), std::nullopt);
    // A live "trip" now exists, so the restore takes the next free name, trip_1, and leaves the
    // new folder alone.
    const Folder back = lib.restoreTrashedFolder(listed[0]);
    EXPECT_EQ(back.path, QStringLiteral("trip_1"));
    EXPECT_TRUE(folders.byId(again.id));
    EXPECT_EQ(read(abs(QStringLiteral("trip_1/ticket.pdf"))), QByteArray("pdf"));
    EXPECT_EQ(read(abs(QStringLiteral("trip_1/days/raw/0001.cr2"))), QByteArray("raw"));
    // The record file is not restored into the folder, and the raw/ directory gets its own folder
    // row.
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral("trip_1/.quillon-folder"))));
    EXPECT_TRUE(folders.byPath(QStringLiteral("trip_1/days/raw")));
    // section('/', 0, -2) drops the file name, leaving the directory that holds each restored
    // note.
    EXPECT_EQ(notes.byId(top.id)->filePath.section('/', 0, -2), abs(QStringLiteral("trip_1")));
    EXPECT_EQ(notes.byId(deep.id)->filePath.section('/', 0, -2), abs(QStringLiteral("trip_1/days")));
    EXPECT_EQ(notes.byId(deep.id)->folderId, folders.byPath(QStringLiteral("trip_1/days"))->id);
    // loose.md had no row before the delete, yet the restore brings it back as an active note.
    EXPECT_TRUE(notes.listTrashed().empty()) << "the untracked note came back too";
    EXPECT_TRUE(lib.listTrashedFolders().empty());
    // The trash directory is gone after the first restore, so restoring it again is refused.
    EXPECT_THROW(lib.restoreTrashedFolder(listed[0]), StateError) << "already restored";
}

// Content left by an older version has no record: its 30 days start at the next expiry. A
// record naming a hidden or outside place is not followed.
TEST_F(LibraryTest, DeletedFolderContentWithoutAUsableRecord)
{
    const QString id1 = QStringLiteral("11111111-2222-4333-8444-555555555555");
    const QString id2 = QStringLiteral("66666666-2222-4333-8444-555555555555");
    // Legacy content without a record: the first cleanup writes one stamped with the current time,
    // starting its 30 days.
    write(abs(QStringLiteral(".trash/") + id1 + QStringLiteral("__legacy/a.pdf")), "a");
    write(abs(QStringLiteral(".trash/") + id2 + QStringLiteral("__bad/b.pdf")), "b");
    // This record's path climbs out of the library and its deletedAt of 1 lies far in the past, so
    // the cleanup expires it.
    write(abs(QStringLiteral(".trash/") + id2 + QStringLiteral("__bad/.quillon-folder")),
          R"({"path":"../../escape/.trash","deletedAt":1})");
    // A directory name without the "<id>__" form is not treated as folder content and is left
    // alone.
    write(abs(QStringLiteral(".trash/not-a-folder/c.pdf")), "c");
    lib.cleanupExpiredTrash();
    const auto listed = lib.listTrashedFolders();
    ASSERT_EQ(listed.size(), 1u) << "content past its recorded 30 days goes";
    EXPECT_EQ(listed[0].name, QStringLiteral("legacy"));
    EXPECT_NEAR(double(listed[0].deletedAt), double(QDateTime::currentMSecsSinceEpoch()), 60000.0);
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral(".trash/") + id1 + QStringLiteral("__legacy/.quillon-folder"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral(".trash/") + id2 + QStringLiteral("__bad"))))
        << "a record time far in the past expires it";
    EXPECT_TRUE(QFileInfo::exists(abs(QStringLiteral(".trash/not-a-folder/c.pdf"))));

    write(abs(QStringLiteral(".trash/") + id2 + QStringLiteral("__bad/b.pdf")), "b");
    write(abs(QStringLiteral(".trash/") + id2 + QStringLiteral("__bad/.quillon-folder")),
          R"({"path":"a/.history","deletedAt":9999999999999})");
    // The test expects the first listed entry to be the "bad" content written just above.
    const Folder back = lib.restoreTrashedFolder(lib.listTrashedFolders()[0]);
    EXPECT_EQ(back.path, QStringLiteral("bad")) << "a hidden recorded place falls back to the top level";
    EXPECT_EQ(read(abs(QStringLiteral("bad/b.pdf"))), QByteArray("b"));
    // Destroying something outside the trash does nothing.
    TrashedFolder outside{QStringLiteral("bad"), QStringLiteral("bad"), abs(QStringLiteral("bad")), 0};
    lib.destroyTrashedFolder(outside);
    EXPECT_TRUE(QFileInfo::exists(abs(QStringLiteral("bad/b.pdf"))));
}

TEST_F(LibraryTest, SaveReportsExactlyWhatHappenedWhenTheDatabaseIsFull)
{
    const Note n = lib.createNote(std::nullopt, QStringLiteral("Before"));
    Database &conn = db.open();
    // The database may not grow any more: the next page it needs fails with SQLITE_FULL.
    Statement count(conn, QStringLiteral("PRAGMA page_count"));
    ASSERT_TRUE(count.step());
    const int64_t pages = count.int64(0);
    count.reset();
    // Setting max_page_count to the current size makes any write that needs a new page fail with
    // SQLITE_FULL.
    conn.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    QString text = QStringLiteral("After\n");
    // 400 lines, each with its own tag and 40 filler characters, so updating tags and search needs
    // more pages than are allowed.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("#tag%1 ").arg(i) + QString(40, QLatin1Char('x')) + QLatin1Char('\n');
    try {
        // The file is written before the database update fails. saveBody must then throw
        // PartialSaveError naming the path and the SQLite reason.
        lib.saveBody(n, text);
        FAIL() << "a failed database update was reported as success";
    } catch (const PartialSaveError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Saved ") + n.filePath + QStringLiteral(", but the library database was not updated: ")))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("full"))) << e.text().toStdString();
    }
    // The file holds the new text while the row keeps the old title "Before".
    EXPECT_EQ(QString::fromUtf8(read(n.filePath)), text) << "the file holds the new text";
    EXPECT_EQ(notes.byId(n.id)->title, QStringLiteral("Before"));

    // With room again, the next rescan brings the row up to date.
    conn.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    // The rescan sees the changed file and brings the row up to date: title "After" and all 400
    // tags.
    lib.rescan();
    EXPECT_EQ(notes.byId(n.id)->title, QStringLiteral("After"));
    EXPECT_EQ(tags.tagsOf(n.id).size(), 400);
}

TEST_F(LibraryTest, WriteErrorsNameTheFileAndTheReason)
{
    Note n = lib.createNote(std::nullopt, QStringLiteral("x"));
    // The process cannot create files in /proc/self, so the write fails with a real OS error whose
    // text must follow the path.
    n.filePath = QStringLiteral("/proc/self/quillon-note.md");
    try {
        lib.saveBody(n, QStringLiteral("y"));
        FAIL();
    } catch (const Error &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("cannot write /proc/self/quillon-note.md: "))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("Unknown error"))) << e.text().toStdString();
        EXPECT_GT(e.text().size(), QStringLiteral("cannot write /proc/self/quillon-note.md: ").size());
    }
}

TEST_F(LibraryTest, ImportRefusesWhatIsNotARegularFile)
{
    const QString fifo = tmp.path() + QStringLiteral("/pipe.md");
    // Reading a FIFO with no writer would block. The import must refuse it by file type before
    // reading anything.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    try {
        lib.importMarkdownFile(fifo, std::nullopt);
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), fifo + QStringLiteral(" is not a regular file"));
    }
    try {
        // A directory is refused with the same message.
        lib.importMarkdownFile(tmp.path(), std::nullopt);
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), tmp.path() + QStringLiteral(" is not a regular file"));
    }
    EXPECT_TRUE(notes.listActive().empty());
}

// ---- moves ----------------------------------------------------------------------------

TEST_F(LibraryTest, MoveNoteCarriesAttachmentsCopyingSharedOnes)
{
    const Folder dst = lib.createFolder(QStringLiteral("dst"), std::nullopt);
    const Note n = lib.createNote(std::nullopt, QStringLiteral("mine"));
    const Note other = lib.createNote(std::nullopt, QStringLiteral("other"));
    write(abs(QStringLiteral("shared.png")), "S");
    write(abs(QStringLiteral("own.png")), "O");
    // dst already holds an own.png that belongs to no note. The move must never replace it.
    write(abs(QStringLiteral("dst/own.png")), "someone else's");
    attachments.create(QStringLiteral("shared.png"), n.id, 1);
    // shared.png is named by two notes, so the move copies it and leaves the original for the
    // other note.
    attachments.create(QStringLiteral("shared.png"), other.id, 1);
    attachments.create(QStringLiteral("own.png"), n.id, 1);
    attachments.create(QStringLiteral("../../evil.png"), n.id, 1);

    const Note moved = lib.moveNote(n, dst.id, attachments);
    EXPECT_EQ(moved.folderId, dst.id);
    EXPECT_EQ(QFileInfo(moved.filePath).path(), abs(QStringLiteral("dst")));
    EXPECT_FALSE(QFileInfo::exists(n.filePath));
    EXPECT_EQ(read(abs(QStringLiteral("shared.png"))), QByteArray("S")) << "shared file copied";
    EXPECT_EQ(read(abs(QStringLiteral("dst/shared.png"))), QByteArray("S"));
    // own.png is named only by n, so it is moved. Because dst/own.png is taken, it lands as
    // own_1.png.
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral("own.png")))) << "own file moved";
    EXPECT_EQ(read(abs(QStringLiteral("dst/own.png"))), QByteArray("someone else's")) << "never replaced";
    EXPECT_EQ(read(abs(QStringLiteral("dst/own_1.png"))), QByteArray("O"));
    EXPECT_EQ(history.page().front().action, QStringLiteral("move"));
    EXPECT_EQ(history.page().front().folderPath, QStringLiteral("dst"));

    // Moving a note into the folder it is already in returns it unchanged.
    EXPECT_EQ(lib.moveNote(moved, dst.id, attachments), moved) << "already there";

    // A missing file fails before any row changes.
    QFile::remove(moved.filePath);
    EXPECT_THROW(lib.moveNote(moved, std::nullopt, attachments), Error);
    EXPECT_EQ(notes.byId(n.id), moved);
}

// ---- trash ----------------------------------------------------------------------------

TEST_F(LibraryTest, TrashAndRestoreRoundTripNames)
{
    const Folder f = lib.createFolder(QStringLiteral("f"), std::nullopt);
    Note n = lib.createNote(f.id, QStringLiteral("n"));
    const QString original = n.filePath;
    // a__b.md keeps its later "__" through the round trip.
    const QString weird = abs(QStringLiteral("f/a__b.md"));
    QFile::rename(n.filePath, weird);
    // Points the row at the renamed file using copyWith's designated initialiser.
    n = n.copyWith({.filePath = weird});
    notes.upsert(n);

    const Note trashed = lib.moveToTrash(n);
    EXPECT_EQ(trashed.filePath, abs(QStringLiteral(".trash/")) + n.id + QStringLiteral("__a__b.md"));
    EXPECT_TRUE(trashed.deletedAt);
    // Trashing drops the note from search at once.
    EXPECT_TRUE(search.search(QStringLiteral("n")).isEmpty()) << "gone from search at once";

    // The note's old name is taken, so the restore picks a__b_1.md.
    write(weird, "someone took the name");
    const Note restored = lib.restoreFromTrash(trashed);
    EXPECT_EQ(restored.filePath, abs(QStringLiteral("f/a__b_1.md"))) << "a taken name is never replaced";
    EXPECT_EQ(read(weird), QByteArray("someone took the name"));
    EXPECT_FALSE(restored.deletedAt);
    EXPECT_EQ(search.search(QStringLiteral("n")), QStringList{n.id});
    EXPECT_EQ(history.page().front().action, QStringLiteral("restore"));
    // A note that is not in the trash comes back unchanged.
    EXPECT_EQ(lib.restoreFromTrash(restored), restored) << "not trashed: unchanged";
    (void)original;
}

TEST_F(LibraryTest, NoteTrashedWhileItsFileWasMissing)
{
    const Folder f = lib.createFolder(QStringLiteral("f"), std::nullopt);
    const Note n = lib.createNote(f.id, QStringLiteral("Lost note"));
    QFile::remove(n.filePath);
    // Trashing a note whose file is missing keeps its path; there is nothing to move.
    const Note trashed = lib.moveToTrash(n);
    EXPECT_EQ(trashed.filePath, n.filePath) << "path unchanged";

    // Another file now lies at the old path: it is not the note's, so the note cannot be
    // restored from it, and destroying the trashed note must not delete it.
    write(n.filePath, "a new file of the user");
    // The file now at that path is not the note's, so the restore is refused and the row stays
    // trashed.
    EXPECT_THROW(lib.restoreFromTrash(trashed), StateError);
    EXPECT_EQ(notes.byId(n.id), trashed);
    // Destroying the note removes its row but must leave the user's new file in place.
    lib.destroyNote(trashed);
    EXPECT_EQ(read(n.filePath), QByteArray("a new file of the user"));
    EXPECT_FALSE(notes.byId(n.id));
}

TEST_F(LibraryTest, DestroyAndExpiry)
{
    const Note old = lib.createNote(std::nullopt, QStringLiteral("old"));
    const Note recent = lib.createNote(std::nullopt, QStringLiteral("recent"));
    const Note live = lib.createNote(std::nullopt, QStringLiteral("live"));
    attachments.create(QStringLiteral("x.png"), old.id, 1);
    const int64_t day = 24 * 3600 * 1000LL;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    Note t1 = lib.moveToTrash(old);
    Note t2 = lib.moveToTrash(recent);
    // Backdating deletedAt past 30 days (31 and 29) makes exactly one note expire.
    notes.upsert(t1.copyWith({.deletedAt = now - 31 * day}));
    notes.upsert(t2.copyWith({.deletedAt = now - 29 * day}));

    EXPECT_EQ(lib.cleanupExpiredTrash(), 1);
    EXPECT_FALSE(notes.byId(old.id));
    EXPECT_FALSE(QFileInfo::exists(t1.filePath));
    // The expired note's attachment rows are removed along with it.
    EXPECT_TRUE(attachments.forNote(old.id).empty()) << "rows cascade";
    EXPECT_TRUE(notes.byId(recent.id));
    EXPECT_TRUE(QFileInfo::exists(t2.filePath));
    EXPECT_TRUE(notes.byId(live.id));
    EXPECT_EQ(history.page().front().action, QStringLiteral("destroy"));

    QFile::remove(t2.filePath);
    // destroyNote must succeed even though the file is already gone.
    EXPECT_NO_THROW(lib.destroyNote(t2)) << "never fails because of the file";
}

TEST_F(LibraryTest, TrashByRelPathStaysInsideTheLibrary)
{
    const Folder f = lib.createFolder(QStringLiteral("f"), std::nullopt);
    const Note n = lib.createNote(f.id, QStringLiteral("tracked"));
    // A relative path naming a tracked note trashes that note by setting deletedAt.
    lib.trashByRelPath(QStringLiteral("f/") + QFileInfo(n.filePath).fileName());
    EXPECT_TRUE(notes.byId(n.id)->deletedAt);

    write(abs(QStringLiteral("f/loose.md")), "1");
    write(abs(QStringLiteral("loose.md")), "2");
    lib.trashByRelPath(QStringLiteral("f/loose.md"));
    lib.trashByRelPath(QStringLiteral("loose.md"));
    // Untracked files go into the trash under their plain name. A second "loose.md" becomes
    // loose_1.md.
    EXPECT_EQ(read(abs(QStringLiteral(".trash/loose.md"))), QByteArray("1"));
    EXPECT_EQ(read(abs(QStringLiteral(".trash/loose_1.md"))), QByteArray("2")) << "never replaced in the trash";

    // Paths that leave the library or name hidden or linked places are ignored.
    write(tmp.path() + QStringLiteral("/outside.md"), "outside");
    QDir().mkpath(tmp.path() + QStringLiteral("/elsewhere"));
    write(tmp.path() + QStringLiteral("/elsewhere/x.md"), "x");
    QFile::link(tmp.path() + QStringLiteral("/elsewhere"), abs(QStringLiteral("linkdir")));
    QFile::link(tmp.path() + QStringLiteral("/outside.md"), abs(QStringLiteral("link.md")));
    // Each entry escapes the library, follows a link, names a hidden place or the database, is
    // empty, or names a directory. None may be trashed.
    const QString attempts[] = {QStringLiteral("../outside.md"), QStringLiteral("f/../../outside.md"),
                                tmp.path() + QStringLiteral("/outside.md"), QStringLiteral("linkdir/x.md"),
                                QStringLiteral("link.md"), QStringLiteral(".history/history.db"),
                                QStringLiteral("quillon.db"), QString(), QStringLiteral("f")};
    const auto trashBefore = trashFiles();
    for (const QString &p : attempts)
        lib.trashByRelPath(p);
    EXPECT_EQ(trashFiles(), trashBefore);
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + QStringLiteral("/outside.md")));
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + QStringLiteral("/elsewhere/x.md")));
    EXPECT_TRUE(QFileInfo::exists(abs(QStringLiteral("quillon.db"))));
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral("f"))).isDir());
}

// ---- repair and rescan ----------------------------------------------------------------

TEST_F(LibraryTest, RepairPathsOfALibraryCopiedFromAnotherAccount)
{
    write(abs(QStringLiteral("Work/a.md")), "a");
    // Inserts a bare row with the given absolute path, leaving every other field default.
    auto row = [&](const QString &id, const QString &path, int64_t created, std::optional<int64_t> deleted = {}) {
        Note n;
        n.id = id;
        n.title = id;
        n.filePath = path;
        n.createdAt = created;
        n.deletedAt = deleted;
        notes.upsert(n);
    };
    // Both paths contain "quillon_library" and resolve to the same Work/a.md. The older row by
    // createdAt (1 against 2) keeps the file; the newer row and its attachment rows are dropped.
    row(QStringLiteral("older"), QStringLiteral("/Users/old/Documents/quillon_library/Work/a.md"), 1);
    row(QStringLiteral("newer"), QStringLiteral("/home/x/quillon_library/Work/a.md"), 2);
    // The trashed row is rebased onto this library and kept.
    row(QStringLiteral("trashed"), QStringLiteral("/Users/old/Documents/quillon_library/.trash/t__a.md"), 0, 5);
    row(QStringLiteral("nomarker"), QStringLiteral("/somewhere/else/b.md"), 3);
    // After the marker, ".." would lead out of the library, so the path is left as it was.
    row(QStringLiteral("escape"), QStringLiteral("/Users/old/quillon_library/../../etc/passwd"), 4, 5);
    attachments.create(QStringLiteral("p.png"), QStringLiteral("newer"), 1);

    lib.repairPaths();
    EXPECT_EQ(notes.byId(QStringLiteral("older"))->filePath, abs(QStringLiteral("Work/a.md"))) << "older live row wins";
    EXPECT_FALSE(notes.byId(QStringLiteral("newer")));
    EXPECT_TRUE(attachments.forNote(QStringLiteral("newer")).empty());
    EXPECT_EQ(notes.byId(QStringLiteral("trashed"))->filePath, abs(QStringLiteral(".trash/t__a.md")))
        << "trashed rows are rebased and kept";
    EXPECT_FALSE(notes.byId(QStringLiteral("nomarker"))) << "no marker, no file: dropped in the last step";
    EXPECT_EQ(notes.byId(QStringLiteral("escape"))->filePath, QStringLiteral("/Users/old/quillon_library/../../etc/passwd"))
        << "a repaired path never leaves the library";
    EXPECT_TRUE(history.page().empty()) << "repair logs nothing";
}

TEST_F(LibraryTest, RescanFollowsTheDirectory)
{
    // The first line is empty, so the title comes from the next line with its "# " removed.
    // "#2025" stays in the title and also becomes the tag "2025".
    write(abs(QStringLiteral("Projects/2025/plan.md")), "\n# Plan for #2025\ntext");
    // An upper-case suffix still counts as a note.
    write(abs(QStringLiteral("README.MD")), "readme");
    write(abs(QStringLiteral("picture.png")), "png");
    write(abs(QStringLiteral(".trash/x__gone.md")), "trashed");
    write(abs(QStringLiteral(".hidden/h.md")), "hidden");
    QDir().mkpath(tmp.path() + QStringLiteral("/elsewhere"));
    write(tmp.path() + QStringLiteral("/elsewhere/linked.md"), "linked");
    // Linked directories and files lead outside the library and are not followed.
    QFile::link(tmp.path() + QStringLiteral("/elsewhere"), abs(QStringLiteral("link")));
    QFile::link(tmp.path() + QStringLiteral("/elsewhere/linked.md"), abs(QStringLiteral("l.md")));

    lib.rescan();
    const auto projects = folders.byPath(QStringLiteral("Projects"));
    const auto y2025 = folders.byPath(QStringLiteral("Projects/2025"));
    ASSERT_TRUE(projects && y2025);
    EXPECT_EQ(y2025->parentId, projects->id);
    EXPECT_EQ(y2025->name, QStringLiteral("2025"));
    // Only Projects and Projects/2025 become folders.
    EXPECT_EQ(folders.listAll().size(), 2u) << "hidden and linked directories are not folders";
    const auto plan = notes.byFilePath(abs(QStringLiteral("Projects/2025/plan.md")));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->title, QStringLiteral("Plan for #2025"));
    EXPECT_EQ(plan->folderId, y2025->id);
    EXPECT_EQ(tags.tagsOf(plan->id), QStringList{QStringLiteral("2025")});
    EXPECT_TRUE(notes.byFilePath(abs(QStringLiteral("README.MD"))));
    // Two active notes: plan.md and README.MD.
    EXPECT_EQ(notes.listActive().size(), 2u);
    EXPECT_TRUE(history.page().empty()) << "the rescan logs nothing";

    // Unchanged library: nothing changes.
    const auto before = notes.listActive();
    lib.rescan();
    EXPECT_EQ(notes.listActive(), before);

    // A folder directory deleted by hand loses its row; its notes lose their folder.
    const Note kept = lib.createNote(projects->id, QStringLiteral("kept"));
    // The 2025 directory and plan.md are deleted by hand, and Other/moved.md is added.
    QDir(abs(QStringLiteral("Projects/2025"))).removeRecursively();
    write(abs(QStringLiteral("Other/moved.md")), "x");
    lib.rescan();
    EXPECT_FALSE(folders.byPath(QStringLiteral("Projects/2025")));
    // The rescan removes the folder row but keeps plan's row, without a folder. Only the later
    // repairPaths drops it, because its file is gone.
    EXPECT_TRUE(notes.byId(plan->id)) << "the rescan never deletes a note row";
    EXPECT_EQ(notes.byId(plan->id)->folderId, std::nullopt);
    lib.repairPaths();
    EXPECT_FALSE(notes.byId(plan->id)) << "the next repair drops the row of the vanished file";

    // A known note whose file lies in another folder's directory gets that folder.
    Note wrong = *notes.byId(kept.id);
    // Clearing folderId by hand; the rescan must take the folder from the directory that holds the
    // file.
    wrong.folderId = std::nullopt;
    notes.upsert(wrong);
    lib.rescan();
    EXPECT_EQ(notes.byId(kept.id)->folderId, projects->id);
}

// The tree is listed by several threads at once: however they split it, every folder row
// gets its parent and every note its folder, and a second rescan finds nothing to do.
TEST_F(LibraryTest, RescanOfAWideAndDeepTreeLinksEveryFolderAndNote)
{
    QStringList dirs;
    // 8 top directories, each with a chain 4 deep, give 32 folders holding 3 notes each (96). Each
    // note's "#0" to "#2" is a tag.
    for (int top = 0; top < 8; ++top) {
        QString chain = QStringLiteral("Top %1").arg(top);
        for (int depth = 0; depth < 4; ++depth) {
            dirs << chain;
            for (int i = 0; i < 3; ++i)
                write(abs(chain + QStringLiteral("/note %1.md").arg(i)), QStringLiteral("%1 #%2").arg(chain).arg(i).toUtf8());
            chain += QStringLiteral("/level %1").arg(depth);
        }
    }
    const RescanReport first = lib.rescan();
    EXPECT_EQ(first.foldersAdded, dirs.size());
    EXPECT_EQ(first.notesAdded, dirs.size() * 3);
    EXPECT_TRUE(first.skipped.empty());
    for (const QString &path : dirs) {
        const auto folder = folders.byPath(path);
        ASSERT_TRUE(folder) << path.toStdString();
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // A top-level path has no slash, and its expected parent is none.
        const auto parent = slash < 0 ? std::nullopt : folders.byPath(path.left(slash));
        EXPECT_EQ(folder->parentId, parent ? std::optional<QString>(parent->id) : std::nullopt) << path.toStdString();
        for (int i = 0; i < 3; ++i) {
            const auto note = notes.byFilePath(abs(path + QStringLiteral("/note %1.md").arg(i)));
            ASSERT_TRUE(note) << path.toStdString();
            EXPECT_EQ(note->folderId, folder->id) << path.toStdString();
        }
    }
    // Every counter of the second rescan must be zero, showing the first pass linked everything.
    const RescanReport second = lib.rescan();
    EXPECT_EQ(second.notesAdded + second.notesUpdated + second.notesMoved + second.foldersAdded +
                  second.foldersRemoved + second.trashRestored,
              0);
}

// Names are compared as the file system spells them, byte for byte, against what the
// database holds; each case is one entry of the same library, rescanned twice.
TEST_F(LibraryTest, RescanReadsEveryNameAsItIsSpelt)
{
    const QString outside = tmp.path() + QStringLiteral("/outside.md");
    write(outside, "outside");
    const Note known = lib.createNote(std::nullopt, QStringLiteral("Known"));
    const QString knownName = QFileInfo(known.filePath).fileName();

    // IsNote must give a row; NotANote must give none; Skipped must give none and be reported
    // among the skipped entries.
    enum Expect { IsNote, NotANote, Skipped };
    struct Case {
        const char *what;
        QByteArray rel;    // written as a file, or a link to `outside` when link is set
        bool link = false;
        Expect expect = IsNote;
        QString folder = {}; // the note's folder path, "" for none
    };
    const std::vector<Case> cases{
        {"a line break in the name", "two\nlines.md"},
        {"Cyrillic and a symbol", "Папка/Заметка ✓.md", false, IsNote, QStringLiteral("Папка")},
        {"a byte order mark leading the name", "\xEF\xBB\xBF" "bom.md"},
        {"a byte order mark leading a folder's name", "\xEF\xBB\xBF" "marked/in.md", false, IsNote,
         QChar(0xFEFF) + QStringLiteral("marked")},
        {"characters that mean something elsewhere", "50% off?*[x]\\ 'q'.md"},
        {"a directory named like a note", "dir.md/inside.md", false, IsNote, QStringLiteral("dir.md")},
        {"a name one letter case away from a known note", knownName.toUpper().toUtf8()},
        {"a name extending a known note's", known.filePath.mid(root.size() + 1).toUtf8() + ".md"},
        {"the suffix in the middle", "notes.md.txt", false, NotANote},
        {"a hidden file", ".draft.md", false, NotANote},
        {"a file in a hidden directory", "x/.y/z.md", false, NotANote},
        {"a link to a note file", "alias.md", true, NotANote},
        {"a directory whose name is not UTF-8", "caf\xE9/x.md", false, Skipped},
        {"a note whose name is not UTF-8", "\xFF.md", false, Skipped},
    };
    for (const Case &c : cases) {
        // Paths are built as bytes, since some names here have no QString spelling.
        const QByteArray path = QFile::encodeName(root) + '/' + c.rel;
        // Directories made by bytes: some of these names have no QString spelling.
        for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1))
            ASSERT_TRUE(::mkdir(path.left(slash).constData(), 0755) == 0 || errno == EEXIST) << c.what;
        if (c.link) {
            ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), path.constData()), 0) << c.what;
        } else {
            // Each file's body is "Title of <case>", which later becomes the expected title.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0) << c.what;
            const QByteArray text = QByteArray("Title of ") + c.what;
            ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
            ::close(fd);
        }
    }

    const RescanReport first = lib.rescan();
    QStringList skipped;
    for (const auto &s : first.skipped)
        skipped << s.path;
    for (const Case &c : cases) {
        // Converted with the root in front: QString::fromUtf8 drops a leading byte order mark.
        const auto note = notes.byFilePath(QString::fromUtf8(QFile::encodeName(root) + '/' + c.rel));
        switch (c.expect) {
        case IsNote: {
            ASSERT_TRUE(note) << c.what;
            EXPECT_EQ(note->title, QStringLiteral("Title of ") + QString::fromUtf8(c.what)) << c.what;
            const auto folder = c.folder.isEmpty() ? std::nullopt : folders.byPath(c.folder);
            EXPECT_EQ(note->folderId, folder ? std::optional<QString>(folder->id) : std::nullopt) << c.what;
            EXPECT_TRUE(c.folder.isEmpty() || folder) << c.what;
            break;
        }
        case NotANote:
            EXPECT_FALSE(note) << c.what;
            break;
        case Skipped:
            // Reported under its first component, the one that cannot be named.
            EXPECT_FALSE(note) << c.what;
            // A name that cannot be decoded is reported by its first undecodable component, for
            // example the "caf…" directory rather than x.md inside it.
            EXPECT_TRUE(skipped.contains(root + QLatin1Char('/') + QString::fromUtf8(c.rel.split('/').front())))
                << c.what << ": " << skipped.join(QLatin1Char('\n')).toStdString();
            break;
        }
    }
    // Exactly the two cases whose names are not UTF-8 are skipped.
    EXPECT_EQ(first.skipped.size(), 2u);
    EXPECT_FALSE(folders.byPath(QStringLiteral("x/.y")));
    // Eight cases expect IsNote: the line break, Cyrillic, the two byte order marks, the symbols,
    // dir.md, the case variant and the extended name.
    EXPECT_EQ(first.notesAdded, 8);
    // The known note stays where it is, so it is not counted as updated.
    EXPECT_EQ(first.notesUpdated, 0) << "the known note is where it was";

    const auto before = notes.listActive();
    const auto foldersBefore = folders.listAll();
    const RescanReport second = lib.rescan();
    EXPECT_EQ(second.notesAdded + second.notesUpdated + second.notesMoved + second.foldersAdded +
                  second.foldersRemoved + second.trashRestored,
              0);
    EXPECT_EQ(second.skipped.size(), 2u) << "what cannot be named is reported every time";
    EXPECT_EQ(notes.listActive(), before);
    EXPECT_EQ(folders.listAll(), foldersBefore);

    // The file inside the directory comes first. unlink fails on a directory, so rmdir then
    // removes the emptied one.
    for (const QByteArray &bad : {QByteArray("caf\xE9/x.md"), QByteArray("caf\xE9"), QByteArray("\xFF.md")}) {
        const QByteArray path = QFile::encodeName(root) + '/' + bad;
        if (::unlink(path.constData()) != 0)
            ::rmdir(path.constData()); // names the temporary directory's cleanup cannot spell
    }
}

TEST_F(LibraryTest, RescanSkipsWhatItCannotReadAndReportsIt)
{
    // The walk lists a directory's own entries before entering its sub-directories; a bad
    // entry early on must not hide anything after it.
    write(abs(QStringLiteral("a/bad.md")), "bad \xFF\xFE");
    write(abs(QStringLiteral("a/good.md")), "good");
    write(abs(QStringLiteral("z/later.md")), "later");
    // A name that is not UTF-8, created by bytes in the same directory.
    const QByteArray badName = QFile::encodeName(abs(QStringLiteral("a"))) + "/caf\xE9.md";
    {
        const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "latin-1 name", 12), 12);
        ::close(fd);
    }
    // A known note whose file turned unreadable keeps its row.
    const Note known = lib.createNote(std::nullopt, QStringLiteral("Known"));
    // The known note's file now holds invalid UTF-8. Its row must survive both the rescan and
    // repairPaths.
    write(known.filePath, "now \xC3\x28 broken");

    const RescanReport r = lib.rescan();
    EXPECT_TRUE(notes.byFilePath(abs(QStringLiteral("a/good.md"))));
    EXPECT_TRUE(notes.byFilePath(abs(QStringLiteral("z/later.md"))));
    EXPECT_TRUE(folders.byPath(QStringLiteral("z")));
    EXPECT_FALSE(notes.byFilePath(abs(QStringLiteral("a/bad.md"))));
    EXPECT_EQ(notes.byId(known.id)->title, QStringLiteral("Known")) << "an unreadable file never loses its row";
    // Three skipped entries: bad.md's content, the undecodable name and the known file.
    ASSERT_EQ(r.skipped.size(), 3u);
    QStringList reported;
    for (const auto &sk : r.skipped)
        reported << sk.path + QStringLiteral(" | ") + sk.reason;
    reported.sort();
    EXPECT_TRUE(reported.join('\n').contains(abs(QStringLiteral("a/bad.md")) + QStringLiteral(" | not valid UTF-8")))
        << reported.join('\n').toStdString();
    EXPECT_TRUE(reported.join('\n').contains(known.filePath + QStringLiteral(" | not valid UTF-8")));
    // QLatin1Char(10) is a newline; the joined report must contain the phrase used for the
    // undecodable name.
    EXPECT_TRUE(reported.join(QLatin1Char(10)).contains(QStringLiteral("is not valid UTF-8"))) << reported.join(QLatin1Char(10)).toStdString();
    lib.repairPaths();
    EXPECT_TRUE(notes.byId(known.id));
    ::unlink(badName.constData()); // a name the temporary directory's cleanup cannot spell
}

TEST_F(LibraryTest, RescanFollowsEditsMadeOutsideTheApplication)
{
    Note n = lib.createNote(std::nullopt, QStringLiteral("Old title #old\nold words"));
    const QByteArray later = "New title #new\nfresh words, a longer body than before";
    // Rewritten outside the application with a new title, tag and body.
    write(n.filePath, later);

    RescanReport r = lib.rescan();
    EXPECT_EQ(r.notesUpdated, 1);
    const Note after = *notes.byId(n.id);
    EXPECT_EQ(after.title, QStringLiteral("New title #new"));
    EXPECT_EQ(after.firstLine, QStringLiteral("New title #new"));
    EXPECT_GE(after.updatedAt, n.updatedAt);
    EXPECT_EQ(tags.tagsOf(n.id), QStringList{QStringLiteral("new")});
    // The rescan replaces the search entry: the new words match and the old ones no longer do.
    EXPECT_EQ(search.search(QStringLiteral("fresh words")), QStringList{n.id});
    EXPECT_TRUE(search.search(QStringLiteral("old words")).isEmpty());

    // A write within the same clock tick and of the same size (a save cut short by a crash
    // after the file was replaced, on a coarse clock) is found by content.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(n.filePath).constData(), &st), 0);
    // "fresh" and "brisk" have the same length, so the size is unchanged. Restoring the saved
    // access and modification times with utimensat hides the write from size and time.
    write(n.filePath, QByteArray(later).replace("fresh", "brisk"));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(n.filePath).constData(), times, 0), 0);
    r = lib.rescan();
    EXPECT_EQ(r.notesUpdated, 1);
    // Even so, the change is found by reading the content.
    EXPECT_EQ(search.search(QStringLiteral("brisk words")), QStringList{n.id});

    // An unchanged library changes nothing, a touched file only its fingerprint.
    const auto before = notes.listActive();
    r = lib.rescan();
    EXPECT_EQ(r.notesUpdated, 0);
    EXPECT_EQ(notes.listActive(), before);

    // A file seen long after it was written is trusted by size and time: it is not read.
    db.open().exec(QStringLiteral("UPDATE note_files SET seen_ns = seen_ns + 3600000000000"));
    ASSERT_EQ(::stat(QFile::encodeName(n.filePath).constData(), &st), 0);
    write(n.filePath, QByteArray(later).replace("fresh", "crisp"));
    const timespec same[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(n.filePath).constData(), same, 0), 0);
    // "crisp" also keeps the size, and the times are restored. Now the file is trusted and not
    // read, so no update is counted.
    EXPECT_EQ(lib.rescan().notesUpdated, 0);
}

// The rows a rescan compares against are read on a second connection when one can be opened;
// where it cannot, this connection reads them and the rescan does the same.
TEST_F(LibraryTest, RescanReadsItsRowsHereWhenASecondConnectionCannot)
{
    const Note kept = lib.createNote(std::nullopt, QStringLiteral("Kept\nwords"));
    const Note edited = lib.createNote(std::nullopt, QStringLiteral("Before\nwords"));
    write(edited.filePath, "After\nother words");
    write(abs(QStringLiteral("dropped.md")), "Dropped in\nby hand");
    // The database's path now names a file that is no database: a connection opened by path
    // fails, while this one keeps the file it opened. (Everything is checkpointed first: a new
    // connection would otherwise read the pages still in the write-ahead log.)
    db.open().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString path = db.open().path();
    // The open connection keeps the renamed file. The path now holds 4096 'x' bytes, so a
    // connection opened by path fails.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
    write(path, QByteArray(4096, 'x'));

    const RescanReport r = lib.rescan();
    // One note added (dropped.md) and one updated (edited), with nothing skipped and kept
    // unchanged.
    EXPECT_EQ(r.notesAdded, 1);
    EXPECT_EQ(r.notesUpdated, 1);
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(notes.byId(edited.id)->title, QStringLiteral("After"));
    EXPECT_EQ(notes.byId(kept.id)->title, QStringLiteral("Kept"));
    EXPECT_EQ(notes.listActive().size(), 3u);
}

TEST_F(LibraryTest, RescanOfALibraryWithoutFingerprintsReadsEachFileOnce)
{
    // A database of an earlier version knows no fingerprints: the first rescan reads every
    // note, catching edits made before, and the next one reads none.
    const Note a = lib.createNote(std::nullopt, QStringLiteral("Same title\nbody one"));
    const Note b = lib.createNote(std::nullopt, QStringLiteral("Title b"));
    // Deleting every fingerprint row stands in for a database that has none.
    db.open().exec(QStringLiteral("DELETE FROM note_files"));
    write(a.filePath, "Same title\nbody two #later");
    const RescanReport r = lib.rescan();
    // Both notes are read and counted as updated, b too although its file is unchanged.
    EXPECT_EQ(r.notesUpdated, 2);
    // a's title is the same, so updatedAt keeps its old value even though body and tags changed.
    EXPECT_EQ(notes.byId(a.id)->updatedAt, a.updatedAt) << "title unchanged: the note keeps its place";
    EXPECT_EQ(search.search(QStringLiteral("body two")), QStringList{a.id});
    EXPECT_EQ(tags.tagsOf(a.id), QStringList{QStringLiteral("later")});
    (void)b;
}

TEST_F(LibraryTest, LostDatabaseGetsItsTrashBack)
{
    const Folder f = lib.createFolder(QStringLiteral("f"), std::nullopt);
    const Note n = lib.createNote(f.id, QStringLiteral("Trashed thought #idea"));
    const Note trashed = lib.moveToTrash(n);
    // The prefix is not a note id, so this file is not restored as a trashed note.
    write(abs(QStringLiteral(".trash/not-an-id__x.md")), "an untracked file");

    // quillon.db lost: a fresh database over the same files.
    QTemporaryDir other;
    // The whole library is moved away, then every entry except names beginning "quillon.db" (the
    // database with its -shm and -wal files) is moved back. Hidden is included so .trash and
    // .history return.
    QDir().rename(root, other.path() + QStringLiteral("/moved"));
    QDir().mkpath(root);
    for (const QString &name : QDir(other.path() + QStringLiteral("/moved")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!name.startsWith(QStringLiteral("quillon.db")))
            QDir().rename(other.path() + QStringLiteral("/moved/") + name, abs(name));
    // A second service stack built by hand over the same root, with a fresh quillon.db.
    AppDb db2{root};
    NotesRepo notes2{db2};
    FoldersRepo folders2{db2};
    TagsRepo tags2{db2};
    HistoryService history2{db2};
    SearchIndexService search2{db2};
    LibraryStorage lib2{db2, notes2, folders2, tags2, history2, search2};
    const RescanReport r = lib2.rescan();
    // Only the note trashed under "<id>__" comes back, with its id, title and trash path.
    EXPECT_EQ(r.trashRestored, 1);
    const auto back = notes2.listTrashed();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, n.id) << "the id from the file name";
    EXPECT_EQ(back[0].filePath, trashed.filePath);
    EXPECT_EQ(back[0].title, QStringLiteral("Trashed thought #idea"));
    EXPECT_TRUE(notes2.listActive().empty());
    // The second rescan finds its row and restores nothing again.
    EXPECT_EQ(lib2.rescan().trashRestored, 0) << "once";
    const Note restored = lib2.restoreFromTrash(back[0]);
    EXPECT_EQ(lib2.readBody(restored), QStringLiteral("Trashed thought #idea"));
}

TEST_F(LibraryTest, InterruptedRelocationIsRepairedByTheNextRescan)
{
    const Folder a = lib.createFolder(QStringLiteral("a"), std::nullopt);
    const Note n = lib.createNote(a.id, QStringLiteral("survivor #keep"));
    // A stale row already holds the path "b" (its directory is gone), so the folder rows cannot
    // be rewritten after the directory has been renamed: the relocation stops half way.
    folders.upsert(Folder{newId(), std::nullopt, QStringLiteral("b"), QStringLiteral("b"), 1, 1});
    EXPECT_THROW(lib.renameFolder(a, QStringLiteral("b")), Error);
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral("b"))).isDir());
    // The directory is already b, but the rows are rewritten all or nothing, so a's row still says
    // "a".
    EXPECT_EQ(folders.byId(a.id)->path, QStringLiteral("a")) << "rows are rewritten all or nothing";

    // repairPaths, then rescan: the stale "a" row goes, "b" holds the folder, and the note is
    // linked to it with its body and tag intact.
    lib.repairPaths();
    lib.rescan();
    EXPECT_FALSE(folders.byPath(QStringLiteral("a")));
    const auto b = folders.byPath(QStringLiteral("b"));
    ASSERT_TRUE(b);
    const auto live = notes.listActive();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].folderId, b->id);
    EXPECT_EQ(QFileInfo(live[0].filePath).path(), abs(QStringLiteral("b")));
    EXPECT_EQ(lib.readBody(live[0]), QStringLiteral("survivor #keep"));
    EXPECT_EQ(tags.tagsOf(live[0].id), QStringList{QStringLiteral("keep")});
    (void)n;
}

} // namespace
