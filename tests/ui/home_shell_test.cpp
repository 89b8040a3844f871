// The home shell: the 900 px threshold, the split view's selection, refresh and reveal
// bookkeeping, the right pane's stack, the single-pane tabs and the conflict chooser slot.
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "theme/material_theme.h"
#include "screens/empty_pane.h"
#include "screens/home_shell.h"
#include "screens/notes_split_view.h"
#include "state/app_state.h"
#include "support/temp_home.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigation_stack.h"

using namespace quillon;

namespace {

// Screens that say what they are and record how they were built.
class FakeScreen : public QLabel {
public:
    // kind is also the label text; the callbacks and split pointer are stored so tests can invoke
    // them as the real screen would.
    FakeScreen(const QString &kind, QWidget *parent = nullptr) : QLabel(kind, parent), kind(kind) {}
    QString kind;
    std::function<void()> onClosed, onChanged;
    std::function<void(const Note &)> onOpenNote;
    NotesSplitView *split = nullptr;
};

// Builds a Note with only its id set, which is all these tests need.
Note note(const QString &id)
{
    Note n;
    n.id = id;
    return n;
}

// Holds the factories and counters shared by every shell a test builds. The lambdas capture this,
// so the fixture must outlive each shell made from screens().
struct Fixture {
    int editorsBuilt = 0;
    int conflictAsks = 0;
    SectionScreens screens()
    {
        SectionScreens s;
        // The list keeps the context's open callback and split pointer. In the single-pane layout
        // these come through empty and null.
        s.notesList = [](AppState &, const NotesListContext &ctx, QWidget *parent) -> QWidget * {
            auto *w = new FakeScreen(QStringLiteral("list"), parent);
            w->onOpenNote = ctx.onOpenNote;
            w->split = ctx.split;
            return w;
        };
        // The kind carries the note id so tests can tell which note the editor was built for;
        // every call bumps editorsBuilt.
        s.noteEditor = [this](AppState &, const QString &id, std::function<void()> closed,
                              std::function<void()> changed, QWidget *parent) -> QWidget * {
            ++editorsBuilt;
            auto *w = new FakeScreen(QStringLiteral("editor:") + id, parent);
            w->onClosed = std::move(closed);
            w->onChanged = std::move(changed);
            return w;
        };
        s.history = [](AppState &, std::function<void(const Note &)> open, QWidget *parent) -> QWidget * {
            auto *w = new FakeScreen(QStringLiteral("history"), parent);
            w->onOpenNote = std::move(open);
            return w;
        };
        s.profile = [](AppState &, QWidget *parent) -> QWidget * {
            return new FakeScreen(QStringLiteral("profile"), parent);
        };
        // Counts the request and answers useRemote at once, without showing anything.
        s.pickConflictVersion = [this](QWidget *, QString, int64_t, int64_t, std::optional<QString>,
                                       std::optional<QString>) -> QCoro::Task<ConflictChoice> {
            ++conflictAsks;
            co_return ConflictChoice::useRemote;
        };
        return s;
    }
};

// EmptyPane is tested first; any widget that is neither EmptyPane nor FakeScreen reports "?".
QString kindOf(QWidget *w)
{
    if (qobject_cast<EmptyPane *>(w))
        return QStringLiteral("empty");
    auto *fake = dynamic_cast<FakeScreen *>(w);
    return fake ? fake->kind : QStringLiteral("?");
}

// Reads the kind of the root widget of the split view's right-hand navigation stack.
QString rightPane(NotesSplitView *split) { return kindOf(split->rightPane()->root()); }

class HomeShellTest : public ::testing::Test {
protected:
    MaterialTheme theme{0xFF4C7DF0};
    AppState state;
    Fixture fixture;
};

// 900 is the first width that still gives the split layout and 899 the first single-pane width.
// The last step checks the switch back. At every step exactly one of splitView and bottomBar
// exists.
TEST_F(HomeShellTest, LayoutFollowsTheWidthAcross900)
{
    HomeShell shell(state, fixture.screens());
    const struct {
        int width;
        HomeShell::Layout layout;
    } steps[] = {{1280, HomeShell::Layout::split}, {900, HomeShell::Layout::split},
                 {899, HomeShell::Layout::singlePane}, {360, HomeShell::Layout::singlePane},
                 {900, HomeShell::Layout::split}};
    shell.show();
    for (const auto &step : steps) {
        shell.resize(step.width, 700);
        // Waits briefly so the event loop can process the resize and rebuild the layout before it
        // is checked.
        QTest::qWait(5);
        EXPECT_EQ(shell.layoutKind(), step.layout) << step.width;
        EXPECT_EQ(shell.splitView() != nullptr, step.layout == HomeShell::Layout::split);
        EXPECT_EQ(shell.bottomBar() != nullptr, step.layout == HomeShell::Layout::singlePane);
    }
    NotesSplitView *split = shell.splitView();
    ASSERT_NE(split, nullptr);
    // After returning to split, the rebuilt view must still have the fixed list width, bar height
    // and three section destinations.
    EXPECT_EQ(split->notesList()->width(), NotesSplitView::kListWidth);
    EXPECT_EQ(split->sectionTabs()->height(), NotesSplitView::kSectionBarHeight);
    EXPECT_EQ(split->sectionTabs()->destinations().size(), 3);
}

TEST_F(HomeShellTest, SplitViewSelectionRefreshAndReveal)
{
    HomeShell shell(state, fixture.screens());
    shell.resize(1280, 800);
    shell.show();
    NotesSplitView *split = shell.splitView();
    ASSERT_NE(split, nullptr);
    int notifications = 0;
    // notifications counts changed signals; opening one note must emit exactly one.
    QObject::connect(split, &NotesSplitView::changed, [&] { ++notifications; });
    EXPECT_EQ(rightPane(split), QStringLiteral("empty"));
    EXPECT_EQ(split->listRefreshTick(), 0);

    // The list opens a note through its callback.
    auto *list = dynamic_cast<FakeScreen *>(split->notesList());
    ASSERT_TRUE(list && list->onOpenNote && list->split == split);
    list->onOpenNote(note(QStringLiteral("a")));
    EXPECT_EQ(rightPane(split), QStringLiteral("editor:a"));
    EXPECT_EQ(split->listSelection(), QStringLiteral("a"));
    EXPECT_EQ(notifications, 1);

    // Selecting while the history is shown switches back to the notes section.
    split->setSection(Section::history);
    EXPECT_EQ(rightPane(split), QStringLiteral("history"));
    EXPECT_EQ(split->listSelection(), std::nullopt);
    EXPECT_EQ(split->selectedNoteId(), QStringLiteral("a"));
    split->select(note(QStringLiteral("b")));
    EXPECT_EQ(split->section(), Section::notes);
    EXPECT_EQ(split->sectionTabs()->selectedIndex(), 0);
    EXPECT_EQ(rightPane(split), QStringLiteral("editor:b"));

    // Opening the same note twice from the history makes two distinct reveal requests.
    split->setSection(Section::history);
    auto *history = dynamic_cast<FakeScreen *>(split->rightPane()->root());
    ASSERT_TRUE(history && history->onOpenNote);
    history->onOpenNote(note(QStringLiteral("c")));
    // Each reveal request is a distinct value even for the same note id, so a repeated open from
    // history can be told apart from the previous one.
    const auto first = split->revealRequest();
    split->setSection(Section::history);
    dynamic_cast<FakeScreen *>(split->rightPane()->root())->onOpenNote(note(QStringLiteral("c")));
    const auto second = split->revealRequest();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->noteId, QStringLiteral("c"));
    EXPECT_EQ(second->noteId, QStringLiteral("c"));
    EXPECT_NE(first, second);
    EXPECT_EQ(rightPane(split), QStringLiteral("editor:c"));

    // Saves reload the list without replacing the editor; closing empties the pane.
    QTest::qWait(5);
    // Each onChanged bumps listRefreshTick by one and leaves the same editor in place. onClosed
    // bumps it once more (2 to 3), clears the selection and shows the empty pane.
    const int editors = fixture.editorsBuilt;
    auto *editor = dynamic_cast<FakeScreen *>(split->rightPane()->root());
    ASSERT_TRUE(editor && editor->onChanged);
    editor->onChanged();
    editor->onChanged();
    EXPECT_EQ(split->listRefreshTick(), 2);
    EXPECT_EQ(fixture.editorsBuilt, editors);
    EXPECT_EQ(split->rightPane()->root(), editor);
    editor->onClosed();
    EXPECT_EQ(split->listRefreshTick(), 3);
    EXPECT_EQ(split->selectedNoteId(), std::nullopt);
    EXPECT_EQ(rightPane(split), QStringLiteral("empty"));
}

TEST_F(HomeShellTest, SectionChangeStartsANewStackAndReopensTheNote)
{
    HomeShell shell(state, fixture.screens());
    shell.resize(1280, 800);
    shell.show();
    NotesSplitView *split = shell.splitView();
    split->select(note(QStringLiteral("a")));
    NavigationStack *stack = split->rightPane();
    // Pushing a second screen makes depth 2, so the section change below can be seen to start a
    // fresh stack at depth 1.
    stack->push(new QLabel(QStringLiteral("drawing")));
    EXPECT_EQ(stack->depth(), 2);
    QPointer<NavigationStack> oldStack(stack);

    // Choosing the profile destination on the section bar.
    QTest::mouseClick(split->sectionTabs(), Qt::LeftButton, {},
                      split->sectionTabs()->destinationRect(2).center());
    EXPECT_EQ(split->section(), Section::profile);
    EXPECT_EQ(rightPane(split), QStringLiteral("profile"));
    EXPECT_EQ(split->rightPane()->depth(), 1);
    // The old stack is gone only after the event loop runs, so it is checked after the wait.
    QTest::qWait(5);
    EXPECT_TRUE(oldStack.isNull());

    // Returning to notes rebuilds an editor for the still-selected note instead of keeping the old
    // one.
    const int editors = fixture.editorsBuilt;
    split->setSection(Section::notes);
    EXPECT_EQ(rightPane(split), QStringLiteral("editor:a"));
    EXPECT_EQ(fixture.editorsBuilt, editors + 1); // a fresh editor for the same note
    EXPECT_EQ(split->listSelection(), QStringLiteral("a"));
}

TEST_F(HomeShellTest, LateEditorCallsAfterTheSwapChangeNothing)
{
    HomeShell shell(state, fixture.screens());
    shell.resize(1280, 800);
    shell.show();
    NotesSplitView *split = shell.splitView();
    split->select(note(QStringLiteral("a")));
    auto *editor = dynamic_cast<FakeScreen *>(split->rightPane()->root());
    // The callbacks are copied out before the resize to 800 swaps to the single-pane layout. Until
    // the event loop runs, the old split still exists, and calls on it must change neither its
    // refresh tick nor its selection. Once it is deleted, the same calls must do nothing at all.
    auto changed = editor->onChanged;
    auto closed = editor->onClosed;
    QPointer<NotesSplitView> old(split);
    shell.resize(800, 800);
    changed(); // before the old layout is deleted
    closed();
    EXPECT_EQ(old->listRefreshTick(), 0);
    EXPECT_EQ(old->selectedNoteId(), QStringLiteral("a"));
    QTest::qWait(5);
    EXPECT_TRUE(old.isNull());
    changed(); // after: must not crash
    closed();
}

TEST_F(HomeShellTest, SinglePaneTabsRebuildTheirBody)
{
    HomeShell shell(state, fixture.screens());
    shell.resize(600, 800);
    shell.show();
    ASSERT_EQ(shell.layoutKind(), HomeShell::Layout::singlePane);
    EXPECT_EQ(kindOf(shell.tabBody()), QStringLiteral("list"));
    // Single-pane screens get no open callback and no split pointer.
    auto *list = dynamic_cast<FakeScreen *>(shell.tabBody());
    EXPECT_FALSE(list->onOpenNote); // stand-alone: the list opens notes itself
    EXPECT_EQ(list->split, nullptr);

    // Destination 1 of the bottom bar is history, and setTabIndex switches tabs directly.
    QTest::mouseClick(shell.bottomBar(), Qt::LeftButton, {}, shell.bottomBar()->destinationRect(1).center());
    EXPECT_EQ(shell.tabIndex(), 1);
    EXPECT_EQ(kindOf(shell.tabBody()), QStringLiteral("history"));
    EXPECT_FALSE(dynamic_cast<FakeScreen *>(shell.tabBody())->onOpenNote);
    QPointer<QWidget> body(shell.tabBody());
    shell.setTabIndex(2);
    EXPECT_EQ(kindOf(shell.tabBody()), QStringLiteral("profile"));
    // Leaving history and coming back builds a new body; the old one is deleted once events are
    // processed.
    shell.setTabIndex(1);
    QTest::qWait(5);
    EXPECT_TRUE(body.isNull()); // created anew, not kept
    EXPECT_EQ(kindOf(shell.tabBody()), QStringLiteral("history"));
    // The bottom bar must keep its fixed height after the tab changes.
    EXPECT_EQ(shell.bottomBar()->height(), HomeShell::kBottomBarHeight);
}

TEST_F(HomeShellTest, ConflictChooserBelongsToTheLatestShell)
{
    // Creating a shell registers its conflict picker on the shared state; test::run drives the
    // returned task to completion through the fixture's factory.
    EXPECT_FALSE(state.conflictPicker());
    auto first = std::make_unique<HomeShell>(state, fixture.screens());
    ASSERT_TRUE(state.conflictPicker());
    EXPECT_EQ(test::run(state.conflictPicker()(QStringLiteral("a.md"), 1, 2, std::nullopt, std::nullopt)),
              ConflictChoice::useRemote);
    EXPECT_EQ(fixture.conflictAsks, 1);

    auto second = std::make_unique<HomeShell>(state, fixture.screens());
    // Destroying an older shell must not clear the picker a newer shell registered; only
    // destroying the registered shell clears it.
    first.reset(); // the first shell goes away while the second is registered
    ASSERT_TRUE(state.conflictPicker());
    second.reset();
    EXPECT_FALSE(state.conflictPicker());
}

} // namespace
