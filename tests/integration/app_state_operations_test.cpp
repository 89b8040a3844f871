// The state operations the notes screens call: search (index hits before title matches, each
// note once, trashed notes left out) and note moves and copies under the sync lock.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/attachments_repo.h"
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
