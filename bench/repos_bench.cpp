// Repository queries on a library of 100k note rows (no files: these queries never touch
// the disk). Prints timings and the query plans; asserts nothing.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "data/folders_repo.h"
#include "data/notes_repo.h"
#include "data/tags_repo.h"

using namespace quillon;

namespace {

constexpr int kNotes = 100000;
constexpr int kFolders = 136;

// Members are built in declaration order, so dir must come before db, whose path it supplies, and
// db before the three repositories that take it; reordering these fields would hand AppDb an
// unmade directory.
struct Library {
    QTemporaryDir dir;
    AppDb db{dir.path()};
    NotesRepo notes{db};
    FoldersRepo folders{db};
    TagsRepo tags{db};
    QStringList noteIds;
    QStringList folderIds;

    // All rows go in under one transaction and one commit, then ANALYZE gathers statistics so the
    // printed plans and timings reflect the planner's choices on real row counts.
    Library()
    {
        Database &c = db.open();
        std::mt19937 rng(42);
        Transaction tx(c);
        for (int f = 0; f < kFolders; ++f) {
            const QString id = newId();
            folders.upsert(Folder{id, std::nullopt, QStringLiteral("f%1").arg(f), QStringLiteral("f%1").arg(f), 1, 1});
            folderIds << id;
        }
        Statement tagLink(c, QStringLiteral("INSERT OR IGNORE INTO note_tags (note_id, tag_id) VALUES (?, ?)"));
        QStringList tagIds;
        for (int t = 0; t < 50; ++t) {
            const QString id = newId();
            c.exec(QStringLiteral("INSERT INTO tags (id, name) VALUES (?, ?)"), id, QStringLiteral("tag%1").arg(t));
            tagIds << id;
        }
        for (int i = 0; i < kNotes; ++i) {
            Note n;
            n.id = newId();
            // Nonzero in about nine draws of ten, so roughly 10% of notes keep no folder.
            if (rng() % 10)
                n.folderId = folderIds[int(rng() % kFolders)];
            // Every 997th index gets the rare word: i = 0, 997, …, 99700, which is 101 titles for
            // the "quokka" search to find.
            n.title = QStringLiteral("Note %1 about %2").arg(i).arg(i % 997 == 0 ? "quokkalantern" : "things");
            n.firstLine = QStringLiteral("First line of note %1 with some words").arg(i);
            n.filePath = QStringLiteral("/lib/f/%1.md").arg(n.id);
            n.createdAt = n.updatedAt = n.openedAt = 1700000000000LL + int64_t(rng() % 100000000);
            // Every 50th note is trashed, 2,000 in all; the three rare-word notes at 0, 49850 and
            // 99700 are among them.
            if (i % 50 == 0)
                n.deletedAt = n.openedAt;
            notes.upsert(n);
            noteIds << n.id;
            // Two random tags per note; when both draws match, INSERT OR IGNORE leaves a single
            // link. The statement is reset before each rebind so it can run again.
            for (int k = 0; k < 2; ++k) {
                tagLink.reset();
                tagLink.bindAll(n.id, tagIds[int(rng() % 50)]).exec();
            }
            // Every tenth note gets one attachment row, 10,000 in all.
            if (i % 10 == 0)
                c.exec(QStringLiteral("INSERT INTO attachments (id, note_id, file_name, last_accessed_at) "
                                      "VALUES (?, ?, ?, ?)"),
                       newId(), n.id, QStringLiteral("a%1.png").arg(i), int64_t(1));
        }
        tx.commit();
        c.exec(QStringLiteral("ANALYZE"));
    }

    // Prefixes the query with EXPLAIN QUERY PLAN, binds args to positions 1, 2, … in order, and
    // prints column 3 (the plan detail) of each returned row on one line.
    void printPlan(const char *label, const QString &sql, const QStringList &args = {})
    {
        Statement st(db.open(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        for (int i = 0; i < args.size(); ++i)
            st.bind(i + 1, args[i]);
        std::printf("plan %-22s", label);
        while (st.step())
            std::printf(" | %s", st.text(3).toUtf8().constData());
        std::printf("\n");
    }
};

Library &lib()
{
    // Built once on first use and never freed, so the plans print a single time before any
    // benchmark body runs. The flush pushes them out ahead of the benchmark report.
    static Library *l = [] {
        auto *x = new Library();
        x->printPlan("listActive", QStringLiteral("SELECT * FROM notes WHERE deleted_at IS NULL ORDER BY opened_at DESC"));
        // The unary plus on deleted_at keeps SQLite from using an index on that column, so the
        // plan shows which index the folder or id condition gets.
        x->printPlan("listInFolder",
                     QStringLiteral("SELECT * FROM notes WHERE +deleted_at IS NULL AND folder_id = ? ORDER BY opened_at DESC"),
                     {x->folderIds[3]});
        x->printPlan("listByIds", QStringLiteral("SELECT * FROM notes WHERE +deleted_at IS NULL AND id IN (?,?,?)"),
                     {x->noteIds[1], x->noteIds[2], x->noteIds[3]});
        x->printPlan("listTrashed", QStringLiteral("SELECT * FROM notes WHERE deleted_at IS NOT NULL ORDER BY deleted_at DESC"));
        std::fflush(stdout);
        return x;
    }();
    return *l;
}

void BM_ListActive(benchmark::State &state)
{
    Library &l = lib();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.notes.listActive());
}

void BM_ListActiveQuery(benchmark::State &state)
{
    Library &l = lib();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.notes.listActive(QStringLiteral("quokka")));
}

void BM_ListActiveTagQuery(benchmark::State &state)
{
    Library &l = lib();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.notes.listActive(QStringLiteral("#tag7")));
}

void BM_ListInFolder(benchmark::State &state)
{
    Library &l = lib();
    // Walks the folders in turn, so successive iterations query different folders rather than one
    // cached result.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.notes.listInFolder(l.folderIds[i++ % kFolders]));
}

void BM_ListByIds200(benchmark::State &state)
{
    Library &l = lib();
    // A fixed batch of 200 consecutive ids, starting at index 5000.
    const QStringList ids = l.noteIds.mid(5000, 200);
    for (auto _ : state)
        benchmark::DoNotOptimize(l.notes.listByIds(ids));
}

void BM_ReplaceForNote(benchmark::State &state)
{
    Library &l = lib();
    int i = 0;
    // The same three tags, one with a non-ASCII name, are written to a different note each
    // iteration, cycling through all 100,000.
    const QSet<QString> tags{QStringLiteral("work"), QStringLiteral("home"), QStringLiteral("проект")};
    for (auto _ : state)
        l.tags.replaceForNote(l.noteIds[i++ % kNotes], tags);
}

} // namespace

BENCHMARK(BM_ListActive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListActiveQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListActiveTagQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListInFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByIds200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceForNote)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
