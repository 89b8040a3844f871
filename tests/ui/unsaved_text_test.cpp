// Unsaved text survives a crash: the editor keeps a copy outside the library shortly after
// typing stops and drops it on every save, the launch offers what a run left behind and
// restores each copy without writing over a file that changed meanwhile, and a note whose file
// cannot be read opens as an error instead of as an empty text a save would write over.
// With QUILLON_SCREENSHOTS=<dir> the launch dialog is also saved as PNGs to look at.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/recovery_store.h"
#include "l10n/app_localizations.h"
#include "screens/note_editor_screen.h"
#include "state/app_state.h"
#include "support/screen_window.h"
#include "support/temp_home.h"
#include "theme/material_theme.h"
#include "util/detached.h"
#include "util/log.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/markdown_source_edit.h"
#include "widgets/navigation_stack.h"
#include "widgets/unsaved_text_dialog.h"
#include "widgets/wysiwyg_editor.h"

using namespace quillon;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class UnsavedTextTest : public ::testing::Test, protected test::ScreenWindow {
protected:
    void SetUp() override { open(); }

    LibraryStorage &lib() { return state.library(); }

    NoteEditorScreen *openEditor(const QString &id, bool sourceView = true)
    {
        auto *editor = new NoteEditorScreen(state, id, {}, {});
        stack->push(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value() || editor->loadError(); }, 2000));
        if (sourceView && editor->note() && editor->renderedView())
            editor->switchView();
        QApplication::setActiveWindow(&window);
        return editor;
    }

    // The copies of this library once every queued write and drop has landed.
    std::vector<RecoveryCopy> copies()
    {
        test::run(state.recovery().flushed());
        return state.recovery().list();
    }

    void waitPastTheDelay() { QTest::qWait(NoteEditorScreen::kRecoveryDelayMs + 300); }

};

} // namespace

TEST_F(UnsavedTextTest, TypingKeepsACopyOnceTypingStopsAndEverySaveDropsIt)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("Start"));
    auto *editor = openEditor(note.id);
    MarkdownSourceEdit *field = editor->sourceField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);

    // Typing goes on: nothing is written while the keys keep coming.
    QTest::keyClicks(field, QStringLiteral(" more"));
    QTest::qWait(NoteEditorScreen::kRecoveryDelayMs / 2);
    QTest::keyClicks(field, QStringLiteral("!"));
    QTest::qWait(NoteEditorScreen::kRecoveryDelayMs / 2);
    EXPECT_TRUE(copies().empty()) << "written while typing went on";

    waitPastTheDelay();
    auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, QStringLiteral("Start more!"));
    EXPECT_EQ(kept[0].noteId, note.id);
    EXPECT_EQ(kept[0].baseSha256, RecoveryStore::sha256(QStringLiteral("Start")));
    EXPECT_EQ(kept[0].relativePath, QFileInfo(note.filePath).fileName());
    EXPECT_EQ(readBytes(note.filePath), QByteArray("Start")) << "the note file is written only by saves";

    // Ctrl+S: saved, copy gone.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(note.filePath), QByteArray("Start more!"));
    EXPECT_TRUE(copies().empty());

    // Typed, then taken back: the copy of the taken-back text goes too.
    QTest::keyClicks(field, QStringLiteral("x"));
    waitPastTheDelay();
    ASSERT_EQ(copies().size(), 1u);
    QTest::keyClick(field, Qt::Key_Backspace);
    waitPastTheDelay();
    EXPECT_TRUE(copies().empty());

    // Switching views saves, and so does leaving the page.
    QTest::keyClicks(field, QStringLiteral(" one"));
    waitPastTheDelay();
    ASSERT_EQ(copies().size(), 1u);
    editor->switchView();
    EXPECT_TRUE(copies().empty());
    editor->switchView();
    editor->sourceField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->sourceField(), QStringLiteral(" two"));
    waitPastTheDelay();
    ASSERT_EQ(copies().size(), 1u);
    stack->pop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(readBytes(note.filePath), QByteArray("Start more! one two"));
    EXPECT_TRUE(copies().empty()) << "closing normally leaves a copy behind";
}

TEST_F(UnsavedTextTest, EditsInTheRenderedEditorAreKeptAsTheirMarkdown)
{
    state.setOpenInEdit(true);
    const Note note = lib().createNote(std::nullopt, QStringLiteral("# Title\n\nfirst line\n"));
    auto *editor = openEditor(note.id, false);
    ASSERT_TRUE(editor->renderedView());
    ASSERT_NE(editor->wysiwygEditor(), nullptr);
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral(" and more"));
    waitPastTheDelay();
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].text.contains(QStringLiteral("and more"))) << kept[0].text.toStdString();
    EXPECT_TRUE(kept[0].text.startsWith(QStringLiteral("# Title"))) << kept[0].text.toStdString();
    EXPECT_EQ(readBytes(note.filePath), QByteArray("# Title\n\nfirst line\n"));
    EXPECT_TRUE(editor->save());
    EXPECT_TRUE(copies().empty());
}

TEST_F(UnsavedTextTest, TrashingTheNoteDropsItsCopy)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("Going"));
    auto *editor = openEditor(note.id);
    editor->sourceField()->setFocus();
    QTest::keyClicks(editor->sourceField(), QStringLiteral("unwanted "));
    waitPastTheDelay();
    ASSERT_EQ(copies().size(), 1u);
    auto deleting = editor->deleteNote();
    auto *confirm = test::waitForShown<ConfirmDialog>(nullptr, 3000);
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.notes().byId(note.id)->deletedAt.has_value(); }, 3000));
    QTest::qWait(50);
    EXPECT_TRUE(copies().empty());
}

// A file that is not valid UTF-8 (another program wrote it in Latin-1) cannot be read as text.
TEST_F(UnsavedTextTest, ANoteThatCannotBeReadOpensAsAnErrorAndIsNeverWrittenOver)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("placeholder"));
    const QByteArray latin1("Caf\xe9 notes\nwritten elsewhere\n");
    writeBytes(note.filePath, latin1);
    auto *editor = openEditor(note.id);
    ASSERT_TRUE(editor->loadError().has_value());
    EXPECT_FALSE(editor->note().has_value()) << "nothing to edit, so nothing to save";
    EXPECT_FALSE(editor->sourceField()->isVisible());
    auto *error = editor->findChild<EmptyState *>(QStringLiteral("noteLoadError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith(AppL10n::of().noteUnreadable(QString()))) << error->text().toStdString();
    EXPECT_EQ(editor->titleText(), note.title);
    EXPECT_FALSE(editor->menuAction(QStringLiteral("delete"))->isEnabled());

    // Whatever reaches the screen, the file keeps its bytes.
    editor->sourceField()->setPlainText(QStringLiteral("typed over"));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(editor->save());
    editor->switchView();
    waitPastTheDelay();
    stack->pop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(readBytes(note.filePath), latin1);
    EXPECT_TRUE(copies().empty());
}

namespace {

// The library as a crash left it: notes with copies of unsaved text in every situation.
struct Leftovers {
    Note over;    // the file holds what the edit began from
    Note changed; // the file changed after the copy was made
    Note trashed; // the note went to the trash meanwhile
    QString trashedFolderId;
    Note removed; // the note's row and file are gone
    Note same;    // the text reached the file after all
};

} // namespace

class UnsavedTextLaunchTest : public UnsavedTextTest {
protected:
    Leftovers leave()
    {
        Leftovers l;
        const Folder box = lib().createFolder(QStringLiteral("box"), std::nullopt);
        l.trashedFolderId = box.id;
        l.over = lib().createNote(std::nullopt, QStringLiteral("over"));
        l.changed = lib().createNote(std::nullopt, QStringLiteral("changed"));
        l.trashed = lib().createNote(box.id, QStringLiteral("trashed"));
        l.removed = lib().createNote(std::nullopt, QStringLiteral("removed"));
        l.same = lib().createNote(std::nullopt, QStringLiteral("same"));
        state.keepUnsavedText(l.over, QStringLiteral("over"), QStringLiteral("over typed"));
        state.keepUnsavedText(l.changed, QStringLiteral("changed"), QStringLiteral("changed typed"));
        state.keepUnsavedText(l.trashed, QStringLiteral("trashed"), QStringLiteral("trashed typed"));
        state.keepUnsavedText(l.removed, QStringLiteral("removed"), QStringLiteral("removed typed"));
        state.keepUnsavedText(l.same, QStringLiteral("older"), QStringLiteral("same"));
        test::run(state.recovery().flushed());
        // What happened while the program was down: a sync pass brought another text, the
        // note went to the trash, a note was deleted for good.
        l.changed = lib().saveBody(l.changed, QStringLiteral("changed by sync"));
        lib().moveToTrash(l.trashed);
        lib().destroyNote(lib().moveToTrash(l.removed));
        // Another library's copy, in the same directory.
        RecoveryStore other(state.recovery().directory(), dir.path() + QStringLiteral("/other"));
        RecoveryCopy foreign;
        foreign.noteId = l.over.id;
        foreign.text = QStringLiteral("another library's");
        other.write(foreign);
        return l;
    }

    // The launch's offer, shown over the window; answers the dialog once it is up.
    void offerAndAnswer(const std::function<void(UnsavedTextDialog *)> &answer)
    {
        bool done = false;
        auto offering = [](AppState &s, QWidget *w, bool &flag) -> QCoro::Task<void> {
            auto inner = offerUnsavedTexts(s, w);
            co_await std::move(inner);
            flag = true;
        };
        startDetached(offering(state, &window, done), log::task, "offer");
        auto *dialog = test::waitForShown<UnsavedTextDialog>(nullptr, 3000);
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }

    std::optional<Note> noteWithText(const QString &text)
    {
        for (const Note &n : state.notes().listActive())
            if (lib().readBody(n) == text)
                return n;
        return std::nullopt;
    }

    size_t otherLibraryCopies()
    {
        return RecoveryStore(state.recovery().directory(), dir.path() + QStringLiteral("/other")).list().size();
    }
};

TEST_F(UnsavedTextLaunchTest, EachLeftCopyIsOfferedAndRestoredWithoutOverwritingAChangedFile)
{
    const Leftovers l = leave();

    auto listing = state.unsavedTexts();
    const std::vector<RecoveredText> found = test::run(std::move(listing));
    std::map<QString, RecoveredText::Kind> kinds;
    for (const RecoveredText &r : found)
        kinds[r.copy.noteId] = r.kind;
    const std::map<QString, RecoveredText::Kind> expected{
        {l.over.id, RecoveredText::overNote},
        {l.changed.id, RecoveredText::changedOnDisk},
        {l.trashed.id, RecoveredText::noteGone},
        {l.removed.id, RecoveredText::noteGone},
    };
    EXPECT_EQ(kinds, expected) << "the copy that matches its file is not offered";

    offerAndAnswer([](UnsavedTextDialog *d) {
        EXPECT_EQ(d->findChildren<QLabel *>(QStringLiteral("unsavedNoteTitle")).size(), 4);
        QTest::mouseClick(d->restoreButton(), Qt::LeftButton);
    });

    // Saved over the note as an ordinary save: the history has its edit.
    EXPECT_EQ(readBytes(l.over.filePath), QByteArray("over typed"));
    const auto events = state.history().page();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const HistoryEvent &e) {
        return e.action == QLatin1String("edit") && e.noteId == l.over.id;
    }));
    // The file the sync pass wrote keeps its text; the unsaved one lies beside it.
    EXPECT_EQ(readBytes(l.changed.filePath), QByteArray("changed by sync"));
    const auto beside = noteWithText(QStringLiteral("changed typed"));
    ASSERT_TRUE(beside.has_value());
    EXPECT_NE(beside->id, l.changed.id);
    EXPECT_EQ(QFileInfo(beside->filePath).path(), QFileInfo(l.changed.filePath).path());
    // Gone notes come back as new ones, in the folder they were in.
    const auto fromTrash = noteWithText(QStringLiteral("trashed typed"));
    ASSERT_TRUE(fromTrash.has_value());
    EXPECT_NE(fromTrash->id, l.trashed.id);
    EXPECT_EQ(fromTrash->folderId, std::optional<QString>(l.trashedFolderId));
    const auto fromNowhere = noteWithText(QStringLiteral("removed typed"));
    ASSERT_TRUE(fromNowhere.has_value());
    EXPECT_FALSE(fromNowhere->folderId.has_value());
    // Nothing is left to offer; the other library's copy stays.
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(otherLibraryCopies(), 1u);
    EXPECT_EQ(readBytes(l.same.filePath), QByteArray("same"));
}

TEST_F(UnsavedTextLaunchTest, DismissingKeepsTheCopiesForLaterAndDiscardingDropsThem)
{
    const Leftovers l = leave();
    offerAndAnswer([](UnsavedTextDialog *d) { d->reject(); });
    EXPECT_EQ(copies().size(), 4u);

    offerAndAnswer([](UnsavedTextDialog *d) { QTest::mouseClick(d->discardButton(), Qt::LeftButton); });
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(readBytes(l.over.filePath), QByteArray("over"));
    EXPECT_EQ(readBytes(l.changed.filePath), QByteArray("changed by sync"));
    EXPECT_FALSE(noteWithText(QStringLiteral("trashed typed")).has_value());
    EXPECT_EQ(otherLibraryCopies(), 1u);
}

// The file may change between the offer and the answer (a sync pass runs meanwhile): what the
// restore does is decided when it writes.
TEST_F(UnsavedTextLaunchTest, AFileChangedWhileTheDialogWasOpenIsNotOverwritten)
{
    const Note note = lib().createNote(std::nullopt, QStringLiteral("base"));
    state.keepUnsavedText(note, QStringLiteral("base"), QStringLiteral("base typed"));
    offerAndAnswer([&](UnsavedTextDialog *d) {
        EXPECT_TRUE(d->findChildren<QLabel *>(QStringLiteral("unsavedNoteState")).isEmpty());
        lib().saveBody(note, QStringLiteral("base synced"));
        QTest::mouseClick(d->restoreButton(), Qt::LeftButton);
    });
    EXPECT_EQ(readBytes(note.filePath), QByteArray("base synced"));
    EXPECT_TRUE(noteWithText(QStringLiteral("base typed")).has_value());
    EXPECT_TRUE(copies().empty());
}

namespace {

struct Look {
    const char *name;
    ColorScheme::Brightness brightness;
    QSize size;
};

class UnsavedTextLook : public UnsavedTextLaunchTest, public ::testing::WithParamInterface<Look> {};

} // namespace

TEST_P(UnsavedTextLook, TheDialogFitsItsWindow)
{
    theme.setBrightness(GetParam().brightness);
    theme.finishAnimation();
    leave();
    window.resize(GetParam().size);
    stack->resize(window.size());
    offerAndAnswer([&](UnsavedTextDialog *d) {
        QTest::qWait(50);
        const QImage img = window.grab().toImage();
        if (const QString out = qEnvironmentVariable("QUILLON_SCREENSHOTS"); !out.isEmpty()) {
            QDir().mkpath(out);
            img.save(out + QStringLiteral("/unsaved-text-") + QLatin1String(GetParam().name) + QStringLiteral(".png"));
        }
        // The card and both answers are whole inside the window.
        const QRect inWindow(d->card()->mapTo(&window, QPoint(0, 0)), d->card()->size());
        EXPECT_TRUE(window.rect().contains(inWindow));
        for (QPushButton *b : {d->restoreButton(), d->discardButton()}) {
            const QRect r(b->mapTo(d->card(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(d->card()->rect().contains(r)) << b->objectName().toStdString();
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
        d->reject();
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, UnsavedTextLook,
                         ::testing::Values(Look{"light-1280x800", ColorScheme::Brightness::light, {1280, 800}},
                                           Look{"dark-1280x800", ColorScheme::Brightness::dark, {1280, 800}},
                                           Look{"light-800x700", ColorScheme::Brightness::light, {800, 700}},
                                           Look{"dark-800x700", ColorScheme::Brightness::dark, {800, 700}}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });
