// Rendered notes: the preview of a 100 KB note with 20 pictures and 5 flowcharts built and
// painted once (pictures decode, diagrams render and the text below the first screen is built
// afterwards; built_cpu_ms counts until the whole note is built), the native flowchart parse
// and layout of a 500-node chart, the PDF of a 100 KB note, and the flowchart parser fed a
// million random lines (it must not crash), and a keystroke in the highlighted source view of
// a 100 KB note. Offscreen; figures only, nothing is asserted.
//
// Run: build/bin/render_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

#include "data/models.h"
#include "render/flowchart.h"
#include "render/note_pdf.h"
#include "widgets/markdown_source_edit.h"
#include "widgets/note_markdown.h"

using namespace quillon;

namespace {

// CPU time of the calling thread, in ms: what the interface thread spends, whatever the load of
// the machine (the wall time beside it also counts waiting for the two shared cores).
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QTemporaryDir &noteDir()
{
    static QTemporaryDir dir;
    static bool made = [] {
        for (int i = 0; i < 20; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 17 % 360, 120, 200));
            image.save(dir.path() + QStringLiteral("/photo_%1.jpg").arg(i));
        }
        return true;
    }();
    Q_UNUSED(made);
    return dir;
}

// About 100 KB of Markdown: headings, paragraphs, lists, tasks, tables, code, quotes; with
// pictures and flowcharts when asked.
QString richNote(bool pictures, bool diagrams)
{
    QString text;
    int section = 0;
    while (text.size() < 100 * 1024) {
        text += QStringLiteral("## Section %1\n\nSome **bold** and *italic* text with `code` and a "
                               "[link](https://example.org) in a paragraph that runs on for a while to "
                               "wrap over a few lines of the reading column.\n\n"
                               "- [x] done item %1\n- [ ] open item\n- plain item\n\n"
                               "| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |\n\n"
                               "> A quoted line.\n\n```cpp\nint f(int x) { return x * %1; }\n```\n\n")
                    .arg(section);
        if (pictures && section < 20)
            text += QStringLiteral("![photo](photo_%1.jpg)\n\n").arg(section);
        if (diagrams && section % 8 == 0 && section / 8 < 5)
            text += QStringLiteral("```mermaid\ngraph TD\nA%1[Start]-->B%1{Check}\nB%1-->|yes|C%1[Done]\n```\n\n").arg(section);
        ++section;
    }
    return text;
}

void BM_PreviewFirstPaint100K(benchmark::State &state)
{
    const QString text = richNote(true, true);
    const QString dir = noteDir().path();
    state.counters["cpu_ms"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    state.counters["built_cpu_ms"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        NoteMarkdown view(text, dir);
        view.resize(1000, 800);
        view.show();
        view.repaint();
        state.counters["cpu_ms"].value += threadCpuMs() - cpu;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // The rest of the note is built in steps after the first paint: their total, too.
        while (!view.isBuilt())
            QApplication::processEvents();
        state.counters["built_cpu_ms"].value += threadCpuMs() - cpu;
        view.hide();
        QApplication::processEvents();
    }
    state.counters["bytes"] = double(text.toUtf8().size());
}

void BM_FlowchartParseLayout500(benchmark::State &state)
{
    QString code = QStringLiteral("graph TD\n");
    for (int i = 1; i < 500; ++i)
        code += QStringLiteral("N%1[Node %1] -->|e| N%2[Node %2]\n").arg(i / 3).arg(i);
    for (auto _ : state) {
        const auto g = flowchart::parse(code);
        benchmark::DoNotOptimize(flowchart::layout(*g));
    }
}

void BM_Pdf100K(benchmark::State &state)
{
    const QString text = richNote(false, true);
    Note note;
    note.title = QStringLiteral("Bench");
    note.filePath = noteDir().path() + QStringLiteral("/bench.md");
    DiagramImages diagrams;
    for (const QString &source : mermaidBlocks(text))
        if (auto png = flowchart::rasterizeToPng(source))
            diagrams.insert(source.trimmed(), *png);
    state.counters["cpu_ms"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        const QByteArray pdf = buildNotePdf(note, text, {}, diagrams);
        state.counters["cpu_ms"].value += threadCpuMs() - cpu;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["pdf_kb"] = double(pdf.size()) / 1024;
    }
}

// One character typed in the middle of a 100 KB note in the source view: the edit, the
// highlighter's pass over the changed block and the repaint.
void BM_SourceKeystroke100K(benchmark::State &state)
{
    const QString text = richNote(false, true);
    MarkdownSourceEdit edit;
    edit.resize(1000, 800);
    edit.setPlainText(text);
    edit.show();
    QApplication::processEvents();
    QTextCursor c = edit.textCursor();
    c.setPosition(int(text.size() / 2));
    edit.setTextCursor(c);
    edit.ensureCursorVisible();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        edit.textCursor().insertText(QStringLiteral("x"));
        edit.viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_FlowchartParserFuzz1M(benchmark::State &state)
{
    static const char alphabet[] = "graphflowchartTDLRBT AZaz09_-->|[](){}\"%:;\n\t ==>.-";
    QRandomGenerator rng(42);
    for (auto _ : state) {
        int parsed = 0;
        for (int i = 0; i < 1000000; ++i) {
            QString line;
            const int n = int(rng.bounded(40));
            for (int k = 0; k < n; ++k)
                line += QLatin1Char(alphabet[rng.bounded(int(sizeof(alphabet) - 1))]);
            if (i % 2 == 0)
                line.prepend(QStringLiteral("graph TD\n"));
            if (flowchart::parse(line))
                ++parsed;
        }
        state.counters["parsed"] = parsed;
    }
}

} // namespace

BENCHMARK(BM_PreviewFirstPaint100K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FlowchartParseLayout500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf100K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SourceKeystroke100K)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_FlowchartParserFuzz1M)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
