// Library rescan, path repair and saves on generated libraries of 10k and 100k notes, each
// beside the same walk done by find(1) on the same files. Figures only; nothing is asserted.
//
// Run: build/bin/library_bench [--benchmark_filter=...]. The libraries are generated once per
// run in a temporary directory (QUILLON_BENCH_DIR overrides its parent).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "generator/library_generator.h"

using namespace quillon;
using quillon::bench::LibraryGenerator;

namespace {

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir(qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::tempPath()) +
                             QStringLiteral("/quillon-library-bench-XXXXXX"));
    return dir;
}

// One open library over generated files, reused by every benchmark of the same size.
struct Fixture {
    QString root;
    std::unique_ptr<AppDb> db;
    std::unique_ptr<NotesRepo> notes;
    std::unique_ptr<FoldersRepo> folders;
    std::unique_ptr<TagsRepo> tags;
    std::unique_ptr<HistoryService> history;
    std::unique_ptr<SearchIndexService> search;
    std::unique_ptr<LibraryStorage> lib;

    void open()
    {
        db = std::make_unique<AppDb>(root);
        db->open();
        notes = std::make_unique<NotesRepo>(*db);
        folders = std::make_unique<FoldersRepo>(*db);
        tags = std::make_unique<TagsRepo>(*db);
        history = std::make_unique<HistoryService>(*db);
        search = std::make_unique<SearchIndexService>(*db);
        lib = std::make_unique<LibraryStorage>(*db, *notes, *folders, *tags, *history, *search);
    }
    void close()
    {
        lib.reset();
        search.reset();
        history.reset();
        tags.reset();
        folders.reset();
        notes.reset();
        db.reset();
    }
};

Fixture &library(int notes)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[notes];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->root = benchDir().path() + QStringLiteral("/lib%1/quillon_library").arg(notes);
        std::fprintf(stderr, "[bench] generating %d notes in %s\n", notes, qPrintable(slot->root));
        LibraryGenerator::generate(slot->root, {.notes = notes});
        slot->open();
    }
    return *slot;
}

void runShell(benchmark::State &state, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        state.SkipWithError(qPrintable(QStringLiteral("shell failed: ") + QString::fromUtf8(p.readAllStandardError())));
}

QString quoted(const QString &s) { return QLatin1Char('\'') + QString(s).replace('\'', "'\\''") + QLatin1Char('\''); }

void BM_RescanUnchanged(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    f.lib->rescan(); // settle: the generator's rows already match, this only warms caches
    for (auto _ : state)
        f.lib->rescan();
    state.counters["notes"] = double(state.range(0));
}

// The same walk without reading files: every visible *.md name.
void BM_FindWalk(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    const QString script = QStringLiteral("find %1 -name '.*' -prune -o -type f -iname '*.md' -print >/dev/null")
                               .arg(quoted(f.root));
    for (auto _ : state)
        runShell(state, script);
}

// A library whose database has never seen its files: every note is read and inserted.
void BM_RescanFromEmpty(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    f.close();
    const QString db = f.root + QStringLiteral("/quillon.db");
    const QString saved = f.root + QStringLiteral("/../saved.db");
    QFile::remove(saved);
    QFile::rename(db, saved);
    for (const char *side : {"-wal", "-shm"})
        QFile::remove(db + QLatin1String(side));
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *side : {"", "-wal", "-shm"})
            QFile::remove(db + QLatin1String(side));
        f.open();
        state.ResumeTiming();
        f.lib->rescan();
        state.PauseTiming();
        state.counters["rows"] = double(f.notes->listActive().size());
        f.close();
        state.ResumeTiming();
    }
    for (const char *side : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(side));
    QFile::rename(saved, db);
    f.open();
}

// The walk that reads every note, as the rescan from empty does.
void BM_FindCat(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    const QString script =
        QStringLiteral("find %1 -name '.*' -prune -o -type f -iname '*.md' -print0 | xargs -0 cat >/dev/null")
            .arg(quoted(f.root));
    for (auto _ : state)
        runShell(state, script);
}

// A library copied from another account: every stored path is rebased, every file checked.
void BM_RepairPathsCopied(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    Database &db = f.db->open();
    const QString root = f.root;
    const QString old = QStringLiteral("/Users/someone/Documents/quillon_library");
    for (auto _ : state) {
        state.PauseTiming();
        db.exec(QStringLiteral("UPDATE notes SET file_path = ? || substr(file_path, ?)"), old,
                int64_t(sqlLength(root) + 1));
        state.ResumeTiming();
        f.lib->repairPaths();
    }
    state.counters["rows"] = double(f.notes->listActive().size());
}

// Repair of a library that needs none: only the existence checks.
void BM_RepairPathsClean(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    for (auto _ : state)
        f.lib->repairPaths();
}

void BM_SaveBody10K(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    const QString base = LibraryGenerator::noteText(7, 1, 10 * 1024);
    Note note = f.lib->createNote(std::nullopt, base);
    int i = 0;
    for (auto _ : state) {
        // A changed line each time, so every save is a real edit with its history snapshot.
        const QString text = base + QStringLiteral("\n- [x] edit %1\n").arg(++i);
        note = f.lib->saveBody(note, text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * base.toUtf8().size());
}

void sizes(benchmark::internal::Benchmark *b) { b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_RescanUnchanged)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindWalk)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_RescanFromEmpty)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_FindCat)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_RepairPathsCopied)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_RepairPathsClean)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_SaveBody10K)->Apply(sizes)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
