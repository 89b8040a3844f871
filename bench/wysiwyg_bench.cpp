// The WYSIWYG codec and editor on a 100 KB note: stateFromMarkdown (and its two halves) and
// markdownFrom each way, and one typed character in the middle of the note to the editor
// repainted. Offscreen; figures only, nothing is asserted. Goals: conversion < 50 ms each way,
// keystroke < 8 ms.
//
// Run: build/bin/wysiwyg_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include "theme/material_theme.h"
#include "widgets/wysiwyg_codec.h"
#include "widgets/wysiwyg_editor.h"
#include "support/wysiwyg_samples.h"

using namespace quillon;

namespace {

using quillon::test::note100K;

const QString kDir = QStringLiteral("/notes/dir");

void BM_StateFromMarkdown100K(benchmark::State &state)
{
    const QString md = note100K();
    for (auto _ : state) {
        auto doc = stateFromMarkdown(md, kDir);
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["bytes"] = double(md.toUtf8().size());
}

// The two halves of stateFromMarkdown: the note's text to blocks (cmark-gfm and the checks
// that keep what the blocks cannot hold), and the blocks to a QTextDocument.
void BM_BlocksFromMarkdown100K(benchmark::State &state)
{
    const QString md = note100K();
    for (auto _ : state) {
        const QList<wysiwyg::Block> blocks = wysiwyg::blocksFromMarkdown(md, kDir);
        benchmark::DoNotOptimize(blocks.size());
    }
}

void BM_DocumentFromBlocks100K(benchmark::State &state)
{
    const QList<wysiwyg::Block> blocks = wysiwyg::blocksFromMarkdown(note100K(), kDir);
    for (auto _ : state) {
        auto doc = wysiwyg::documentFromBlocks(blocks);
        benchmark::DoNotOptimize(doc.get());
    }
}

void BM_MarkdownFrom100K(benchmark::State &state)
{
    const auto doc = stateFromMarkdown(note100K(), kDir);
    for (auto _ : state) {
        const QString out = markdownFrom(*doc, kDir);
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_KeystrokeToPaint100K(benchmark::State &state)
{
    auto doc = stateFromMarkdown(note100K(), kDir);
    WysiwygNoteEditor editor(doc.get(), kDir);
    editor.resize(900, 700);
    editor.show();
    QApplication::processEvents();
    QTextCursor c(doc->findBlockByNumber(doc->blockCount() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(c);
    editor.ensureCursorVisible();
    editor.viewport()->repaint();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&editor, &press);
        editor.viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(BM_StateFromMarkdown100K)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BlocksFromMarkdown100K)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DocumentFromBlocks100K)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MarkdownFrom100K)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KeystrokeToPaint100K)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MaterialTheme theme(0xFF6750A4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
