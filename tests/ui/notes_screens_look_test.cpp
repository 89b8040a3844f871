// The notes screens in the light and dark themes at 1280×800 and 800×700: long titles are cut
// with an ellipsis, empty states read as they should, and nothing is laid out outside its
// window. With QUILLON_SCREENSHOTS=<dir> every screen is also saved as a PNG for a person to
// look at.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "theme/material_theme.h"
#include "screens/history_screen.h"
#include "screens/sync_screen.h"
#include "screens/home_shell.h"
#include "screens/note_editor_screen.h"
#include "screens/notes_list_screen.h"
#include "screens/notes_split_view.h"
#include "screens/trash_screen.h"
#include "screens/versions_screen.h"
#include "util/files.h"
#include "state/app_state.h"
#include "support/temp_home.h"
#include "widgets/elided_label.h"
#include "widgets/navigation_stack.h"

using namespace quillon;

namespace {

// A parameterised GoogleTest runs the single EveryScreen test once per Look, which is a theme
// brightness plus a window size. SetUp fills a fresh library in a temporary directory with two
// folders, plain notes, a note with three versions, a locked note and a trashed note. The test
// then walks one HomeShell through the notes list, editor, versions, search, history, trash and
// sync screens, calling snap after each. snap checks that every visible child outside a scroll
// viewport lies inside the window and, when QUILLON_SCREENSHOTS is set, saves a PNG named after
// the screen and the look. The steps share the shell, the list and the stacks they push onto, so
// they run in order and each one leaves the screen the next one expects.
struct Look {
    const char *name;
    ColorScheme::Brightness brightness;
    QSize size;
};

// Four looks cover both brightnesses at both sizes. Each name is used in two places: in the
// screenshot file names, and, with '-' turned into '_', in the generated test names.
const Look kLooks[] = {
    {"light-1280x800", ColorScheme::Brightness::light, {1280, 800}},
    {"dark-1280x800", ColorScheme::Brightness::dark, {1280, 800}},
    {"light-800x700", ColorScheme::Brightness::light, {800, 700}},
    {"dark-800x700", ColorScheme::Brightness::dark, {800, 700}},
};

// The folder is created at the top level with this name and found again later through byPath with
// the same string. It is long enough that the title bar has to elide it.
const QString kLongName = QStringLiteral("A folder with a remarkably long name that cannot possibly fit the column");

class NotesScreensLookTest : public ::testing::TestWithParam<Look> {
protected:
    // The bootstrap has to finish before state.library() is used. The brightness is applied and
    // its animation finished before any screen is built, so the first snapshot already shows the
    // final colours.
    void SetUp() override
    {
        test::run(state.bootstrap());
        theme.setBrightness(GetParam().brightness);
        theme.finishAnimation();
        LibraryStorage &lib = state.library();
        const Folder f = lib.createFolder(kLongName, std::nullopt);
        lib.createFolder(QStringLiteral("Work"), std::nullopt);
        lib.createNote(f.id, QStringLiteral("Inside the long folder"));
        lib.createNote(std::nullopt, QStringLiteral("Groceries\n- milk\n- bread"));
        // Only the id of this note is used later: it becomes the locked note whose long first line
        // is elided in the versions title bar.
        const Note long_ = lib.createNote(
            std::nullopt, QStringLiteral("A note whose first line goes on and on far beyond what a list row can show "
                                         "in one line\nbody"));
        // editorNote is replaced by each saveBody result. Creating the note and saving it twice
        // gives the three versions that the test expects the versions screen to list.
        editorNote = lib.createNote(std::nullopt, QStringLiteral("# Weekly plan\n\n- [ ] write the report\n"
                                                                  "- [x] call the bank\n\n**Bold** and *italic*."));
        // A few versions of the editor's note for the versions screen.
        editorNote = lib.saveBody(editorNote, QStringLiteral("# Weekly plan\n\n- [ ] write the report\n"
                                                             "- [x] call the bank\n- [ ] water the plants\n\n"
                                                             "**Bold** and *italic*."));
        editorNote = lib.saveBody(editorNote, QStringLiteral("# Weekly plan\n\n- [ ] write the quarterly report\n"
                                                             "- [x] call the bank\n- [ ] water the plants\n\n"
                                                             "**Bold** and *italic*."));
        // The lock is set by writing a changed copy of the record back through notes().upsert.
        // lockedNote keeps that copy, and the test expects exactly one version for it, since its
        // body was never saved again.
        Note locked = *state.notes().byId(long_.id);
        locked.locked = true;
        state.notes().upsert(locked);
        lockedNote = locked;
        // This note keeps the trash screen from starting empty. The test later destroys it to
        // reach the "Trash is empty" state.
        const Note trashed = lib.createNote(std::nullopt, QStringLiteral("Old draft"));
        lib.moveToTrash(trashed);
        // An empty or unset variable turns screenshots off. mkpath also creates any missing parent
        // directories.
        shotDir = qEnvironmentVariable("QUILLON_SCREENSHOTS");
        if (!shotDir.isEmpty())
            QDir().mkpath(shotDir);
    }

    // Checks the current window and optionally saves an image of it. what names the screen in the
    // failure messages and in the file name, for example "trash" under the dark 800x700 look gives
    // "trash-dark-800x700.png".
    void snap(QWidget *w, const QString &what)
    {
        // The short wait and event pass let pending layouts and elisions settle before any
        // geometry is read.
        QTest::qWait(60);
        QApplication::processEvents();
        // Every visible child lies wholly inside the window. Content scrolled inside a
        // viewport is clipped by it and may be larger; the viewport itself may not.
        auto scrolled = [w](QWidget *child) {
            for (QWidget *p = child->parentWidget(); p && p != w; p = p->parentWidget())
                if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
                    return true;
            return false;
        };
        for (QWidget *child : w->findChildren<QWidget *>()) {
            // Hidden children, separate top-level windows such as dialogs (which have their own
            // coordinates) and scrolled content are skipped.
            if (!child->isVisibleTo(w) || child->isWindow() || scrolled(child))
                continue;
            // The child's rectangle is expressed in window coordinates. For example, a child at
            // (1200, 10) with size 100x30 in a 1280-wide window ends at x = 1299 and fails the
            // check.
            const QRect r(child->mapTo(w, QPoint(0, 0)), child->size());
            EXPECT_TRUE(w->rect().contains(r))
                << what.toStdString() << ": " << child->metaObject()->className() << " "
                << child->objectName().toStdString() << " at (" << r.x() << ", " << r.y() << ") " << r.width()
                << "x" << r.height() << " leaves the " << w->width() << "x" << w->height() << " window";
        }
        // The screenshot is taken after the checks, so a failing layout is still saved for a
        // person to inspect.
        if (!shotDir.isEmpty())
            w->grab().save(shotDir + QLatin1Char('/') + what + QLatin1Char('-') +
                           QString::fromLatin1(GetParam().name) + QStringLiteral(".png"));
    }

    // Members are initialised in declaration order. The temporary directory therefore exists
    // before db opens a library inside it, and db exists before state is built on it.
    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    AppState state{db};
    MaterialTheme theme{AppState::kDefaultThemeSeed};
    Note editorNote;
    // lockedNote is filled in SetUp and read by the test when it pushes a VersionsScreen for a
    // locked note.
    Note lockedNote; // its title is far too long for a bar
    QString shotDir;
};

} // namespace

// One pass over every screen. Later steps depend on earlier ones: the editor's stack found at the
// versions step is reused for the locked versions, and the trash screen pushed there receives the
// deleted folder.
TEST_P(NotesScreensLookTest, EveryScreen)
{
    HomeShell shell(state);
    shell.resize(GetParam().size);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QTest::qWait(100);
    // The shell picks the layout itself from its size. Both paths are followed, because the list,
    // the editor and the stacks sit in different places in each layout.
    const bool split = shell.layoutKind() == HomeShell::Layout::split;
    auto *list = split ? qobject_cast<NotesListScreen *>(shell.splitView()->notesList())
                       : qobject_cast<NotesListScreen *>(shell.tabBody());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));
    snap(&shell, QStringLiteral("notes-list"));

    // A long folder name is cut in the title bar.
    list->enter(*state.folders().byPath(kLongName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));
    auto *title = list->findChild<ElidedLabel *>(QStringLiteral("topBarTitle"));
    ASSERT_NE(title, nullptr);
    QTest::qWait(50);
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("…"))) << title->text().toStdString();
    snap(&shell, QStringLiteral("notes-list-folder"));
    // The list is reset before the editor is opened, and the test waits for that reload as well.
    list->jumpTo(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));

    // The editor.
    if (split) {
        shell.splitView()->select(editorNote);
    } else {
        list->openNote(editorNote);
    }
    QTest::qWait(100);
    auto *editor = shell.findChild<NoteEditorScreen *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }));
    snap(&shell, QStringLiteral("note-editor"));

    // Its versions, and the oldest against the current text.
    editor->menuAction(QStringLiteral("versions"))->trigger();
    auto *versions = shell.findChild<VersionsScreen *>();
    ASSERT_NE(versions, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !versions->isLoading(); }, 2000));
    ASSERT_EQ(versions->versions().size(), 3u);
    snap(&shell, QStringLiteral("versions"));
    // The versions screen is ready to diff once its restore button is enabled. The test waits on
    // that instead of on a fixed delay.
    auto showing = versions->showVersion(versions->versions().back().ts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return versions->restoreButton()->isEnabled(); }, 2000));
    snap(&shell, QStringLiteral("version-diff"));
    // The stack that holds the versions screen is the editor's own stack. Popping it returns to
    // the editor, and the same stack receives the locked note's versions screen next.
    NavigationStack *editorStack = NavigationStack::of(versions);
    editorStack->pop();
    QTest::qWait(50);

    // A locked note's version: the long title is cut, the refusal is said above the diff.
    auto *lockedVersions = new VersionsScreen(state, lockedNote.id);
    editorStack->push(lockedVersions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lockedVersions->isLoading(); }, 2000));
    ASSERT_EQ(lockedVersions->versions().size(), 1u);
    // There can be more than one topBarTitle, so the loop keeps the last one whose full text
    // starts with "Versions". The title counts as elided once its shown text is shorter than its
    // full text.
    ElidedLabel *listTitle = nullptr;
    for (auto *label : lockedVersions->findChildren<ElidedLabel *>(QStringLiteral("topBarTitle")))
        if (label->fullText().startsWith(QStringLiteral("Versions")))
            listTitle = label;
    ASSERT_NE(listTitle, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listTitle->text().size() < listTitle->fullText().size(); }, 1000))
        << listTitle->text().toStdString();
    snap(&shell, QStringLiteral("versions-locked"));
    // front() is the only version here, since the size check above expects exactly one.
    auto showingLocked = lockedVersions->showVersion(lockedVersions->versions().front().ts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lockedVersions->shownVersion().has_value(); }, 2000));
    EXPECT_EQ(lockedVersions->refusal(), QStringLiteral("Unlock the note to restore a version"));
    snap(&shell, QStringLiteral("version-locked"));
    editorStack->pop();
    QTest::qWait(50);

    // Search with no result shows the empty message.
    list->searchField()->setText(QStringLiteral("nothing matches this"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading() && list->shown().notes.empty(); }, 1000));
    QTest::qWait(300);
    snap(&shell, QStringLiteral("notes-list-search-empty"));
    // Clearing the search has to bring the notes back before the history step.
    list->searchField()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading() && !list->shown().notes.empty(); }, 1000));

    // History and trash.
    if (split) {
        // In the tabbed layout, tab 1 is where a HistoryScreen is expected. The assertion below
        // checks that it was found.
        shell.splitView()->setSection(Section::history);
    } else {
        shell.setTabIndex(1);
    }
    QTest::qWait(100);
    ASSERT_NE(shell.findChild<HistoryScreen *>(), nullptr);
    snap(&shell, QStringLiteral("history"));

    // The trash is pushed onto the right pane in the split layout, and onto the stack of the tab
    // body otherwise.
    NavigationStack *stack = split ? shell.splitView()->rightPane() : NavigationStack::of(shell.tabBody());
    ASSERT_NE(stack, nullptr);
    auto *trash = new TrashScreen(state);
    stack->push(trash);
    QTest::qWait(100);
    snap(&shell, QStringLiteral("trash"));
    // The one trashed note is ticked, then destroyed behind the screen's back, so that reload has
    // to drop the stale tick as well as the row.
    trash->setTicked(trash->trashed().front().id, true);
    state.library().destroyNote(trash->trashed().front());
    trash->reload();
    EXPECT_TRUE(trash->selected().isEmpty()) << "a destroyed note leaves the selection";
    EXPECT_TRUE(trash->emptyLabel()->isVisible());
    EXPECT_EQ(trash->emptyLabel()->text(), QStringLiteral("Trash is empty"));
    snap(&shell, QStringLiteral("trash-empty"));

    // A deleted folder with a long name, its note and a photo: one row for the folder.
    const Folder trip = state.library().createFolder(QStringLiteral("Trip photos from the long summer holiday by the sea"), std::nullopt);
    state.library().createNote(trip.id, QStringLiteral("Packing list"));
    // The photo is written straight into the folder's directory under the library root, beside the
    // note.
    files::writeAtomic(state.libraryRoot() + QLatin1Char('/') + trip.path + QStringLiteral("/beach.jpg"), "jpeg bytes");
    state.library().deleteFolderToTrash(trip);
    trash->reload();
    QTest::qWait(100);
    EXPECT_FALSE(trash->emptyLabel()->isVisible());
    snap(&shell, QStringLiteral("trash-folder"));

    // The sync screen, empty and with a running, a finished and a failed transfer.
    auto *sync = new SyncScreen(state);
    stack->push(sync);
    QTest::qWait(100);
    snap(&shell, QStringLiteral("sync-empty"));
    // Builds one activity row for the sync screen with the given operation, status and path,
    // stamped with the current time.
    const auto transfer = [](SyncOp op, SyncStatus status, const QString &path) {
        auto r = std::make_shared<SyncActivity>();
        r->cloudId = QStringLiteral("google-drive");
        r->op = op;
        r->status = status;
        r->path = path;
        r->at = QDateTime::currentMSecsSinceEpoch();
        return r;
    };
    sync->addActivity(transfer(SyncOp::upload, SyncStatus::done, QStringLiteral("projects/2025/roadmap.md")));
    sync->addActivity(transfer(SyncOp::download, SyncStatus::failed, QStringLiteral("inbox.md")));
    sync->addActivity(transfer(SyncOp::upload, SyncStatus::running,
                               QStringLiteral("a folder with a long name/a note whose name is long as well.md")));
    snap(&shell, QStringLiteral("sync"));
}

// GoogleTest names may contain only letters, digits and underscores, so "light-1280x800" becomes
// "light_1280x800".
INSTANTIATE_TEST_SUITE_P(Looks, NotesScreensLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto &info) {
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });
