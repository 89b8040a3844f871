// The state operations the screens call: search (index hits before title matches, each note
// once, trashed notes left out), and every change on the library worker under the sync lock
// with its history line.
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <functional>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/history_service.h"
#include "data/library_services.h"
#include "data/library_worker.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "state/app_state.h"
#include "support/temp_home.h"
#include "util/async_lock.h"

using namespace quillon;

namespace {
QStringList firstLines(const std::vector<Note> &notes)
{
    QStringList out;
    for (const Note &n : notes)
        out << n.firstLine;
    return out;
}
} // namespace

TEST(AppStateOperations, SearchPutsBodyHitsFirstAndListsEachNoteOnce)
{
    QTemporaryDir dir;
    AppDb db(dir.path() + QStringLiteral("/lib"));
    AppState state(db);
    test::run(state.bootstrap());
    LibraryStorage &lib = state.library();
    lib.createNote(std::nullopt, QStringLiteral("Walrus facts\nnothing else"));
    lib.createNote(std::nullopt, QStringLiteral("Zoo trip\nwe saw a walrus"));
    const Note trashed = lib.createNote(std::nullopt, QStringLiteral("walrus draft"));
    lib.moveToTrash(trashed);
    const auto hits = test::run(state.searchNotes(QStringLiteral("walrus")));
    // Both live notes hold the word in their body or title; the index answers both, most
    // recently updated first, and the title match is not repeated after them.
    EXPECT_EQ(firstLines(hits), (QStringList{QStringLiteral("Zoo trip"), QStringLiteral("Walrus facts")}));
    EXPECT_TRUE(test::run(state.searchNotes(QStringLiteral("no-such-word"))).empty());
}

TEST(AppStateOperations, MovesAndCopiesNotesUnderTheSyncLock)
{
    QTemporaryDir dir;
    AppDb db(dir.path() + QStringLiteral("/lib"));
    AppState state(db);
    test::run(state.bootstrap());
    LibraryStorage &lib = state.library();
    const Folder f = lib.createFolder(QStringLiteral("box"), std::nullopt);
    const Note note = lib.createNote(std::nullopt, QStringLiteral("travel"));
    const Note moved = test::run(state.moveNoteTo(note, f.id));
    EXPECT_EQ(moved.folderId, f.id);
    EXPECT_TRUE(moved.filePath.contains(QStringLiteral("/box/")));
    const Note copy = test::run(state.duplicateNote(moved));
    EXPECT_NE(copy.id, moved.id);
    EXPECT_EQ(lib.readBody(copy), QStringLiteral("travel"));
    EXPECT_FALSE(state.syncLock().isBusy());
}

namespace {

// Holds the sync lock, as a sync pass does, until `released` turns true.
QCoro::Task<void> holdUntil(const bool &released)
{
    while (!released) {
        QTimer tick;
        tick.start(2);
        co_await tick;
    }
}

struct Library {
    Folder box;
    Folder other;
    Note note;    // in the library directory
    Note trashed; // in the trash
};

struct LockedCase {
    const char *name;
    const char *action; // the history line the change leaves
    std::function<QCoro::Task<void>(AppState &, const Library &)> start;
    std::function<bool(AppState &, const Library &)> happened;
};

template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

const LockedCase kLockedCases[] = {
    {"createNote", "create", [](AppState &s, const Library &l) { return discard(s.createNote(l.box.id)); },
     [](AppState &s, const Library &l) { return s.notesInFolder(l.box.id).size() == 1; }},
    {"saveNote", "edit", [](AppState &s, const Library &l) { return discard(s.saveNote(l.note, QStringLiteral("kiwi\nmore"))); },
     [](AppState &s, const Library &l) { return s.readNoteBody(*s.noteById(l.note.id)) == QStringLiteral("kiwi\nmore"); }},
    {"setNoteLocked", "lock", [](AppState &s, const Library &l) { return discard(s.setNoteLocked(l.note, true)); },
     [](AppState &s, const Library &l) { return s.noteById(l.note.id)->locked; }},
    {"moveNoteTo", "move", [](AppState &s, const Library &l) { return discard(s.moveNoteTo(l.note, l.box.id)); },
     [](AppState &s, const Library &l) { return s.noteById(l.note.id)->folderId == l.box.id; }},
    {"duplicateNote", "create", [](AppState &s, const Library &l) { return discard(s.duplicateNote(l.note)); },
     [](AppState &s, const Library &) { return s.notesInFolder(std::nullopt).size() == 2; }},
    {"trashNote", "trash", [](AppState &s, const Library &l) { return discard(s.trashNote(l.note)); },
     [](AppState &s, const Library &l) { return s.noteById(l.note.id)->isTrashed(); }},
    {"restoreNote", "restore", [](AppState &s, const Library &l) { return discard(s.restoreNote(l.trashed)); },
     [](AppState &s, const Library &l) { return !s.noteById(l.trashed.id)->isTrashed(); }},
    {"destroyNotes", "destroy", [](AppState &s, const Library &l) { return s.destroyNotes({l.trashed}); },
     [](AppState &s, const Library &l) { return !s.noteById(l.trashed.id); }},
    {"createFolder", "folder_create",
     [](AppState &s, const Library &) { return discard(s.createFolder(QStringLiteral("fresh"), std::nullopt)); },
     [](AppState &s, const Library &) { return s.childFolders(std::nullopt).size() == 3; }},
    {"renameFolder", "folder_rename",
     [](AppState &s, const Library &l) { return discard(s.renameFolder(l.box, QStringLiteral("crate"))); },
     [](AppState &s, const Library &) {
         const auto top = s.childFolders(std::nullopt);
         return std::any_of(top.begin(), top.end(), [](const Folder &f) { return f.name == QStringLiteral("crate"); });
     }},
    {"moveFolder", "folder_move", [](AppState &s, const Library &l) { return discard(s.moveFolder(l.box, l.other.id)); },
     [](AppState &s, const Library &l) { return s.childFolders(l.other.id).size() == 1; }},
    {"deleteFolder", "folder_delete", [](AppState &s, const Library &l) { return discard(s.deleteFolder(l.other)); },
     [](AppState &s, const Library &) { return s.childFolders(std::nullopt).size() == 1; }},
};

// A library with a folder to change, another to move into, a note and a trashed note: what
// every case works on.
class LockedOperation : public ::testing::TestWithParam<LockedCase> {
protected:
    void SetUp() override
    {
        test::run(state.bootstrap());
        l.box = test::run(state.createFolder(QStringLiteral("box"), std::nullopt));
        l.other = test::run(state.createFolder(QStringLiteral("other"), std::nullopt));
        l.note = test::run(state.createNote(std::nullopt));
        l.note = test::run(state.saveNote(l.note, QStringLiteral("plum")));
        l.trashed = test::run(state.trashNote(test::run(state.createNote(std::nullopt))));
    }

    // Starts the case's change while something holds it back (heldBy says what): meanwhile it
    // neither finishes nor changes the library (whileHeld checks more), and once letGo() let it
    // go it happens without an error.
    void expectHeldBackUntil(const char *heldBy, const std::function<void()> &letGo,
                             const std::function<void()> &whileHeld = {})
    {
        const LockedCase &c = GetParam();
        std::exception_ptr error;
        bool finished = false;
        // Named: the coroutine keeps a pointer to its closure.
        auto body = [&]() -> QCoro::Task<void> {
            try {
                auto started = c.start(state, l);
                co_await std::move(started);
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        };
        auto operation = body();
        QTest::qWait(60);
        EXPECT_FALSE(finished) << c.name << " ran " << heldBy;
        EXPECT_FALSE(c.happened(state, l)) << c.name << " changed the library " << heldBy;
        if (whileHeld)
            whileHeld();
        letGo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000)) << c.name;
        ASSERT_FALSE(error) << c.name;
        EXPECT_TRUE(c.happened(state, l)) << c.name;
    }

    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    AppState state{db};
    Library l;
};

} // namespace

// Each change waits for a sync pass that holds the lock: started while the lock is held it
// changes nothing; once the lock is released it happens, and the history records it.
TEST_P(LockedOperation, WaitsForTheSyncLockAndLogsTheChange)
{
    const LockedCase &c = GetParam();
    const size_t logged = state.history().page().size();

    bool released = false;
    auto pass = state.syncLock().synchronized([&released] { return holdUntil(released); });
    ASSERT_NO_FATAL_FAILURE(expectHeldBackUntil(
        "while a sync pass held the lock", [&] { released = true; },
        [&] { EXPECT_EQ(state.history().page().size(), logged) << c.name; }));
    const auto events = state.history().page();
    ASSERT_GT(events.size(), logged) << c.name << " left no line in the history";
    EXPECT_EQ(events.front().action, QString::fromLatin1(c.action)) << c.name;
}

// Each change runs on the library worker, never on the interface thread: while the worker is
// busy with an earlier job the change waits for it, while this thread's event loop turns.
TEST_P(LockedOperation, RunsOnTheLibraryWorker)
{
    std::atomic<bool> release{false};
    std::atomic<bool> busy{false};
    auto block = state.worker().run([&](LibraryServices &) {
        busy = true;
        while (!release)
            QThread::msleep(2);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.load(); }, 5000));
    expectHeldBackUntil("before the worker was free (on the interface thread)", [&] { release = true; });
}

// Searches and the sync marks read on the worker too: a busy worker holds them back while
// this thread's event loop turns, and they answer once it is free.
TEST(AppStateOperations, SearchAndSyncMarksAreReadOnTheLibraryWorker)
{
    QTemporaryDir dir;
    AppDb db(dir.path() + QStringLiteral("/lib"));
    AppState state(db);
    test::run(state.bootstrap());
    test::run(state.saveNote(test::run(state.createNote(std::nullopt)), QStringLiteral("Plum jam\nsugar")));

    std::atomic<bool> release{false};
    std::atomic<bool> busy{false};
    auto block = state.worker().run([&](LibraryServices &) {
        busy = true;
        while (!release)
            QThread::msleep(2);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.load(); }, 5000));
    std::optional<std::vector<Note>> hits;
    bool marksRead = false;
    // The closure outlives the coroutine that refers to its captures.
    auto body = [&]() -> QCoro::Task<void> {
        auto s = state.searchNotes(QStringLiteral("jam"));
        hits = co_await std::move(s);
        auto m = state.syncStatusIndex();
        co_await std::move(m);
        marksRead = true;
    };
    auto searching = body();
    QTest::qWait(60);
    EXPECT_FALSE(hits) << "the search ran on the interface thread";
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return marksRead; }, 5000));
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), size_t(1));
    EXPECT_EQ(hits->front().title, QStringLiteral("Plum jam"));
}

INSTANTIATE_TEST_SUITE_P(AppStateOperations, LockedOperation, ::testing::ValuesIn(kLockedCases),
                         [](const auto &info) { return std::string(info.param.name); });
