// The notes screens on a generated library of 10k notes: launch to the notes list painted,
// opening a 100 KB note in the editor, and one keystroke in that note's source field to the
// field painted. Offscreen; figures only, nothing is asserted.
//
// Run: build/bin/notes_screens_bench. The library is generated once per run in a temporary
// directory (QUILLON_BENCH_DIR overrides its parent).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

#include "data/app_db.h"
#include "data/library_storage.h"
#include "generator/library_generator.h"
#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "screens/home_shell.h"
#include "screens/note_editor_screen.h"
#include "screens/notes_list_screen.h"
#include "screens/notes_split_view.h"
#include "state/app_state.h"
#include "widgets/markdown_source_edit.h"

using namespace quillon;
using quillon::bench::LibraryGenerator;

namespace {

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir(qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::tempPath()) +
                             QStringLiteral("/quillon-screens-bench-XXXXXX"));
    return dir;
}

const QString &libraryRoot()
{
    static const QString root = [] {
        const QString r = benchDir().path() + QStringLiteral("/quillon_library");
        std::fprintf(stderr, "[bench] generating 10000 notes in %s\n", qPrintable(r));
        LibraryGenerator::generate(r, {.notes = 10000});
        return r;
    }();
    return root;
}

// Launch (state, launch sequence with its repair and rescan) to the list's first paint.
void BM_LaunchToListPainted(benchmark::State &state)
{
    const QString root = libraryRoot();
    MaterialTheme theme(AppState::kDefaultThemeSeed);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        AppDb db(root);
        AppState app(db);
        QCoro::waitFor(app.bootstrap());
        auto shell = std::make_unique<HomeShell>(app);
        shell->resize(1280, 800);
        shell->show();
        auto *list = qobject_cast<NotesListScreen *>(shell->splitView()->notesList());
        (void)QTest::qWaitFor([&] { return !list->isLoading(); }, 30000);
        list->listView()->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["rows"] = list->listView()->model()->rowCount();
        shell.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct BigNote {
    std::unique_ptr<AppDb> db;
    std::unique_ptr<AppState> app;
    Note note;
};

BigNote &bigNote()
{
    static BigNote b = [] {
        BigNote n;
        n.db = std::make_unique<AppDb>(libraryRoot());
        n.app = std::make_unique<AppState>(*n.db);
        QCoro::waitFor(n.app->bootstrap());
        n.note = n.app->library().createNote(std::nullopt, LibraryGenerator::noteText(7, 1, 100 * 1024));
        return n;
    }();
    return b;
}

// Creating the editor for a 100 KB note to its first paint with the text shown.
void BM_OpenNote100K(benchmark::State &state)
{
    BigNote &b = bigNote();
    MaterialTheme theme(AppState::kDefaultThemeSeed);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *editor = new NoteEditorScreen(*b.app, b.note.id, [] {}, {}, &window);
        editor->resize(window.size());
        editor->show();
        (void)QTest::qWaitFor([&] { return editor->note().has_value(); }, 10000);
        editor->sourceField()->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        delete editor;
    }
}

// One typed character in the middle of a 100 KB note to the field repainted.
void BM_KeystrokeToPaint100K(benchmark::State &state)
{
    BigNote &b = bigNote();
    MaterialTheme theme(AppState::kDefaultThemeSeed);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto *editor = new NoteEditorScreen(*b.app, b.note.id, [] {}, {}, &window);
    editor->resize(window.size());
    editor->show();
    if (!QTest::qWaitFor([&] { return editor->note().has_value(); }, 10000)) {
        state.SkipWithError("the note did not open within 10 s");
        return;
    }
    MarkdownSourceEdit *field = editor->sourceField();
    QTextCursor c = field->textCursor();
    c.setPosition(int(field->toPlainText().size() / 2));
    field->setTextCursor(c);
    field->ensureCursorVisible();
    field->viewport()->repaint();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(field, &press);
        field->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    field->document()->setModified(false);
    editor->setParent(nullptr);
    delete editor; // saves the typed text into the generated library
}

BENCHMARK(BM_LaunchToListPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenNote100K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KeystrokeToPaint100K)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    // A private home: the launch reads and writes its preferences there, never the user's.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillon-bench-home-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUILLON_LANG", "en");
    QApplication app(argc, argv);
    AppL10n::install();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
