// The notes screens driven as a user drives them: search, folders and breadcrumbs, folder
// commands with their dialogs, dropped files, editing and saving, locking, the trash and the
// history, against a real library in a temporary directory.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "theme/material_theme.h"
#include "screens/history_screen.h"
#include "screens/note_editor_screen.h"
#include "screens/notes_list_screen.h"
#include "screens/notes_split_view.h"
#include "screens/trash_screen.h"
#include "state/app_state.h"
#include "support/screen_window.h"
#include "support/temp_home.h"
#include "widgets/breadcrumbs.h"
#include "util/files.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/history_list_model.h"
#include "widgets/conflict_dialog.h"
#include "l10n/app_localizations.h"
#include "widgets/markdown_source_edit.h"
#include "widgets/note_markdown.h"
#include "widgets/move_dialog.h"
#include "widgets/navigation_stack.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/snackbar.h"
#include "widgets/trash_list_model.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

// The notes screens are driven through a test::ScreenWindow, which supplies the window, its
// navigation stack and the AppState the tests use, against a library in a temporary directory.
// showList replaces the stack's root with a fresh NotesListScreen and waits for its first load.
// showEditor pushes an editor, waits for its note, switches it to the source view and focuses it.
// Because the screens load and save asynchronously, tests count the list's reloaded signal or poll
// with qWaitFor before they check anything. readFile and writeFile work on disk directly, so a
// test can check what a screen wrote or change files under an open screen.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// A failed open stops only this helper, since a fatal GoogleTest assertion returns from the
// current function. The failure is still recorded, and the calling test continues.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns the first lines of the notes the list currently shows, in display order. Tests compare
// these instead of reading model rows.
QStringList noteLines(const NotesListScreen &s)
{
    QStringList out;
    for (const Note &n : s.shown().notes)
        out << n.firstLine;
    return out;
}

QStringList folderNames(const std::vector<Folder> &folders)
{
    QStringList out;
    for (const Folder &f : folders)
        out << f.name;
    return out;
}

// The fixture comes from test::ScreenWindow, which is where the window, stack and state members
// used throughout come from.
class NotesScreensTest : public ::testing::Test, protected test::ScreenWindow {
protected:
    void SetUp() override { open(); }

    LibraryStorage &lib() { return state.library(); }

    // Making index 0 current puts the new root on screen even if other pages were pushed before.
    // EXPECT is used here because fatal assertions cannot be used in a function that returns a
    // value.
    NotesListScreen *showList(NotesListContext context = {})
    {
        auto *list = new NotesListScreen(state, std::move(context));
        stack->replaceRoot(list);
        stack->setCurrentIndex(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }, 2000));
        return list;
    }

    NoteEditorScreen *showEditor(const QString &id)
    {
        // The editor is pushed, and the test waits until it has loaded its note.
        auto *editor = new NoteEditorScreen(state, id, {}, {});
        stack->push(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
        // These tests work in the source view; a note opens in the rendered one.
        if (editor->renderedView())
            editor->switchView();
        // The window is made active and the source field is given focus, so that typed keys and
        // shortcuts reach the field.
        QApplication::setActiveWindow(&window);
        editor->sourceField()->setFocus();
        return editor;
    }

    // Clicks a row of the list as the user would.
    void clickRow(NotesListScreen *list, int row)
    {
        QListView *view = list->listView();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

// Checks that the search is debounced, that it covers the whole library instead of the current
// folder, that clearing it brings the folder view back, and what an empty result looks like.
TEST_F(NotesScreensTest, SearchReloadsOnce250msAfterTheLastKeyAndClearingShowsTheFolderAgain)
{
    const Folder work = lib().createFolder(QStringLiteral("work"), std::nullopt);
    lib().createNote(work.id, QStringLiteral("alpha plan\nbody"));
    lib().createNote(std::nullopt, QStringLiteral("beta\nmentions alphabet inside"));
    lib().createNote(std::nullopt, QStringLiteral("gamma"));
    auto *list = showList();
    list->enter(work);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));

    int reloads = 0;
    QObject::connect(list, &NotesListScreen::reloaded, [&] { ++reloads; });
    // The delay starts at the library default. The test then stretches it and shrinks it to
    // control exactly when the search may run.
    EXPECT_EQ(list->searchDelay(), NotesListScreen::kSearchDebounceMs);
    // A wait no test outlasts: nothing may run until the test ends it.
    list->setSearchDelay(3600 * 1000);
    QTest::keyClicks(list->searchField(), QStringLiteral("alp"));
    EXPECT_FALSE(list->breadcrumbs()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->searchPending());
    QTest::keyClick(list->searchField(), Qt::Key_H);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->searchPending());
    EXPECT_EQ(reloads, 0) << "no search while keys keep coming";
    // Lowering the delay to zero while a search is pending is expected to run that search at once.
    // The test expects exactly one reload for the four typed keys.
    list->setSearchDelay(0); // the wait ends now
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }));
    EXPECT_FALSE(list->searchPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 1) << "four keys, one search";
    list->setSearchDelay(NotesListScreen::kSearchDebounceMs);
    // The whole library is searched, bodies through the index, whatever the folder.
    EXPECT_EQ(noteLines(*list), (QStringList{QStringLiteral("beta"), QStringLiteral("alpha plan")}));
    EXPECT_TRUE(list->shown().folders.empty());

    list->searchField()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 2; }));
    EXPECT_TRUE(list->breadcrumbs()->isVisible());
    EXPECT_EQ(list->breadcrumbs()->path(), QStringList{QStringLiteral("work")});
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("alpha plan")});

    QTest::keyClicks(list->searchField(), QStringLiteral("zzz-nothing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 3; }));
    // An empty result is shown as one placeholder row, not as zero rows.
    EXPECT_EQ(list->listView()->model()->rowCount(), 1);
    EXPECT_EQ(list->listView()->model()->index(0, 0).data().toString(), QStringLiteral("No notes yet"));
}

// Walks into folders by clicking rows and back out with the breadcrumbs. It also checks which menu
// actions the root offers.
TEST_F(NotesScreensTest, WalksFoldersAndBreadcrumbs)
{
    const Folder a = lib().createFolder(QStringLiteral("a"), std::nullopt);
    const Folder b = lib().createFolder(QStringLiteral("b"), a.id);
    lib().createNote(b.id, QStringLiteral("deep note"));
    // A note with empty text. At the root, row 0 is folder "a" and row 1 is this note, which is
    // why row 1 is checked for "—" below.
    lib().createNote(std::nullopt, QString());
    auto *list = showList();
    EXPECT_EQ(list->title(), QStringLiteral("Notes"));
    EXPECT_FALSE(list->menuAction(QStringLiteral("rename"))->isEnabled());
    EXPECT_FALSE(list->menuAction(QStringLiteral("move"))->isEnabled());
    EXPECT_FALSE(list->menuAction(QStringLiteral("delete"))->isEnabled());
    // The trash and the sync screen are reached from the profile.
    EXPECT_EQ(list->menuAction(QStringLiteral("trash")), nullptr);
    EXPECT_EQ(list->menuAction(QStringLiteral("sync")), nullptr);
    EXPECT_EQ(folderNames(list->shown().folders), QStringList{QStringLiteral("a")});
    // A note whose first line is empty reads "—".
    EXPECT_EQ(list->listView()->model()->index(1, 0).data().toString(), QStringLiteral("—"));

    // Row 0 is a folder each time: first "a" at the root, then "b" inside "a". Each click is
    // checked by the depth of folderPath after the reload.
    clickRow(list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading() && list->folderPath().size() == 1; }));
    clickRow(list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading() && list->folderPath().size() == 2; }));
    EXPECT_EQ(list->title(), QStringLiteral("b"));
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("deep note")});
    EXPECT_TRUE(list->menuAction(QStringLiteral("rename"))->isEnabled());
    EXPECT_EQ(list->breadcrumbs()->path(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // The current folder's crumb does nothing; the one above goes back one level.
    QList<QToolButton *> crumbs;
    for (QToolButton *b : list->breadcrumbs()->findChildren<QToolButton *>(QStringLiteral("breadcrumb")))
        crumbs << b;
    ASSERT_EQ(crumbs.size(), 2);
    // crumbs[1] is the current folder "b". After a short wait the path is still two deep.
    QTest::mouseClick(crumbs[1], Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(list->folderPath().size(), 2u);
    QTest::mouseClick(crumbs[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->folderPath().size() == 1 && !list->isLoading(); }));
    QToolButton *home = nullptr;
    for (QToolButton *b : list->breadcrumbs()->findChildren<QToolButton *>(QStringLiteral("breadcrumbHome")))
        home = b;
    // The home crumb returns to the library root, where only "a" is listed again.
    QTest::mouseClick(home, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->folderPath().empty() && !list->isLoading(); }));
    EXPECT_EQ(folderNames(list->shown().folders), QStringList{QStringLiteral("a")});
}

// Uses the folder commands of the list menu on the current folder, answers their dialogs, and
// checks both the screen and the directories on disk.
TEST_F(NotesScreensTest, RenamesMovesAndDeletesTheCurrentFolder)
{
    const Folder a = lib().createFolder(QStringLiteral("a"), std::nullopt);
    const Folder inner = lib().createFolder(QStringLiteral("inner"), a.id);
    const Folder target = lib().createFolder(QStringLiteral("target"), std::nullopt);
    const Folder deep = lib().createFolder(QStringLiteral("deep"), target.id);
    const Folder deeper = lib().createFolder(QStringLiteral("deeper"), deep.id);
    const Note note = lib().createNote(a.id, QStringLiteral("inside a"));
    auto *list = showList();
    list->enter(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));

    // Waits for the name dialog's field to appear, fills it in and accepts it with Return.
    auto answerName = [&](const QString &text) {
        auto *field = test::waitForShown<QLineEdit>("folderNameField");
        ASSERT_NE(field, nullptr);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    };

    // White space only or the same name changes nothing and does not reload.
    int reloads = 0;
    QObject::connect(list, &NotesListScreen::reloaded, [&] { ++reloads; });
    list->menuAction(QStringLiteral("rename"))->trigger();
    answerName(QStringLiteral("   "));
    QTest::qWait(50);
    list->menuAction(QStringLiteral("rename"))->trigger();
    answerName(QStringLiteral("a"));
    QTest::qWait(50);
    EXPECT_EQ(reloads, 0);

    list->menuAction(QStringLiteral("rename"))->trigger();
    // Surrounding spaces are trimmed, so the folder is named "renamed". The test expects its
    // directory, with "inner" inside, to be renamed on disk.
    answerName(QStringLiteral("  renamed "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }));
    EXPECT_EQ(list->title(), QStringLiteral("renamed"));
    EXPECT_TRUE(QDir(lib().libraryRoot() + QStringLiteral("/renamed/inner")).exists());

    // The move dialog offers neither the folder nor anything below it; indentation follows depth.
    list->menuAction(QStringLiteral("move"))->trigger();
    auto *dialog = test::waitForShown<MoveDialog>();
    ASSERT_NE(dialog, nullptr);
    // Only folders outside the moved one are offered, in this order. "deeper" is two levels below
    // the root, and the test expects an indent of 32 for it.
    EXPECT_EQ(dialog->offeredIds(), (QStringList{target.id, deep.id, deeper.id}));
    EXPECT_FALSE(dialog->offeredIds().contains(inner.id));
    EXPECT_EQ(MoveDialog::indentFor(*state.folders().byId(deeper.id)), 32);
    // Choosing a destination opens a confirmation. The move happens only after its confirm button
    // is clicked.
    dialog->choose(target.id);
    auto *confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 2; }));
    // The user stays inside the moved folder, at its new place.
    EXPECT_EQ(folderNames(list->folderPath()), (QStringList{QStringLiteral("target"), QStringLiteral("renamed")}));
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("inside a")});

    // Moving into its own subtree is refused by the library: a message, and a reload.
    list->enter(*state.folders().byPath(QStringLiteral("target/renamed/inner")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 3; }));
    list->jumpTo(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 4; }));

    // Deleting the current folder needs confirmation. The test then expects the note created in
    // "a" to be in the trash, and the folder's directory to be gone from disk.
    list->menuAction(QStringLiteral("delete"))->trigger();
    confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 5; }));
    EXPECT_EQ(list->folderPath().size(), 0u) << "deleting lands in the parent";
    EXPECT_TRUE(state.notes().byId(note.id)->isTrashed());
    EXPECT_FALSE(QDir(lib().libraryRoot() + QStringLiteral("/target/renamed")).exists());
}

// Drops files onto the list and expects only Markdown files to be imported, matched regardless of
// the extension's case. A snackbar reports the count.
TEST_F(NotesScreensTest, DroppingFilesImportsOnlyMarkdownAndCountsThem)
{
    QTemporaryDir src;
    writeFile(src.filePath(QStringLiteral("Shopping.MD")), "# Shopping\n- milk\n");
    writeFile(src.filePath(QStringLiteral("notes.txt")), "plain text\n");
    auto *list = showList();
    int reloads = 0;
    QObject::connect(list, &NotesListScreen::reloaded, [&] { ++reloads; });

    auto drop = [&](const QStringList &names) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &n : names)
            urls << QUrl::fromLocalFile(src.filePath(n));
        mime.setUrls(urls);
        QWidget *target = list->dropTarget();
        const QPoint at = target->rect().center();
        // The enter event has to be accepted before a drop is honoured. Both events are sent
        // synchronously to the list's drop target.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropEvent);
    };

    drop({QStringLiteral("notes.txt"), QStringLiteral("Shopping.MD")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }));
    ASSERT_NE(Snackbar::current(list), nullptr);
    EXPECT_EQ(Snackbar::current(list)->message(), QStringLiteral("Imported: 1"));
    // The note takes its first line from the "# Shopping" heading without the hash mark.
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("Shopping")});

    // A drop that imports nothing still reloads the list and still reports a count, here zero.
    drop({QStringLiteral("notes.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 2; }));
    EXPECT_EQ(Snackbar::current(list)->message(), QStringLiteral("Imported: 0"));
}

// A fake lister makes the first reload slow (200 ms) and the second fast (20 ms). Only the later
// call may publish, even though it finishes first.
TEST_F(NotesScreensTest, TwoReloadsFinishingOutOfOrderShowTheSecond)
{
    auto *list = showList();
    int call = 0;
    list->setListerForTesting([&call](QString, std::optional<QString>) -> QCoro::Task<NotesListScreen::Listing> {
        const int mine = ++call;
        co_await QCoro::sleepFor(mine == 1 ? 200ms : 20ms);
        NotesListScreen::Listing l;
        Note n;
        n.id = QString::number(mine);
        n.firstLine = mine == 1 ? QStringLiteral("first, slow") : QStringLiteral("second, fast");
        l.notes.push_back(n);
        co_return l;
    });
    int reloads = 0;
    QObject::connect(list, &NotesListScreen::reloaded, [&] { ++reloads; });
    list->reload();
    list->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }));
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("second, fast")});
    // 300 ms is longer than the slow run's 200 ms, so by now it has finished and has to be
    // ignored.
    QTest::qWait(300);
    EXPECT_EQ(reloads, 1) << "the older run publishes nothing";
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("second, fast")});

    // An older run's failure is dropped too.
    call = 0;
    list->setListerForTesting([&call](QString, std::optional<QString>) -> QCoro::Task<NotesListScreen::Listing> {
        const int mine = ++call;
        co_await QCoro::sleepFor(mine == 1 ? 150ms : 10ms);
        if (mine == 1)
            throw StateError(QStringLiteral("stale failure"));
        co_return NotesListScreen::Listing{};
    });
    list->reload();
    list->reload();
    QTest::qWait(300);
    EXPECT_FALSE(list->error());
}

// When the lister throws, the list publishes an error, and the test expects the "Bad state: "
// prefix in front of the message.
TEST_F(NotesScreensTest, ListingFailureIsShownInPlaceOfTheList)
{
    auto *list = showList();
    // The co_return after the throw makes the lambda a coroutine, so it can be used as a lister
    // task.
    list->setListerForTesting([](QString, std::optional<QString>) -> QCoro::Task<NotesListScreen::Listing> {
        throw StateError(QStringLiteral("library is unreadable"));
        co_return NotesListScreen::Listing{};
    });
    test::run(list->reload());
    ASSERT_TRUE(list->error());
    EXPECT_EQ(*list->error(), QStringLiteral("Bad state: library is unreadable"));
}

// Checks the formatting shortcuts on a selection, and that saving happens only on Ctrl+S and when
// leaving the page. It also checks that opening the note was logged.
TEST_F(NotesScreensTest, EditsAndSavesWithTheShortcutAndFormatsTheSelection)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("Title\nsay hello"));
    auto *editor = showEditor(note.id);
    MarkdownSourceEdit *field = editor->sourceField();
    EXPECT_EQ(editor->titleText(), QStringLiteral("Title"));

    // Select "hello", Ctrl+B twice: marks added around it (still selected), then removed.
    QTextCursor c = field->textCursor();
    // "Title\n" is 6 characters and "say " is 4, so "hello" occupies positions 10 to 15.
    c.setPosition(10);
    c.setPosition(15, QTextCursor::KeepAnchor);
    field->setTextCursor(c);
    int commands = 0;
    QObject::connect(field, &MarkdownSourceEdit::commandKey, [&] { ++commands; });
    // Each formatting shortcut emits commandKey once. The test expects the selection to stay on
    // the word after the marks are added.
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Title\nsay **hello**"));
    EXPECT_EQ(field->textCursor().selectedText(), QStringLiteral("hello"));
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Title\nsay hello"));
    // Ctrl+K makes a link instead of deleting to the end of the line.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Title\nsay [hello](url)"));
    // A single undo removes the whole link that Ctrl+K inserted.
    field->undo();
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Title\nsay hello"));

    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral(" world"));
    EXPECT_EQ(readFile(note.filePath), QStringLiteral("Title\nsay hello")) << "no timer-driven saving";
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(note.filePath), QStringLiteral("Title\nsay hello world"));
    EXPECT_EQ(editor->savedText(), QStringLiteral("Title\nsay hello world"));

    // Leaving the page saves what was typed since.
    QTest::keyClicks(field, QStringLiteral("!"));
    // The pop happens first. Flushing deferred deletes afterwards also deletes the editor page,
    // and the check after that expects the text typed since the last save on disk.
    stack->pop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(readFile(note.filePath), QStringLiteral("Title\nsay hello world!"));

    // Opening logged "open" with the note's folder path.
    const auto events = state.history().page();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const HistoryEvent &e) {
        return e.action == QLatin1String("open") && e.noteId == note.id;
    }));
}

// Checks that the editor writes its text as soon as it is popped or covered by another page,
// without waiting for its destruction.
TEST_F(NotesScreensTest, TheEditorSavesWhenHiddenNotWhenDestroyed)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("Kept"));
    auto *editor = showEditor(note.id);
    editor->sourceField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->sourceField(), QStringLiteral(" typed"));
    // Popped: written at once, while the page and everything it uses are still there, not
    // later when the page is deleted.
    stack->pop();
    EXPECT_EQ(readFile(note.filePath), QStringLiteral("Kept typed"));
    // The deferred deletion is flushed only after the file is checked, so the check proves that
    // the write happened before the page was deleted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A page covered by another one saves too.
    auto *again = showEditor(note.id);
    again->sourceField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(again->sourceField(), QStringLiteral("!"));
    // Pushing any widget covers the editor, and the test expects the covered editor to have saved.
    stack->push(new QWidget);
    EXPECT_EQ(readFile(note.filePath), QStringLiteral("Kept typed!"));
}

// Deletes screens while their asynchronous work is still running. The test passes if nothing
// crashes and a started import still finishes.
TEST_F(NotesScreensTest, ScreensGoneDuringTheirWorkAreNotTouchedAfterIt)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("somewhere"));
    QTemporaryDir src;
    writeFile(src.filePath(QStringLiteral("dropped.md")), "# Dropped\n");

    // Lists of their own, outside the navigation stack, deleted as a closed window is.
    auto standalone = [&] {
        auto *list = new NotesListScreen(state, {});
        list->resize(800, 600);
        list->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }, 2000));
        return list;
    };

    // Revealing a note reloads the list; the list goes away while the listing runs.
    auto *list = standalone();
    list->setListerForTesting([](QString, std::optional<QString>) -> QCoro::Task<NotesListScreen::Listing> {
        co_await QCoro::sleepFor(50ms);
        co_return NotesListScreen::Listing{};
    });
    // The fake lister sleeps 50 ms, the list is deleted during that sleep, and the 120 ms wait
    // lets the reload resume after the list is gone.
    auto revealing = list->revealNote(note.id);
    delete list;
    QTest::qWait(120);

    // Files dropped on a list that closes before the import finishes are still imported.
    auto *second = standalone();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(src.filePath(QStringLiteral("dropped.md")))});
    QWidget *target = second->dropTarget();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The list is deleted right after the drop, and the test waits until the library holds a note
    // titled "Dropped".
    delete second;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto notes = state.notes().listActive();
        return std::any_of(notes.begin(), notes.end(), [](const Note &n) { return n.title == QLatin1String("Dropped"); });
    }));
    // A last wait lets any remaining work finish before the fixture is torn down.
    QTest::qWait(50);
}

// Checks that, with open-in-edit turned off, a note opens in the rendered preview, and that the
// view button saves before it switches back to the preview.
TEST_F(NotesScreensTest, OpensRenderedAndTheViewButtonSavesAndSwitches)
{
    state.setOpenInEdit(false); // the rendered view is the preview until the pencil is tapped
    const Note note = lib().createNote(std::nullopt, QStringLiteral("# Plan\n\n- [x] book\n- [ ] pack\n"));
    auto *editor = new NoteEditorScreen(state, note.id, {}, {});
    stack->push(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
    EXPECT_TRUE(editor->renderedView());
    EXPECT_TRUE(editor->preview()->isVisible());
    EXPECT_FALSE(editor->sourceField()->isVisible());
    // The button's tooltip names the view it switches to: "raw" while the preview is shown,
    // "preview" while the source is shown.
    EXPECT_EQ(editor->viewButton()->toolTip(), AppL10n::of().raw());
    EXPECT_TRUE(editor->menuAction(QStringLiteral("pdf"))->isEnabled());
    EXPECT_TRUE(editor->menuAction(QStringLiteral("md"))->isEnabled());
    // Formatting keys change nothing while the preview is shown.
    editor->wrapSelection(QStringLiteral("**"));
    EXPECT_EQ(editor->sourceText(), QStringLiteral("# Plan\n\n- [x] book\n- [ ] pack\n"));

    QTest::mouseClick(editor->viewButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->renderedView());
    EXPECT_TRUE(editor->sourceField()->isVisible());
    EXPECT_EQ(editor->viewButton()->toolTip(), AppL10n::of().preview());
    editor->sourceField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->sourceField(), QStringLiteral("- [ ] fly"));
    // Switching back saves first, and the preview shows the new text.
    QTest::mouseClick(editor->viewButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->renderedView());
    EXPECT_EQ(lib().readBody(*editor->note()), QStringLiteral("# Plan\n\n- [x] book\n- [ ] pack\n- [ ] fly"));
    EXPECT_EQ(editor->preview()->text(), editor->sourceText());
}

// Locking from the editor makes the field read-only and hides the toolbar. Typing, formatting and
// saving then change neither the field nor the file, and unlocking restores editing.
TEST_F(NotesScreensTest, ALockedNoteRefusesEditing)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("Keep\nas is"));
    auto *editor = showEditor(note.id);
    MarkdownSourceEdit *field = editor->sourceField();
    QTest::mouseClick(editor->lockButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note() && editor->note()->locked; }));
    EXPECT_TRUE(state.notes().byId(note.id)->locked);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_FALSE(editor->toolbar()->isVisible());
    EXPECT_EQ(editor->lockButton()->toolTip(), QStringLiteral("Unlock"));

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("typed"));
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Keep\nas is"));
    EXPECT_EQ(readFile(note.filePath), QStringLiteral("Keep\nas is"));
    // The history page lists the newest event first, so the lock is the latest entry.
    EXPECT_EQ(state.history().page().front().action, QStringLiteral("lock"));

    QTest::mouseClick(editor->lockButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->note()->locked; }));
    EXPECT_FALSE(field->isReadOnly());
}

// Makes the note's folder unwritable by replacing its directory with a plain file. The failed save
// is expected to keep the typed text, show a message, and leave savedText behind so a later save
// tries again.
TEST_F(NotesScreensTest, AFailedSaveKeepsTheTextAndSaysSo)
{
    const Folder f = lib().createFolder(QStringLiteral("box"), std::nullopt);
    const Note note = lib().createNote(f.id, QStringLiteral("draft"));
    auto *editor = showEditor(note.id);
    // The folder's directory becomes a plain file: nothing can be written there any more.
    QDir(lib().libraryRoot() + QStringLiteral("/box")).removeRecursively();
    writeFile(lib().libraryRoot() + QStringLiteral("/box"), "not a directory");
    editor->sourceField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->sourceField(), QStringLiteral(" more"));
    EXPECT_FALSE(editor->save());
    EXPECT_EQ(editor->sourceText(), QStringLiteral("draft more"));
    ASSERT_NE(Snackbar::current(editor), nullptr);
    EXPECT_FALSE(Snackbar::current(editor)->message().isEmpty());
    EXPECT_NE(editor->savedText(), editor->sourceText()) << "the next save tries again";
}

// Trashes three notes, one through the editor's delete command and two directly, then restores,
// deletes forever and empties the trash from the trash screen.
TEST_F(NotesScreensTest, TrashAndRestoreFromTheTrashScreen)
{
    const Folder f = lib().createFolder(QStringLiteral("keep"), std::nullopt);
    const Note one = lib().createNote(f.id, QStringLiteral("one"));
    const Note two = lib().createNote(std::nullopt, QStringLiteral("two"));
    const Note three = lib().createNote(std::nullopt, QStringLiteral("three"));
    auto *editor = showEditor(one.id);
    editor->deleteNote();
    auto *confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.notes().byId(one.id)->isTrashed(); }));
    lib().moveToTrash(two);
    lib().moveToTrash(three);

    auto *trash = new TrashScreen(state);
    stack->push(trash);
    ASSERT_EQ(trash->trashed().size(), 3u);
    EXPECT_FALSE(trash->restoreButton()->isEnabled());
    EXPECT_TRUE(trash->emptyButton()->isEnabled());
    QListView *list = trash->list();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // Clicks a row of the trash list at its centre. Each click toggles that row's tick.
    const auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    };
    // Collects the row numbers whose check state is Checked, in row order.
    const auto tickedRows = [&] {
        QList<int> rows;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            if (list->model()->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                rows << i;
        return rows;
    };
    // Most recently trashed first: three, two, one. A click on a row ticks it, a second one
    // clears it again; the selection keeps the order of ticking.
    clickRow(0);
    EXPECT_EQ(trash->selected(), QStringList{three.id});
    clickRow(0);
    EXPECT_TRUE(trash->selected().isEmpty());
    EXPECT_FALSE(trash->restoreButton()->isEnabled());
    // Rows are three, two, one, so row 2 is "one" and row 1 is "two". The selection follows the
    // click order (one, two), while tickedRows follows row order (1, 2).
    clickRow(2);
    clickRow(1);
    EXPECT_EQ(trash->selected(), (QStringList{one.id, two.id}));
    EXPECT_EQ(tickedRows(), (QList<int>{1, 2}));
    EXPECT_TRUE(trash->restoreButton()->isEnabled());

    // Cancelling delete-forever changes nothing.
    QTest::mouseClick(trash->deleteButton(), Qt::LeftButton);
    confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(trash->selected().size(), 2);
    EXPECT_EQ(trash->trashed().size(), 3u);

    // Restoring is expected to return "one" to its folder with its file back on disk, and to clear
    // both the selection and the ticks.
    QTest::mouseClick(trash->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trash->trashed().size() == 1; }));
    EXPECT_EQ(trash->trashed().front().id, three.id) << "only the ticked rows were restored";
    EXPECT_TRUE(state.notes().byId(three.id)->isTrashed());
    EXPECT_FALSE(state.notes().byId(two.id)->isTrashed());
    EXPECT_FALSE(state.notes().byId(one.id)->isTrashed());
    EXPECT_EQ(state.notes().byId(one.id)->folderId, f.id);
    EXPECT_TRUE(QFile::exists(state.notes().byId(one.id)->filePath));
    EXPECT_TRUE(trash->selected().isEmpty());
    EXPECT_TRUE(tickedRows().isEmpty()) << "the row left over is not ticked";

    // Deleting forever takes only the ticked row.
    const Note four = lib().createNote(std::nullopt, QStringLiteral("four"));
    lib().moveToTrash(four);
    trash->reload();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // With "four" added, the order of the two rows is not fixed, so the row holding "three" is
    // found through its key.
    const int threeRow = list->model()->index(0, 0).data(TrashListModel::KeyRole).toString() == three.id ? 0 : 1;
    ASSERT_EQ(list->model()->index(threeRow, 0).data(TrashListModel::KeyRole).toString(), three.id);
    clickRow(threeRow);
    QTest::mouseClick(trash->deleteButton(), Qt::LeftButton);
    confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trash->trashed().size() == 1; }));
    EXPECT_EQ(trash->trashed().front().id, four.id);
    EXPECT_FALSE(state.notes().byId(three.id));
    EXPECT_TRUE(state.notes().byId(four.id)->isTrashed());

    // Emptying the trash removes "four" for good, disables the empty button and shows the empty
    // label.
    QTest::mouseClick(trash->emptyButton(), Qt::LeftButton);
    confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trash->trashed().empty(); }));
    EXPECT_FALSE(state.notes().byId(four.id));
    EXPECT_FALSE(trash->emptyButton()->isEnabled());
    EXPECT_TRUE(trash->emptyLabel()->isVisible());
}

// In the split view the notes list stays on screen beside the trash screen: what comes back
// from the trash appears in it without a manual refresh.
TEST_F(NotesScreensTest, AListOnScreenShowsWhatTheTrashScreenRestores)
{
    // The notes list stays on screen while the trash screen restores a note and a folder. The list
    // is expected to show both without a manual reload, and later to show a restored version's
    // first line.
    const Note note = lib().createNote(std::nullopt, QStringLiteral("back again"));
    lib().moveToTrash(note);
    const Folder folder = lib().createFolder(QStringLiteral("box"), std::nullopt);
    // The PDF gives the deleted folder a file that is not a note, so it appears in the trash as a
    // folder row of its own.
    writeFile(lib().libraryRoot() + QStringLiteral("/box/page.pdf"), "pdf");
    lib().deleteFolderToTrash(folder);
    NotesListScreen *list = showList();
    EXPECT_TRUE(noteLines(*list).isEmpty());
    EXPECT_TRUE(list->shown().folders.empty());

    auto *trash = new TrashScreen(state);
    stack->push(trash);
    ASSERT_EQ(trash->trashed().size(), 1u);
    trash->setTicked(note.id, true);
    QTest::mouseClick(trash->restoreButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return noteLines(*list) == QStringList{QStringLiteral("back again")}; }, 2000))
        << noteLines(*list).join(QLatin1Char('|')).toStdString();

    ASSERT_EQ(trash->trashedFolders().size(), 1u);
    // A trashed folder is ticked by its trash directory, which serves as its key in the trash
    // list.
    trash->setTicked(trash->trashedFolders().front().trashDir, true);
    QTest::mouseClick(trash->restoreButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderNames(list->shown().folders) == QStringList{QStringLiteral("box")}; }, 2000));

    // An older version restored from the versions screen shows with its own first line.
    const Note back = *state.notes().byId(note.id);
    lib().saveBody(back, QStringLiteral("rewritten"));
    test::run(list->reload());
    ASSERT_EQ(noteLines(*list), QStringList{QStringLiteral("rewritten")});
    const auto versions = state.history().versions(note.id);
    ASSERT_GE(versions.size(), 2u);
    // versions[1] is the earlier text here, as the expected "back again" shows. The test waits for
    // the list to catch up.
    test::run(state.restoreNoteVersion(note.id, versions[1].ts));
    EXPECT_TRUE(QTest::qWaitFor([&] { return noteLines(*list) == QStringList{QStringLiteral("back again")}; }, 2000))
        << noteLines(*list).join(QLatin1Char('|')).toStdString();
}

// What a deleted folder left in the trash is a row of its own: restoring it brings the folder
// back with its other files and the notes deleted with it; deleting it forever removes it.
TEST_F(NotesScreensTest, TheTrashScreenShowsAndRestoresADeletedFolder)
{
    // "photos" holds a note and a photo, and "scans" holds only a PDF. Both folders are deleted,
    // which gives one note row and two folder rows.
    const Folder photos = lib().createFolder(QStringLiteral("photos"), std::nullopt);
    const Note note = lib().createNote(photos.id, QStringLiteral("album"));
    writeFile(lib().libraryRoot() + QStringLiteral("/photos/beach.jpg"), "jpeg");
    const Folder scans = lib().createFolder(QStringLiteral("scans"), std::nullopt);
    writeFile(lib().libraryRoot() + QStringLiteral("/scans/page.pdf"), "pdf");
    lib().deleteFolderToTrash(scans);
    lib().deleteFolderToTrash(photos);

    auto *trash = new TrashScreen(state);
    stack->push(trash);
    ASSERT_EQ(trash->trashed().size(), 1u);
    ASSERT_EQ(trash->trashedFolders().size(), 2u);
    ASSERT_EQ(trash->list()->model()->rowCount(), 3);
    // Finds a trashed folder's directory by its name, or returns an empty string if no folder has
    // that name.
    auto dirOf = [&](const QString &name) {
        for (const TrashedFolder &f : trash->trashedFolders())
            if (f.name == name)
                return f.trashDir;
        return QString();
    };
    ASSERT_FALSE(dirOf(QStringLiteral("photos")).isEmpty());

    // Restoring "photos" is expected to bring back its photo, and its note at the same file name,
    // in a folder whose path is again "photos".
    trash->setTicked(dirOf(QStringLiteral("photos")), true);
    QTest::mouseClick(trash->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trash->trashedFolders().size() == 1; }));
    EXPECT_TRUE(trash->trashed().empty()) << "the note deleted with the folder came back with it";
    const auto back = state.notes().byId(note.id);
    ASSERT_TRUE(back && !back->isTrashed());
    EXPECT_EQ(back->filePath, lib().libraryRoot() + QStringLiteral("/photos/") + QFileInfo(note.filePath).fileName());
    EXPECT_TRUE(QFile::exists(lib().libraryRoot() + QStringLiteral("/photos/beach.jpg")));
    EXPECT_EQ(state.folders().byId(*back->folderId)->path, QStringLiteral("photos"));

    const QString scansDir = dirOf(QStringLiteral("scans"));
    ASSERT_FALSE(scansDir.isEmpty());
    trash->setTicked(scansDir, true);
    // Deleting "scans" forever needs confirmation, then removes its trash directory from disk.
    QTest::mouseClick(trash->deleteButton(), Qt::LeftButton);
    auto *confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trash->trashedFolders().empty(); }));
    EXPECT_FALSE(QFileInfo::exists(scansDir));
    EXPECT_TRUE(trash->emptyLabel()->isVisible());
}

// Opens notes from history events in the split view. A trashed note is refused with a snackbar. A
// live note switches to the notes section, reveals its nested folder in the list and opens in the
// right pane.
TEST_F(NotesScreensTest, OpeningANoteFromTheHistoryRevealsItsFolderInTheList)
{
    const Folder a = lib().createFolder(QStringLiteral("projects"), std::nullopt);
    const Folder b = lib().createFolder(QStringLiteral("2025"), a.id);
    const Note note = lib().createNote(b.id, QStringLiteral("roadmap"));
    const Note gone = lib().createNote(std::nullopt, QStringLiteral("gone"));
    lib().moveToTrash(gone);

    const SectionScreens screens = SectionScreens::defaults();
    auto *split = new NotesSplitView(state, screens);
    stack->push(split);
    auto *list = qobject_cast<NotesListScreen *>(split->notesList());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));
    split->setSection(Section::history);
    auto *history = qobject_cast<HistoryScreen *>(split->rightPane()->root());
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading(); }));
    // Newest first: trash(gone), create(gone), create(roadmap), folder_create ×2.
    const auto &events = history->events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0].action, QStringLiteral("trash"));

    // events[0] is the trash event of "gone", and opening it only shows the snackbar.
    history->openNote(events[0]);
    ASSERT_NE(Snackbar::current(history), nullptr);
    EXPECT_EQ(Snackbar::current(history)->message(), QStringLiteral("Note unavailable"));

    const auto created = std::find_if(events.begin(), events.end(), [&](const HistoryEvent &e) {
        return e.noteId == note.id && e.action == QLatin1String("create");
    });
    ASSERT_NE(created, events.end());
    // Opening the create event of "roadmap" changes the section, and the list then reloads two
    // folders deep.
    history->openNote(*created);
    EXPECT_EQ(split->section(), Section::notes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->folderPath().size() == 2 && !list->isLoading(); }));
    EXPECT_EQ(folderNames(list->folderPath()), (QStringList{QStringLiteral("projects"), QStringLiteral("2025")}));
    EXPECT_EQ(noteLines(*list), QStringList{QStringLiteral("roadmap")});
    auto *editor = qobject_cast<NoteEditorScreen *>(split->rightPane()->root());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }));
    EXPECT_EQ(editor->note()->id, note.id);
}

// With no events, the history list itself holds the empty state, and the list stays visible.
TEST_F(NotesScreensTest, AnEmptyHistoryShowsItsEmptyStateInsideTheList)
{
    // The empty state is a row of the list, so pulling the list down still merges the history
    // of the cloud into an empty one.
    auto *history = new HistoryScreen(state, {});
    stack->push(history);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading(); }));
    ASSERT_TRUE(history->events().empty());
    auto *empty = history->list()->findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No history yet"));
    EXPECT_EQ(empty->icon(), QStringLiteral("history"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty->isVisible(); }, 1000));
    EXPECT_TRUE(history->list()->isVisible());
}

// Logs 120 events with a fake clock, then checks the day headers, paging on scroll and the jump to
// a day.
TEST_F(NotesScreensTest, HistoryGroupsByDayAndPagesOnScroll)
{
    int64_t t = QDateTime::currentMSecsSinceEpoch() - 60 * 1000;
    // 120 events, today going back in 20-minute steps over several days.
    std::vector<int64_t> times;
    // times[0] is a minute ago, and every further entry is 20 minutes earlier. times[119] is about
    // 39.7 hours before times[0].
    for (int i = 0; i < 120; ++i)
        times.push_back(t - int64_t(i) * 20 * 60 * 1000);
    size_t next = times.size();
    // The clock hands out times from the back of the vector, so the first log gets the oldest time
    // and the last log gets the newest. The events are therefore logged in time order.
    state.history().setClock([&] { return times[--next]; });
    for (int i = 0; i < 120; ++i)
        state.history().log(QStringLiteral("edit"), QStringLiteral("note %1").arg(i), QStringLiteral("id-%1").arg(i),
                            i % 2 ? QStringLiteral("folder") : QString(), QStringLiteral("snippet"));
    auto *history = new HistoryScreen(state, {});
    stack->push(history);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading(); }));
    // The first load shows 50 of the 120 events, and more remain.
    EXPECT_EQ(history->events().size(), 50u);
    EXPECT_TRUE(history->hasMore());
    QListView *list = history->list();
    QAbstractItemModel *rows = list->model();
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Today"));
    // Each pass scrolls to the bottom to request the next page. The loop stops once nothing more
    // is left, and six passes are the most it will try.
    for (int i = 0; i < 6 && history->hasMore(); ++i) {
        const size_t shown = history->events().size();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // The next page is read on the library worker.
        (void)QTest::qWaitFor([&] { return history->events().size() > shown; }, 2000);
    }
    EXPECT_EQ(history->events().size(), 120u);
    EXPECT_FALSE(history->hasMore());
    QStringList headers;
    int eventRows = 0;
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex row = rows->index(i, 0);
        const auto kind = HistoryListModel::Kind(row.data(HistoryListModel::KindRole).toInt());
        if (kind == HistoryListModel::Kind::Header)
            headers << row.data().toString();
        // Counts event rows only, skipping header rows, by adding the comparison result as 0 or 1.
        eventRows += kind == HistoryListModel::Kind::Event;
    }
    EXPECT_EQ(eventRows, 120) << "each event once, no \"more\" row after the last page";
    EXPECT_EQ(HistoryListModel::Kind(rows->index(rows->rowCount() - 1, 0).data(HistoryListModel::KindRole).toInt()),
              HistoryListModel::Kind::Event);
    EXPECT_EQ(headers.front(), QStringLiteral("Today"));
    // removeDuplicates returns how many entries it removed, so 0 means no day header repeats.
    EXPECT_EQ(headers.removeDuplicates(), 0) << "each day once";

    // The calendar's jump: the picked day's last event comes first.
    const QDate day = QDateTime::fromMSecsSinceEpoch(times[60], Qt::LocalTime).date();
    history->showDay(day);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading(); }));
    ASSERT_FALSE(history->events().empty());
    int64_t lastOfDay = 0;
    for (int64_t ts : times)
        if (QDateTime::fromMSecsSinceEpoch(ts, Qt::LocalTime).date() == day)
            lastOfDay = std::max(lastOfDay, ts);
    EXPECT_EQ(history->events().front().ts, lastOfDay);

    EXPECT_EQ(AppL10n::of().historyAction(QStringLiteral("folder_move")), QStringLiteral("Folder moved"));
    // An unknown action name is shown unchanged.
    EXPECT_EQ(AppL10n::of().historyAction(QStringLiteral("zap")), QStringLiteral("zap"));
    // Relative to a fixed "now" at 10:00: one hour earlier is the same day, 24 hours earlier is
    // the day before, and 48 hours earlier is shown as a day.month.year date.
    const int64_t now = QDateTime(QDate(2025, 3, 4), QTime(10, 0)).toMSecsSinceEpoch();
    EXPECT_EQ(HistoryScreen::dayHeader(now - 3600 * 1000, now), QStringLiteral("Today"));
    EXPECT_EQ(HistoryScreen::dayHeader(now - 24 * 3600 * 1000, now), QStringLiteral("Yesterday"));
    EXPECT_EQ(HistoryScreen::dayHeader(now - 48 * 3600 * 1000, now), QStringLiteral("02.03.2025"));
}

// In the split view a new note opens in the right pane. Moving it to another folder keeps that
// editor open, and trashing it clears the selection.
TEST_F(NotesScreensTest, NewNoteInTheSplitViewOpensItAndMovingItKeepsItOpen)
{
    const Folder dest = lib().createFolder(QStringLiteral("dest"), std::nullopt);
    const SectionScreens screens = SectionScreens::defaults();
    auto *split = new NotesSplitView(state, screens);
    stack->push(split);
    auto *list = qobject_cast<NotesListScreen *>(split->notesList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }));
    test::run(list->newNote());
    ASSERT_TRUE(split->selectedNoteId());
    auto *editor = qobject_cast<NoteEditorScreen *>(split->rightPane()->root());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }));
    // The new note opens in the rendered view, so typing first needs the source view.
    editor->switchView(); // to the source view
    QTest::keyClicks(editor->sourceField(), QStringLiteral("fresh idea"));
    ASSERT_TRUE(editor->save());
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteLines(*list) == QStringList{QStringLiteral("fresh idea")}; }));

    editor->moveToFolder();
    auto *dialog = test::waitForShown<MoveDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->choose(dest.id);
    auto *confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note() && editor->note()->folderId == dest.id; }));
    EXPECT_EQ(split->rightPane()->root(), editor);
    // The note has left the root, so the root listing becomes empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteLines(*list).isEmpty() && !list->isLoading(); }));

    // Trashing it empties the pane.
    editor->deleteNote();
    confirm = test::waitForShown<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !split->selectedNoteId(); }));
}

// Sends raw mouse press, move and release events to the list's viewport to pull it down. Only a
// long enough pull refreshes, and no pull may open a row.
TEST_F(NotesScreensTest, PullingTheListDownWithTheMouseRefreshesIt)
{
    lib().createNote(std::nullopt, QStringLiteral("first"));
    auto *list = showList();
    int reloads = 0;
    QObject::connect(list, &NotesListScreen::reloaded, [&] { ++reloads; });
    QWidget *viewport = list->listView()->viewport();
    auto drag = [&](int distance) {
        // The drag starts 20 px down, moves in 10 px steps up to the given distance, and releases
        // there.
        const QPointF from(40, 20), to(40, 20 + distance);
        QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        for (int y = 0; y <= distance; y += 10) {
            const QPointF at(40, 20 + y);
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    };
    // 40 px stays below the refresh distance. 200 px goes beyond it.
    drag(40); // not far enough
    QTest::qWait(50);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(stack->depth(), 1) << "a pull is not a click on the row under it";
    const auto lastSync = state.lastSyncAt();
    drag(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads >= 1 && !list->pullToRefresh()->isRefreshing(); }));
    // A refresh by pulling also runs a manual sync, which changes lastSyncAt.
    EXPECT_NE(state.lastSyncAt(), lastSync) << "the pull ran a manual sync";
    EXPECT_EQ(stack->depth(), 1);
}

namespace {

// An open editor and a file that changed under it (a sync pass brought another text in, or
// moved the note to the trash): nothing the editor or the pass wrote is lost.
TEST_F(NotesScreensTest, AnOpenEditorNeverWritesStaleTextOverWhatSyncBroughtIn)
{
    // No unsaved edits: the editor takes the new text silently.
    const Note quiet = lib().createNote(std::nullopt, QStringLiteral("before"));
    // The file under an open editor changes in four ways: announced with no edits, announced with
    // edits, unannounced with edits, and trashed with edits. Neither text may be lost.
    NoteEditorScreen *editor = showEditor(quiet.id);
    files::writeAtomic(quiet.filePath, "brought in by sync");
    // The sync signal carries the changed paths. With no unsaved edits, the editor shows the new
    // text at once.
    Q_EMIT state.notesChangedBySync({quiet.filePath});
    EXPECT_EQ(editor->sourceText(), QStringLiteral("brought in by sync"));
    EXPECT_TRUE(editor->save());
    EXPECT_EQ(files::readAll(quiet.filePath), QByteArray("brought in by sync"));

    // Unsaved edits: the save asks; keeping the editor's text writes it.
    editor->sourceField()->setPlainText(QStringLiteral("typed here"));
    files::writeAtomic(quiet.filePath, "second download");
    Q_EMIT state.notesChangedBySync({quiet.filePath});
    EXPECT_EQ(editor->sourceText(), QStringLiteral("typed here")) << "unsaved text is never replaced silently";
    // The save reports success but first opens the conflict picker. Nothing is written until a
    // button is chosen.
    EXPECT_TRUE(editor->save());
    auto *picker = test::waitForShown<ConflictDialog>();
    ASSERT_TRUE(picker) << "the conflict picker asks";
    EXPECT_EQ(files::readAll(quiet.filePath), QByteArray("second download")) << "nothing written before the answer";
    picker->localButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files::readAll(quiet.filePath) == QByteArray("typed here"); }, 2000));

    // Unsaved edits, the other text chosen: the editor shows the file's text.
    editor->sourceField()->setPlainText(QStringLiteral("typed again"));
    // This time no sync signal is sent. The save still notices that the file changed and asks.
    files::writeAtomic(quiet.filePath, "third download");
    EXPECT_TRUE(editor->save());
    picker = test::waitForShown<ConflictDialog>();
    ASSERT_TRUE(picker);
    // Choosing the other text replaces the editor's text with the file's and leaves the file as it
    // is.
    picker->remoteButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->sourceText() == QStringLiteral("third download"); }, 2000));
    EXPECT_EQ(files::readAll(quiet.filePath), QByteArray("third download"));

    // Trashed meanwhile: the unsaved text becomes a new note; the trashed one stays as it was.
    editor->sourceField()->setPlainText(QStringLiteral("written after the trash"));
    // The note is trashed behind the editor. Saving then creates a new note with the typed text,
    // and the trashed note keeps its earlier text.
    lib().moveToTrash(*state.notes().byId(quiet.id));
    EXPECT_TRUE(editor->save());
    const auto trashed = state.notes().byId(quiet.id);
    ASSERT_TRUE(trashed && trashed->deletedAt);
    EXPECT_EQ(files::readAll(trashed->filePath), QByteArray("third download"));
    ASSERT_TRUE(editor->note());
    EXPECT_NE(editor->note()->id, quiet.id);
    EXPECT_EQ(files::readAll(editor->note()->filePath), QByteArray("written after the trash"));
    EXPECT_FALSE(QFileInfo::exists(quiet.filePath)) << "the old path is not revived";
}

} // namespace
