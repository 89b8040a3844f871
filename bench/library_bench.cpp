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

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "data/library_services.h"
#include "data/library_worker.h"
#include "generator/library_generator.h"
#include "util/async_lock.h"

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
    std::unique_ptr<LibraryServices> services;
    // Parts of `services`, valid while it is.
    AppDb *db = nullptr;
    NotesRepo *notes = nullptr;
    FoldersRepo *folders = nullptr;
    TagsRepo *tags = nullptr;
    HistoryService *history = nullptr;
    SearchIndexService *search = nullptr;
    LibraryStorage *lib = nullptr;

    void open()
    {
        services = std::make_unique<LibraryServices>(root);
        db = &services->db;
        db->open();
        notes = &services->notes;
        folders = &services->folders;
        tags = &services->tags;
        history = &services->history;
        search = &services->search;
        lib = &services->storage;
    }
    void close()
    {
        lib = nullptr;
        search = nullptr;
        history = nullptr;
        tags = nullptr;
        folders = nullptr;
        notes = nullptr;
        db = nullptr;
        services.reset();
    }
};

Fixture &library(int notes)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[notes];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        // QUILLON_BENCH_LIBRARY_<notes> names an existing library of that size to use instead
        // of a generated one (writing 100k notes takes many minutes on a slow disk); the
        // benchmarks append lines to some of its notes.
        const QString given = qEnvironmentVariable(qPrintable(QStringLiteral("QUILLON_BENCH_LIBRARY_%1").arg(notes)));
        if (!given.isEmpty()) {
            slot->root = given;
        } else {
            slot->root = benchDir().path() + QStringLiteral("/lib%1/quillon_library").arg(notes);
            std::fprintf(stderr, "[bench] generating %d notes in %s\n", notes, qPrintable(slot->root));
            LibraryGenerator::generate(slot->root, {.notes = notes});
        }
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

// The generator writes rows but no fingerprints, so the first rescan reads every file once;
// files written within the last 2 s are read once more by the next one (their time cannot
// yet be trusted). After that a rescan reads nothing.
void settle(Fixture &f)
{
    f.lib->rescan();
    QThread::msleep(2100);
    f.lib->rescan();
}

void BM_RescanUnchanged(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    settle(f);
    for (auto _ : state)
        f.lib->rescan();
    state.counters["notes"] = double(state.range(0));
}

// The command-line companion's unchanged rescan, process start and database open included.
void BM_CtlRescanUnchanged(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    settle(f);
    const QString script = QStringLiteral("%1 --library %2 rescan >/dev/null")
                               .arg(quoted(QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl")),
                                    quoted(f.root));
    for (auto _ : state)
        runShell(state, script);
}

// 1 % of the notes edited by another editor since the last rescan.
void BM_RescanOnePercentEdited(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    settle(f);
    const auto live = f.notes->listActive();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (size_t i = size_t(round); i < live.size(); i += 100) {
            QFile file(live[i].filePath);
            if (file.open(QIODevice::Append))
                file.write(QByteArray("\nedited elsewhere ") + QByteArray::number(round) + '\n');
        }
        state.ResumeTiming();
        const RescanReport r = f.lib->rescan();
        state.counters["updated"] = double(r.notesUpdated);
    }
}

// find(1) listing the files changed since a reference file, on a tree where 1 % changed.
void BM_FindNewer(benchmark::State &state)
{
    Fixture &f = library(int(state.range(0)));
    const QString ref = f.root + QStringLiteral("/../newer-ref");
    QFile(ref).open(QIODevice::WriteOnly);
    const auto live = f.notes->listActive();
    for (size_t i = 50; i < live.size(); i += 100) {
        QFile file(live[i].filePath);
        if (file.open(QIODevice::Append))
            file.write("\nedited for find\n");
    }
    const QString script =
        QStringLiteral("find %1 -name '.*' -prune -o -type f -iname '*.md' -newer %2 -print >/dev/null")
            .arg(quoted(f.root), quoted(ref));
    for (auto _ : state)
        runShell(state, script);
    f.lib->rescan();
}

// The longest pause of the event loop (a 16 ms heartbeat) while the launch's library work
// runs: trash expiry, path repair and rescan under the sync lock, then the search index's
// reconciliation. A freshly generated library is a first launch: every file is read and
// every note indexed. mode 0: on the library worker; mode 1: on the event loop itself.
void BM_LaunchLibraryStall(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool inline_ = state.range(1) == 1;
    // QUILLON_BENCH_LAUNCH_LIBRARY names an existing library of that size to launch on
    // instead (writing 100k notes takes many minutes on a slow disk).
    const QString given = qEnvironmentVariable("QUILLON_BENCH_LAUNCH_LIBRARY");
    const QString root = !given.isEmpty()
                             ? given
                             : benchDir().path() + QStringLiteral("/launch%1-%2/quillon_library").arg(count).arg(inline_);
    if (given.isEmpty())
        LibraryGenerator::generate(root, {.notes = count});
    for (auto _ : state) {
        QElapsedTimer sinceBeat;
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(16);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceBeat.restart());
        });
        sinceBeat.start();
        heartbeat.start();
        QElapsedTimer wall;
        wall.start();
        if (inline_) {
            Fixture f;
            f.root = root;
            f.open();
            // Nothing else runs on the loop meanwhile: the whole work is one stall.
            f.lib->cleanupExpiredTrash();
            f.lib->repairPaths();
            f.lib->rescan();
            f.search->reconcile(*f.notes, [&](const Note &n) { return f.lib->readBody(n); });
            longest = std::max(longest, wall.elapsed());
        } else {
            LibraryWorker worker(root);
            AsyncLock lock;
            auto launch = [&]() -> QCoro::Task<void> {
                auto expiry = worker.run([](LibraryServices &s) { return s.storage.cleanupExpiredTrash(); });
                co_await std::move(expiry);
                auto repair = [&]() -> QCoro::Task<RescanReport> {
                    auto job = worker.run([](LibraryServices &s) {
                        s.storage.repairPaths();
                        return s.storage.rescan();
                    });
                    co_return co_await std::move(job);
                };
                auto repairing = lock.synchronized(repair);
                co_await std::move(repairing);
                auto reconcile = worker.run([](LibraryServices &s) {
                    return s.search.reconcile(s.notes, [&s](const Note &n) { return s.storage.readBody(n); });
                });
                co_await std::move(reconcile);
            };
            QCoro::waitFor(launch());
        }
        state.counters["wall_ms"] = double(wall.elapsed());
        state.counters["longest_stall_ms"] = double(longest);
    }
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
BENCHMARK(BM_CtlRescanUnchanged)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindWalk)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_RescanOnePercentEdited)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FindNewer)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_LaunchLibraryStall)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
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
