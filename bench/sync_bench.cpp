// The sync engine against a folder storage on a generated 10k-note library: the first pass
// that uploads everything, and a pass over a library already in agreement with its mirror;
// each beside rclone bisync on the same two directories. Figures only; nothing is asserted.
// Counters: storage calls per pass ("lists" are listings, "fileCalls" every other call), and
// for the first pass the longest gap between ticks of a 16 ms heartbeat timer on the event
// loop ("maxStallMs"): how long the window would stop answering.
//
// Run: build/bin/sync_bench. QUILLON_BENCH_DIR overrides the parent of the temporary files.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

#include "data/library_services.h"
#include "generator/library_generator.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"

using namespace quillon;

namespace {

// Counts the engine's calls into the storage.
class CountingStorage : public LocalFolderStorage {
public:
    using LocalFolderStorage::LocalFolderStorage;
    int lists = 0;
    int fileCalls = 0;
    QCoro::Task<void> ensureDir(QString p) override { ++fileCalls; return LocalFolderStorage::ensureDir(p); }
    QCoro::Task<std::vector<RemoteEntry>> list(QString p) override { ++lists; return LocalFolderStorage::list(p); }
    QCoro::Task<QByteArray> readFile(QString p) override { ++fileCalls; return LocalFolderStorage::readFile(p); }
    QCoro::Task<void> writeFile(QString p, QByteArray b) override
    {
        ++fileCalls;
        return LocalFolderStorage::writeFile(p, b);
    }
    QCoro::Task<std::optional<int64_t>> writeFileAt(QString p, QByteArray b, std::optional<int64_t> ms) override
    {
        ++fileCalls;
        return LocalFolderStorage::writeFileAt(p, b, ms);
    }
    QCoro::Task<std::optional<int64_t>> writeFileIf(QString p, QByteArray b, std::optional<int64_t> ms,
                                                    WriteCondition expected) override
    {
        ++fileCalls;
        return LocalFolderStorage::writeFileIf(p, b, ms, expected);
    }
    QCoro::Task<std::vector<FileWriteResult>> writeFilesIf(std::vector<FileWrite> writes) override
    {
        fileCalls += int(writes.size());
        return LocalFolderStorage::writeFilesIf(std::move(writes));
    }
    QCoro::Task<void> deleteFile(QString p) override { ++fileCalls; return LocalFolderStorage::deleteFile(p); }
    QCoro::Task<std::optional<int64_t>> lastModified(QString p) override
    {
        ++fileCalls;
        return LocalFolderStorage::lastModified(p);
    }
};

struct Fixture {
    QTemporaryDir dir{qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::tempPath()) +
                      QStringLiteral("/quillon-sync-bench-XXXXXX")};
    QString root = dir.path() + QStringLiteral("/library");
    QString mirror = dir.path() + QStringLiteral("/mirror");
    std::unique_ptr<LibraryServices> services;
    // Parts of `services`, valid while it is.
    AppDb *db = nullptr;
    NotesRepo *notes = nullptr;
    FoldersRepo *folders = nullptr;
    TagsRepo *tags = nullptr;
    HistoryService *history = nullptr;
    SearchIndexService *search = nullptr;
    LibraryStorage *lib = nullptr;
    std::unique_ptr<CountingStorage> storage;
    std::unique_ptr<SyncManager> sync;
    int notesGenerated = 0;

    Fixture()
    {
        notesGenerated = bench::LibraryGenerator::generate(root, {.notes = 10000}).notes;
        services = std::make_unique<LibraryServices>(root);
        db = &services->db;
        db->open();
        notes = &services->notes;
        folders = &services->folders;
        tags = &services->tags;
        history = &services->history;
        search = &services->search;
        lib = &services->storage;
        QDir().mkpath(mirror);
        storage = std::make_unique<CountingStorage>(mirror);
        sync = std::make_unique<SyncManager>(
            *db, *lib,
            [](QString, int64_t l, int64_t r, std::optional<QString>, std::optional<QString>)
                -> QCoro::Task<ConflictDecision> {
                co_return ConflictDecision{l < r ? ConflictChoice::useRemote : ConflictChoice::useLocal, false};
            },
            std::vector<CloudStorage *>{storage.get()});
    }

    // Back to a library that has never been synchronised and an empty mirror.
    void reset()
    {
        QDir(mirror).removeRecursively();
        QDir().mkpath(mirror);
        db->open().exec(QStringLiteral("DELETE FROM sync_state"));
    }

    void pass()
    {
        storage->lists = storage->fileCalls = 0;
        QCoro::waitFor(sync->syncNow());
    }

    // A pass with a 16 ms heartbeat on the event loop; answers the longest gap between beats.
    double passMeasuringStall()
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        heartbeat.start(16);
        last = clock.nsecsElapsed();
        pass();
        heartbeat.stop();
        worst = std::max(worst, clock.nsecsElapsed() - last);
        return double(worst) / 1e6;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

bool haveRclone() { return !QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty(); }

// rclone bisync between the library's note files and the mirror, with its state kept in the
// bench directory. Only *.md files outside .trash and .history take part, as in the engine.
int rcloneBisync(bool resync)
{
    Fixture &f = fixture();
    QStringList args{QStringLiteral("bisync"), f.root, f.mirror, QStringLiteral("--workdir"),
                     f.dir.path() + QStringLiteral("/rclone-state"), QStringLiteral("--filter"),
                     QStringLiteral("- .trash/**"), QStringLiteral("--filter"), QStringLiteral("- .history/**"),
                     QStringLiteral("--filter"), QStringLiteral("+ *.md"), QStringLiteral("--filter"),
                     QStringLiteral("- *"), QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("-q")};
    if (resync)
        args << QStringLiteral("--resync");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("rclone"), args);
    p.waitForFinished(-1);
    return p.exitCode();
}

void BM_FirstPassUploadsAll(benchmark::State &state)
{
    Fixture &f = fixture();
    int lists = 0, fileCalls = 0;
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        stall = f.passMeasuringStall();
        lists = f.storage->lists;
        fileCalls = f.storage->fileCalls;
    }
    state.counters["maxStallMs"] = stall;
    state.counters["notes"] = f.notesGenerated;
    state.counters["lists"] = lists;
    state.counters["fileCalls"] = fileCalls;
}

void BM_UnchangedPass(benchmark::State &state)
{
    Fixture &f = fixture();
    f.pass(); // into agreement (a no-op after the first-pass benchmark)
    int lists = 0, fileCalls = 0;
    for (auto _ : state) {
        f.pass();
        lists = f.storage->lists;
        fileCalls = f.storage->fileCalls;
    }
    state.counters["notes"] = f.notesGenerated;
    state.counters["lists"] = lists;
    state.counters["fileCalls"] = fileCalls;
}

void BM_RcloneBisyncFirstRun(benchmark::State &state)
{
    if (!haveRclone()) {
        state.SkipWithError("rclone is not installed");
        return;
    }
    for (auto _ : state) {
        if (rcloneBisync(true) != 0)
            state.SkipWithError("rclone bisync --resync failed");
    }
}

void BM_RcloneBisyncUnchanged(benchmark::State &state)
{
    if (!haveRclone()) {
        state.SkipWithError("rclone is not installed");
        return;
    }
    for (auto _ : state) {
        if (rcloneBisync(false) != 0)
            state.SkipWithError("rclone bisync failed");
    }
}

BENCHMARK(BM_FirstPassUploadsAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnchangedPass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RcloneBisyncFirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RcloneBisyncUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
