// Search index and history log: search for a rare word on generated libraries of 10k and
// 100k notes beside `rg -l -i` over the same files, the first reconcile of those libraries,
// and history paging, logging and the day list on a log of 1M events. Figures only.
// Whole-process searches (`quillonctl search` for a rare, a common, a Cyrillic and a
// two-letter query, each beside `rg -l -i` for the same word), the build of the derived
// trigram index with its size beside search.db's.
//
// Run: build/bin/search_history_bench [--benchmark_filter=...]. Libraries are generated once
// per run in a temporary directory (QUILLON_BENCH_DIR overrides its parent).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <map>
#include <sys/resource.h>
#include <memory>

#include "data/app_db.h"
#include "data/history_service.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/trigram_index.h"
#include "generator/library_generator.h"
#include "util/files.h"

using namespace quillon;
using quillon::bench::LibraryGenerator;

namespace {

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir(qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::tempPath()) +
                             QStringLiteral("/quillon-search-bench-XXXXXX"));
    return dir;
}

QString readText(const Note &note)
{
    try {
        return QString::fromUtf8(files::readAll(note.filePath));
    } catch (const Error &) {
        return {};
    }
}

struct Library {
    QString root;
    std::unique_ptr<AppDb> db;
    std::unique_ptr<NotesRepo> notes;
    std::unique_ptr<SearchIndexService> search;

    void open()
    {
        db = std::make_unique<AppDb>(root);
        db->open();
        notes = std::make_unique<NotesRepo>(*db);
        search = std::make_unique<SearchIndexService>(*db);
    }
    void close()
    {
        search.reset();
        notes.reset();
        db.reset();
    }
};

// A generated library with its rows and a full search index, one per size.
Library &library(int notes)
{
    static std::map<int, std::unique_ptr<Library>> cache;
    auto &slot = cache[notes];
    if (!slot) {
        slot = std::make_unique<Library>();
        slot->root = benchDir().path() + QStringLiteral("/lib%1/quillon_library").arg(notes);
        std::fprintf(stderr, "[bench] generating %d notes in %s\n", notes, qPrintable(slot->root));
        LibraryGenerator::generate(slot->root, {.notes = notes});
        slot->open();
        slot->search->reconcile(*slot->notes, readText);
        QElapsedTimer t;
        t.start();
        slot->search->rebuildTrigramIndex();
        std::fprintf(stderr, "[bench] trigram index of %d notes built in %lld ms\n", notes, t.elapsed());
    }
    return *slot;
}

qint64 fileBytes(const QString &path)
{
    qint64 n = 0;
    for (const char *side : {"", "-wal"})
        n += QFileInfo(path + QLatin1String(side)).size();
    return n;
}

// CPU time (user + system, ms) of the children reaped so far.
double childCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs the process to its end. Besides the wall time the benchmark measures, "cpu_ms" is the
// process's own CPU time per run: on a shared, loaded machine the wall time also counts the
// time it waited for a core.
void runShell(benchmark::State &state, const QString &program, const QStringList &args)
{
    QProcess p;
    const double before = childCpuMs();
    p.start(program, args);
    p.waitForFinished(-1);
    const double cpu = childCpuMs() - before;
    if (state.counters.find("cpu_ms") == state.counters.end())
        state.counters["cpu_ms"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"].value += cpu;
    // rg exits 1 when nothing matched; only 2 is an error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
        state.SkipWithError(qPrintable(program + QStringLiteral(" failed: ") +
                                       QString::fromUtf8(p.readAllStandardError())));
    state.counters["hits"] = double(p.readAllStandardOutput().count('\n'));
}

void BM_SearchRareWord(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    const QString word = LibraryGenerator::rareWord().toUpper();
    qsizetype hits = 0;
    for (auto _ : state)
        hits = lib.search->search(word).size();
    state.counters["hits"] = double(hits);
}

// ripgrep over the same note files, listing the matching files, ignoring case.
void BM_RipgrepRareWord(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    const QStringList args = {QStringLiteral("-l"), QStringLiteral("-i"), LibraryGenerator::rareWord(), lib.root};
    for (auto _ : state)
        runShell(state, QStringLiteral("rg"), args);
}

// The four queries of the whole-process comparison.
QString queryFor(int which)
{
    switch (which) {
    case 0:
        return LibraryGenerator::rareWord();
    case 1:
        return QStringLiteral("meeting");
    case 2:
        return QStringLiteral("встреча");
    default:
        return QStringLiteral("mo");
    }
}
const char *const kQueryNames[] = {"rare", "common", "cyrillic", "two-letter"};

// The whole command-line process: start, open the databases, search, print the notes.
void BM_CtlSearch(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    const QString word = queryFor(int(state.range(1)));
    state.SetLabel(kQueryNames[state.range(1)]);
    const QString ctl = QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl");
    for (auto _ : state)
        runShell(state, ctl, {QStringLiteral("--library"), lib.root, QStringLiteral("search"), word});
}

void BM_RipgrepWord(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    state.SetLabel(kQueryNames[state.range(1)]);
    const QStringList args = {QStringLiteral("-l"), QStringLiteral("-i"), queryFor(int(state.range(1))), lib.root};
    for (auto _ : state)
        runShell(state, QStringLiteral("rg"), args);
}

// The derived index from scratch, as a launch that finds it missing builds it in the
// background; its size beside search.db's.
void BM_TrigramIndexBuild(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    for (auto _ : state)
        lib.search->rebuildTrigramIndex();
    const QString search = lib.search->dbPath();
    {
        Database c(search);
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    {
        Database c(TrigramIndex::pathFor(search));
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    state.counters["index_MB"] = double(fileBytes(TrigramIndex::pathFor(search))) / 1e6;
    state.counters["search_db_MB"] = double(fileBytes(search)) / 1e6;
}

// A word in many notes: every text is still scanned, then the newest 200 are kept.
void BM_SearchCommonWord(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    qsizetype hits = 0;
    for (auto _ : state)
        hits = lib.search->search(QStringLiteral("Meeting")).size();
    state.counters["hits"] = double(hits);
}

// A query with a wildcard cannot use the plain substring path.
void BM_SearchWildcard(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    qsizetype hits = 0;
    for (auto _ : state)
        hits = lib.search->search(QStringLiteral("quokka%lantern")).size();
    state.counters["hits"] = double(hits);
}

// The first launch on a library with no search.db: every note read and indexed.
void BM_ReconcileFromEmpty(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    const QString path = lib.search->dbPath();
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lib.search.reset();
        for (const char *side : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(side));
        lib.search = std::make_unique<SearchIndexService>(*lib.db);
        state.ResumeTiming();
        written = lib.search->reconcile(*lib.notes, readText);
    }
    state.counters["written"] = written;
}

// Every later launch: the index already matches.
void BM_ReconcileUnchanged(benchmark::State &state)
{
    Library &lib = library(int(state.range(0)));
    int written = 0;
    for (auto _ : state)
        written = lib.search->reconcile(*lib.notes, readText);
    state.counters["written"] = written;
}

// A history log of 1M events over about three years, made directly in SQL. Every "edit"
// stores a short text; one note, the versioned one, has 5,000 edits with 2 KB texts spread
// over the whole log.
struct History {
    std::unique_ptr<AppDb> db;
    std::unique_ptr<HistoryService> history;
    int64_t newest = 0;
    int64_t versionedMiddle = 0; // the ts of the versioned note's 2,500th edit
};

const QString kVersionedNote = QStringLiteral("00000000-0000-4000-8000-999999999999");

History &history()
{
    static std::unique_ptr<History> h;
    if (!h) {
        h = std::make_unique<History>();
        const QString root = benchDir().path() + QStringLiteral("/history/quillon_library");
        h->db = std::make_unique<AppDb>(root);
        h->db->open();
        h->history = std::make_unique<HistoryService>(*h->db);
        h->history->page(); // creates the file
        std::fprintf(stderr, "[bench] writing 1M history events\n");
        Database c(h->history->dbPath());
        // Large transactions in WAL mode spill pages into the log over and over with a small
        // cache: commit in batches and give the writer room.
        c.exec(QStringLiteral("PRAGMA cache_size = -262144"));
        Statement ins(c, QStringLiteral("INSERT INTO events (ts, action, note_id, title, folder_path, snippet) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"));
        Statement snap(c, QStringLiteral("INSERT INTO snapshots (note_id, ts, body) VALUES (?, ?, ?)"));
        const char *actions[] = {"open", "edit", "check", "create", "move", "trash"};
        const QString shortText = LibraryGenerator::noteText(7, 1, 200);
        const QString longText = LibraryGenerator::noteText(7, 2, 2048);
        int versioned = 0;
        int64_t ts = 1'600'000'000'000;
        for (int64_t i = 0; i < 1'000'000; ++i) {
            if (i % 50'000 == 0)
                c.exec(QStringLiteral("BEGIN"));
            // 0 to 3 minutes apart; every 6th event shares the ms of the one before.
            if (i % 6 != 2)
                ts += 1 + (i * 7919) % 180'000;
            const bool versionedEdit = i % 200 == 199;
            const QString note = versionedEdit
                                     ? kVersionedNote
                                     : QStringLiteral("00000000-0000-4000-8000-%1").arg(i % 5000, 12, 10, QLatin1Char('0'));
            const QString action = versionedEdit ? QStringLiteral("edit") : QString::fromLatin1(actions[i % 6]);
            ins.reset();
            ins.bindAll(ts, action, note, QStringLiteral("Note title %1").arg(i % 5000), QStringLiteral("Work/Plans"),
                        action == QStringLiteral("edit") ? QStringLiteral("changed line of text") : QStringLiteral(""));
            ins.exec();
            if (action == QStringLiteral("edit")) {
                snap.reset();
                snap.bindAll(note, ts, versionedEdit ? longText : shortText);
                snap.exec();
            }
            if (versionedEdit && ++versioned == 2500)
                h->versionedMiddle = ts;
            if (i % 50'000 == 49'999)
                c.exec(QStringLiteral("COMMIT"));
        }
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        h->newest = ts;
    }
    return *h;
}

// The versions screen's first page of a note with 5,000 stored texts among 1M events.
void BM_VersionsFirstPage(benchmark::State &state)
{
    History &h = history();
    size_t n = 0;
    for (auto _ : state)
        n = h.history->versions(kVersionedNote).size();
    state.counters["versions"] = double(n);
}

// A page from the middle, as after scrolling.
void BM_VersionsDeepPage(benchmark::State &state)
{
    History &h = history();
    size_t n = 0;
    for (auto _ : state)
        n = h.history->versions(kVersionedNote, h.versionedMiddle).size();
    state.counters["versions"] = double(n);
}

// All 5,000 at once, as `quillonctl versions` lists them.
void BM_VersionsAll(benchmark::State &state)
{
    History &h = history();
    size_t n = 0;
    for (auto _ : state)
        n = h.history->versions(kVersionedNote, std::nullopt, 0).size();
    state.counters["versions"] = double(n);
}

void BM_VersionText(benchmark::State &state)
{
    History &h = history();
    qsizetype n = 0;
    for (auto _ : state)
        n = h.history->snapshot(kVersionedNote, h.versionedMiddle).value_or(QString()).size();
    state.counters["chars"] = double(n);
}

void BM_HistoryPageNewest(benchmark::State &state)
{
    History &h = history();
    size_t n = 0;
    for (auto _ : state)
        n = h.history->page().size();
    state.counters["events"] = double(n);
}

// Deep in the log, as after scrolling or jumping to an old day.
void BM_HistoryPageDeep(benchmark::State &state)
{
    History &h = history();
    const int64_t before = h.newest - (h.newest - 1'600'000'000'000) / 2;
    size_t n = 0;
    for (auto _ : state)
        n = h.history->page(before).size();
    state.counters["events"] = double(n);
}

void BM_HistoryScrollTwentyPages(benchmark::State &state)
{
    History &h = history();
    for (auto _ : state) {
        std::optional<int64_t> before;
        for (int i = 0; i < 20; ++i)
            before = h.history->page(before).back().ts;
    }
}

void BM_HistoryDaysWithEvents(benchmark::State &state)
{
    History &h = history();
    size_t days = 0;
    for (auto _ : state)
        days = h.history->daysWithEvents().size();
    state.counters["days"] = double(days);
}

// One "edit" with a 10 KB snapshot into the 1M-event log.
void BM_HistoryLogEdit(benchmark::State &state)
{
    History &h = history();
    const QString body = LibraryGenerator::noteText(3, 1, 10 * 1024);
    for (auto _ : state)
        h.history->log(QStringLiteral("edit"), QStringLiteral("Bench"), QStringLiteral("bench-note"),
                       QStringLiteral("Work"), QStringLiteral("line"), body);
}

void sizes(benchmark::internal::Benchmark *b) { b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

void ctlQueries(benchmark::internal::Benchmark *b)
{
    for (int notes : {10000, 100000})
        for (int q = 0; q < 4; ++q)
            b->Args({notes, q});
    // The process's work is in the child: timed by the wall clock, not this process's CPU
    // time (which stays near zero and would run every case to the iteration cap).
    b->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
}

BENCHMARK(BM_CtlSearch)->Apply(ctlQueries);
BENCHMARK(BM_RipgrepWord)->Apply(ctlQueries);
BENCHMARK(BM_TrigramIndexBuild)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_SearchRareWord)->Apply(sizes)->MinTime(1.0);
BENCHMARK(BM_RipgrepRareWord)->Apply(sizes)->MinTime(1.0);
BENCHMARK(BM_SearchCommonWord)->Apply(sizes);
BENCHMARK(BM_SearchWildcard)->Apply(sizes);
BENCHMARK(BM_ReconcileUnchanged)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_ReconcileFromEmpty)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_HistoryPageNewest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VersionsFirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VersionsDeepPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VersionsAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersionText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryPageDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryScrollTwentyPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryDaysWithEvents)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryLogEdit)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
