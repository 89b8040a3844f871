// The launch repairs and rescans the library before the home screen shows it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/folders_repo.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "state/app_state.h"
#include "support/temp_home.h"

using namespace quillon;

TEST(LaunchLibrary, RepairsAndRescansAndIgnoresTheirErrors)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/quillon_library");
    // A nested folder, so the walk has something to continue into after the bad file.
    QDir().mkpath(root + QStringLiteral("/Inbox/later"));
    {
        QFile f(root + QStringLiteral("/Inbox/by hand.md"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Written by hand\n");
        QFile bad(root + QStringLiteral("/Inbox/later/zz.md"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("\xFF not UTF-8"); // skipped and reported; the rescan and the launch go on
    }
    {
        // A separate scope, so this database handle is closed before the launch opens the same
        // library.
        AppDb db(root);
        // A row whose file is never written, so the rescan must drop it.
        Note stale;
        stale.id = newId();
        stale.title = QStringLiteral("gone");
        stale.filePath = root + QStringLiteral("/gone.md");
        NotesRepo(db).upsert(stale);
    }

    AppDb db(root);
    AppState state(db);
    test::run(state.bootstrap());
    // Errors from the repair and the rescan stay out of bootError.
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    EXPECT_TRUE(state.folders().byPath(QStringLiteral("Inbox")));
    // The file written by hand got a note row, titled from its heading.
    const auto note = state.notes().byFilePath(root + QStringLiteral("/Inbox/by hand.md"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, QStringLiteral("Written by hand"));
    EXPECT_TRUE(state.notes().listActive().size() == 1) << "the row of the vanished file is dropped";
    EXPECT_EQ(state.library().readBody(*note), QStringLiteral("# Written by hand\n"));
    // Each unreadable file is listed as "<path>: not valid UTF-8 text".
    EXPECT_EQ(state.unreadableFiles(),
              QStringList{root + QStringLiteral("/Inbox/later/zz.md: not valid UTF-8 text")});
    EXPECT_TRUE(state.folders().byPath(QStringLiteral("Inbox/later"))) << "the walk went on past it";
}
