// The versions of a note as a user reaches them: from the editor's menu and from a history
// event that stored a text; the list newest first and paged; a version against the current
// text with coloured rows; restoring after a confirmation, which the open editor follows;
// refusal for a locked note and for one in the trash, until it is restored from the trash.
#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "data/app_db.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "screens/history_screen.h"
#include "screens/note_editor_screen.h"
#include "screens/versions_screen.h"
#include "state/app_state.h"
#include "support/screen_window.h"
#include "support/temp_home.h"
#include "theme/material_theme.h"
#include "util/errors.h"
#include "widgets/confirm_dialog.h"
#include "widgets/history_list_model.h"
#include "widgets/line_diff_view.h"
#include "widgets/markdown_source_edit.h"
#include "widgets/navigation_stack.h"

using namespace quillon;

namespace {

ConfirmDialog *waitForConfirm()
{
    ConfirmDialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            found = qobject_cast<ConfirmDialog *>(w);
            if (!found)
                found = w->findChild<ConfirmDialog *>();
            if (found && found->isVisible())
                return true;
        }
        found = nullptr;
        return false;
    }, 2000);
    return found;
}

class VersionsScreenTest : public ::testing::Test, protected test::ScreenWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open());
        note = state.library().createNote(std::nullopt, QStringLiteral("Plan\nalpha\nbeta\n"));
        QTest::qWait(2);
        note = state.library().saveBody(note, QStringLiteral("Plan\nalpha\ngamma\n"));
        QTest::qWait(2);
        note = state.library().saveBody(note, QStringLiteral("Plan\ndelta\ngamma\n- [ ] task\n"));
    }
    NoteEditorScreen *showEditor()
    {
        auto *editor = new NoteEditorScreen(state, note.id, {}, {});
        stack->push(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
        return editor;
    }

    VersionsScreen *topVersions() { return qobject_cast<VersionsScreen *>(stack->top()); }

    static bool loaded(VersionsScreen *screen)
    {
        return QTest::qWaitFor([&] { return !screen->isLoading(); }, 2000);
    }
    QString bodyNow() { return state.library().readBody(*state.notes().byId(note.id)); }

    Note note;
};

} // namespace

TEST_F(VersionsScreenTest, FromTheEditorMenuADiffAndARestoreTheEditorFollows)
{
    NoteEditorScreen *editor = showEditor();
    QApplication::setActiveWindow(&window);
    editor->sourceField()->setFocus();
    // Unsaved typing is saved before the versions open, and so is itself the newest version.
    editor->sourceField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->sourceField(), QStringLiteral("typed"));
    QAction *versions = editor->menuAction(QStringLiteral("versions"));
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions->text(), QStringLiteral("Versions"));
    versions->trigger();
    VersionsScreen *screen = topVersions();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(loaded(screen));
    ASSERT_EQ(screen->versions().size(), 4u);
    EXPECT_EQ(screen->versions()[0].action, QStringLiteral("edit"));
    EXPECT_EQ(screen->versions()[0].size, QByteArray("Plan\ndelta\ngamma\n- [ ] task\ntyped").size());
    EXPECT_EQ(screen->versions()[3].action, QStringLiteral("create"));
    for (size_t i = 1; i < screen->versions().size(); ++i)
        EXPECT_GT(screen->versions()[i - 1].ts, screen->versions()[i].ts) << "newest first";
    QListWidget *list = screen->list();
    ASSERT_EQ(list->count(), 4);
    EXPECT_TRUE(list->isVisible());

    // The oldest version, chosen in the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->restoreButton()->isEnabled(); }, 2000));
    EXPECT_TRUE(screen->isShowingDiff());
    // Lines only in the current text are "-", lines only in that version "+".
    std::vector<std::pair<DiffOp, QString>> got;
    for (const DiffLine &l : screen->diffView()->lines())
        got.emplace_back(l.op, l.text);
    const std::vector<std::pair<DiffOp, QString>> expected{
        {DiffOp::equal, "Plan"},         {DiffOp::removed, "delta"}, {DiffOp::removed, "gamma"},
        {DiffOp::removed, "- [ ] task"}, {DiffOp::removed, "typed"}, {DiffOp::added, "alpha"},
        {DiffOp::added, "beta"},         {DiffOp::added, ""}};
    EXPECT_EQ(got, expected);
    QAbstractItemModel *model = screen->diffView()->model();
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), LineDiffView::removedColor());
    EXPECT_EQ(model->index(5, 0).data(Qt::BackgroundRole).value<QColor>(), LineDiffView::addedColor());
    EXPECT_FALSE(model->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("- delta"));
    EXPECT_EQ(model->index(5, 0).data().toString(), QStringLiteral("+ alpha"));
    EXPECT_FALSE(screen->findChild<QLabel *>(QStringLiteral("versionNotice"))->isVisible());

    // Cancelled: nothing changes.
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    ConfirmDialog *confirm = waitForConfirm();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(bodyNow(), QStringLiteral("Plan\ndelta\ngamma\n- [ ] task\ntyped"));
    EXPECT_EQ(state.history().versions(note.id).size(), 4u);

    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    confirm = waitForConfirm();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isShowingDiff() && screen->versions().size() == 5; }, 2000));
    EXPECT_EQ(bodyNow(), QStringLiteral("Plan\nalpha\nbeta\n"));
    EXPECT_EQ(editor->sourceText(), QStringLiteral("Plan\nalpha\nbeta\n")) << "the open editor takes the text";
    EXPECT_EQ(editor->savedText(), editor->sourceText()) << "nothing left to save over it";
    // The restore is an edit whose snapshot is the restored text; the replaced text stays listed.
    EXPECT_EQ(screen->versions()[0].action, QStringLiteral("edit"));
    EXPECT_EQ(state.history().snapshot(note.id, screen->versions()[0].ts), QStringLiteral("Plan\nalpha\nbeta\n"));
    EXPECT_EQ(state.history().snapshot(note.id, screen->versions()[1].ts),
              QStringLiteral("Plan\ndelta\ngamma\n- [ ] task\ntyped"));
    EXPECT_EQ(list->count(), 5);
}

// Refusals are told on the screen (not only in a tooltip) and by the operation itself; a note
// back from the trash is restorable again.
TEST_F(VersionsScreenTest, ALockedOrTrashedNoteShowsItsVersionsButRefusesARestore)
{
    const int64_t oldest = state.history().versions(note.id).back().ts;
    const QString current = bodyNow();
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QString why;
    };
    const Case cases[] = {
        {"locked",
         [&] {
             Note n = *state.notes().byId(note.id);
             n.locked = true;
             state.notes().upsert(n);
         },
         QStringLiteral("Unlock the note to restore a version")},
        {"trashed", [&] { state.library().moveToTrash(*state.notes().byId(note.id)); },
         QStringLiteral("Restore the note from the trash first")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        auto *screen = new VersionsScreen(state, note.id, oldest);
        stack->push(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->diffView()->lines().empty(); }, 2000));
        QTest::qWait(20);
        EXPECT_TRUE(screen->isShowingDiff());
        EXPECT_EQ(screen->shownVersion(), oldest);
        EXPECT_FALSE(screen->restoreButton()->isEnabled());
        auto *notice = screen->findChild<QLabel *>(QStringLiteral("versionNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), c.why);
        EXPECT_EQ(screen->restoreButton()->toolTip(), c.why);
        // The operation itself refuses too, whoever calls it.
        EXPECT_THROW(test::run(state.restoreNoteVersion(note.id, oldest)), StateError);
        EXPECT_EQ(state.library().readBody(*state.notes().byId(note.id)), current);
        EXPECT_EQ(state.history().versions(note.id).size(), 3u);
        stack->pop();
        QApplication::processEvents();
    }

    // Out of the trash (still locked from the first case, then unlocked): restorable.
    state.library().restoreFromTrash(*state.notes().byId(note.id));
    Note n = *state.notes().byId(note.id);
    n.locked = false;
    state.notes().upsert(n);
    auto *screen = new VersionsScreen(state, note.id, oldest);
    stack->push(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->restoreButton()->isEnabled(); }, 2000));
    EXPECT_FALSE(screen->findChild<QLabel *>(QStringLiteral("versionNotice"))->isVisible());
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    ConfirmDialog *confirm = waitForConfirm();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyNow() == QStringLiteral("Plan\nalpha\nbeta\n"); }, 2000));
}

TEST_F(VersionsScreenTest, AHistoryEventThatStoredATextOpensThatVersion)
{
    auto *history = new HistoryScreen(state, {});
    stack->push(history);
    QListView *list = history->list();
    QAbstractItemModel *rows = list->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->isLoading(); }, 2000));
    // Rows: a day header, then the events newest first: edit, edit, create.
    int createRow = -1;
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex row = rows->index(i, 0);
        if (HistoryListModel::Kind(row.data(HistoryListModel::KindRole).toInt()) != HistoryListModel::Kind::Event)
            continue;
        const int index = row.data(HistoryListModel::IndexRole).toInt();
        if (history->events()[size_t(index)].action == QStringLiteral("create"))
            createRow = i;
    }
    ASSERT_GE(createRow, 0);
    const QModelIndex createIndex = rows->index(createRow, 0);
    EXPECT_TRUE(createIndex.data(HistoryListModel::VersionRole).toBool());
    const HistoryEvent created = history->events()[size_t(createIndex.data(HistoryListModel::IndexRole).toInt())];

    // A click on the row's trailing version button opens the versions at that text.
    const QRect r = list->visualRect(createIndex);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 20, r.center().y()));
    VersionsScreen *screen = topVersions();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->restoreButton()->isEnabled(); }, 2000));
    EXPECT_EQ(screen->shownVersion(), created.ts);
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->versions().size(), 3u);

    // Restored from there, the history shows the restore as its newest event.
    QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
    ConfirmDialog *confirm = waitForConfirm();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyNow() == QStringLiteral("Plan\nalpha\nbeta\n"); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->events().size() == 4; }, 2000));
    EXPECT_EQ(history->events().front().action, QStringLiteral("edit"));
}

// A long history is read a page at a time as the list is scrolled, with nothing skipped or
// shown twice, and the rows are the note's own.
TEST_F(VersionsScreenTest, ALongListIsPagedAsItScrolls)
{
    int64_t clock = QDateTime::currentMSecsSinceEpoch();
    state.history().setClock([&clock] { return ++clock; });
    const int kEdits = 2 * kHistoryPageSize + 7;
    for (int i = 0; i < kEdits; ++i)
        state.history().log(QStringLiteral("edit"), QStringLiteral("Plan"), note.id, {}, {},
                            QStringLiteral("text %1").arg(i));
    // Another note's versions are not this note's.
    state.history().log(QStringLiteral("edit"), QStringLiteral("Other"), QStringLiteral("other-id"), {}, {},
                        QStringLiteral("other"));
    auto *screen = new VersionsScreen(state, note.id);
    stack->push(screen);
    ASSERT_TRUE(loaded(screen));
    const size_t total = size_t(kEdits) + 3;
    QScrollBar *bar = screen->list()->verticalScrollBar();
    for (int i = 0; i < 10 && screen->versions().size() < total; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(50);
    }
    ASSERT_EQ(screen->versions().size(), total);
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(screen->list()->count(), int(total));
    for (size_t i = 1; i < total; ++i)
        ASSERT_GT(screen->versions()[i - 1].ts, screen->versions()[i].ts) << i;
    EXPECT_EQ(screen->versions().back().action, QStringLiteral("create"));
}
