// Soak: four libraries sync through one folder at random moments while random edits, new
// notes, deletions and folder moves land in them, passes of different libraries overlapping
// on one event loop. Conflicts are decided without anyone asked (as quillonctl and a timer
// pass with no picker do). At the end every library syncs until nothing moves, and every text
// that was ever saved and not replaced by an edit of that text must be found live, in a trash
// (a library's or the folder's) or in a conflict copy. Prints the counts; asserts nothing.
//
// Run: build/bin/sync_soak_bench [seconds] (default 120; QUILLON_SOAK_SECONDS also works).
// QUILLON_BENCH_DIR overrides the parent of the temporary files.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"
#include "util/files.h"

using namespace quillon;

namespace {

// One library under test: its own directory and database, the repositories and services built on
// that database, and a sync manager that reaches the shared folder through its own
// LocalFolderStorage. The members are destroyed in reverse order of declaration, so sync goes
// first and db goes last.
struct Replica {
    QString root;
    std::unique_ptr<AppDb> db;
    std::unique_ptr<NotesRepo> notes;
    std::unique_ptr<FoldersRepo> folders;
    std::unique_ptr<TagsRepo> tags;
    std::unique_ptr<HistoryService> history;
    std::unique_ptr<SearchIndexService> search;
    std::unique_ptr<LibraryStorage> lib;
    std::unique_ptr<LocalFolderStorage> storage;
    std::unique_ptr<SyncManager> sync;
    // Per-library tallies: passes that finished, passes that threw, and conflicts the resolver
    // decided.
    int passes = 0, failedPasses = 0, conflicts = 0;
};

struct Soak {
    // The temporary tree lives under QUILLON_BENCH_DIR if it is set, else under the system temp
    // directory, and it is deleted together with the Soak object.
    QTemporaryDir dir{qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::tempPath()) +
                      QStringLiteral("/quillon-soak-XXXXXX")};
    QString shared = dir.path() + QStringLiteral("/shared");
    std::vector<std::unique_ptr<Replica>> replicas;
    // Fixed seed: the stream of random picks is the same in every run, though which draw lands
    // while a pass is running still depends on timing.
    QRandomGenerator rng{20261215};
    // Every text ever written by the "users", and the ones a user replaced by editing them.
    QSet<QString> written;
    // Bodies that existed just before an edit overwrote them; the final check skips each of these
    // even though it is also in written.
    QSet<QString> replaced;
    // Note texts and folder names share this counter, so each newText is distinct (for example
    // "soak text #7") and written never holds duplicates.
    int counter = 0;
    int creates = 0, edits = 0, deletes = 0, folderMoves = 0, folderCreates = 0, actionErrors = 0;

    // Builds four libraries, lib0 to lib3, each with its own database, all pointed at the same
    // shared folder, so a pass of any one of them exchanges with what the others pushed.
    Soak()
    {
        QDir().mkpath(shared);
        for (int i = 0; i < 4; ++i) {
            auto r = std::make_unique<Replica>();
            r->root = dir.path() + QStringLiteral("/lib%1").arg(i);
            QDir().mkpath(r->root);
            r->db = std::make_unique<AppDb>(r->root);
            r->db->open();
            r->notes = std::make_unique<NotesRepo>(*r->db);
            r->folders = std::make_unique<FoldersRepo>(*r->db);
            r->tags = std::make_unique<TagsRepo>(*r->db);
            r->history = std::make_unique<HistoryService>(*r->db);
            r->search = std::make_unique<SearchIndexService>(*r->db);
            r->lib = std::make_unique<LibraryStorage>(*r->db, *r->notes, *r->folders, *r->tags, *r->history, *r->search);
            r->storage = std::make_unique<LocalFolderStorage>(shared);
            // The resolver captures the raw Replica pointer, which keeps its address after the
            // unique_ptr moves into the vector, so each conflict is counted on the right library.
            Replica *self = r.get();
            r->sync = std::make_unique<SyncManager>(
                *r->db, *r->lib,
                [self](QString, int64_t l, int64_t rm, std::optional<QString>,
                       std::optional<QString>) -> QCoro::Task<ConflictDecision> {
                    ++self->conflicts;
                    // Picks remote when the first number is smaller than the second and local
                    // otherwise, ties included; no one is asked.
                    co_return ConflictDecision{l < rm ? ConflictChoice::useRemote : ConflictChoice::useLocal, false};
                },
                std::vector<CloudStorage *>{r->storage.get()});
            // The user confirms a large deletion they made themselves.
            r->sync->setDeletionConfirmer([](DeletionPlan) -> QCoro::Task<bool> { co_return true; });
            // Gives each pass a 30 s lock wait, since passes of different libraries overlap on the
            // one shared folder.
            r->sync->setLockWait(std::chrono::milliseconds(30000));
            replicas.push_back(std::move(r));
        }
    }

    QString newText() { return QStringLiteral("soak text #%1\nline %2").arg(++counter).arg(rng.bounded(1000)); }

    // One random user action on library r, chosen by a draw from 0 to 99: below 35, or when there
    // is no live note, a new note; 35 to 74 an edit; 75 to 84 a move to trash; 85 to 92, or when
    // there is no folder, a new folder; 93 to 99 a folder rename. A draw of 95 with no folders
    // therefore creates a folder. An exception counts only as an action error, and the sets are
    // updated only after every library call in the branch has succeeded.
    void act(Replica &r)
    {
        try {
            const auto live = r.notes->listActive(QString());
            const auto folders = r.folders->listAll();
            const int pick = int(rng.bounded(100));
            if (pick < 35 || live.empty()) {
                std::optional<QString> folder;
                // Half the new notes go into a random existing folder; the rest get no folder.
                if (!folders.empty() && rng.bounded(2) == 0)
                    folder = folders[rng.bounded(int(folders.size()))].id;
                const QString text = newText();
                r.lib->createNote(folder, text);
                written.insert(text);
                ++creates;
            } else if (pick < 75) {
                const Note &n = live[rng.bounded(int(live.size()))];
                // The old body is read before saving so it can be marked replaced; a text that was
                // edited away is not expected to survive anywhere.
                const QString before = r.lib->readBody(n);
                const QString text = newText();
                r.lib->saveBody(n, text);
                replaced.insert(before);
                written.insert(text);
                ++edits;
            } else if (pick < 85) {
                r.lib->moveToTrash(live[rng.bounded(int(live.size()))]);
                ++deletes;
            } else if (pick < 93 || folders.empty()) {
                r.lib->createFolder(QStringLiteral("f%1").arg(++counter), std::nullopt);
                ++folderCreates;
            } else {
                const Folder &f = folders[rng.bounded(int(folders.size()))];
                r.lib->renameFolder(f, QStringLiteral("moved%1").arg(++counter));
                ++folderMoves;
            }
        } catch (...) {
            ++actionErrors;
        }
    }

    // Runs one sync pass. It counts as a pass only when syncNow finishes; any exception is
    // swallowed and counted as a failed pass so the soak goes on.
    static QCoro::Task<void> pass(Replica *r)
    {
        try {
            co_await r->sync->syncNow();
            ++r->passes;
        } catch (...) {
            ++r->failedPasses;
        }
    }

    QMap<QString, QString> where(); // text → "live" / "trash" / "conflict copy"
};

// Adds every .md file under root to out, keyed by its full text. With hiddenTrees false it takes
// only files whose relative path has no component starting with a dot, labelled kind, or "conflict
// copy" when the path contains "_conflict_". With hiddenTrees true it takes only the files under
// such dot components. Unreadable files are skipped.
void collect(const QString &root, const QString &kind, QMap<QString, QString> &out, bool hiddenTrees)
{
    QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        const bool hidden = rel.startsWith(QLatin1Char('.')) || rel.contains(QStringLiteral("/."));
        if (hidden != hiddenTrees)
            continue;
        QString text;
        try {
            text = QString::fromUtf8(files::readAll(path));
        } catch (...) {
            continue;
        }
        QString k = kind;
        if (!hiddenTrees && path.contains(QStringLiteral("_conflict_")))
            k = QStringLiteral("conflict copy");
        // A "live" entry is never overwritten, but any other label is replaced by the latest one,
        // so a text seen in both a conflict copy and a trash ends up as "trash".
        if (!out.contains(text) || out.value(text) != QStringLiteral("live"))
            out.insert(text, k);
    }
}

// Scans every library tree and the shared folder for visible files first, then for hidden ones as
// trash; with collect's rule, a text visible anywhere counts as live.
QMap<QString, QString> Soak::where()
{
    QMap<QString, QString> out;
    for (const auto &r : replicas) {
        collect(r->root, QStringLiteral("live"), out, false);
    }
    collect(shared, QStringLiteral("live"), out, false);
    for (const auto &r : replicas)
        collect(r->root, QStringLiteral("trash"), out, true);
    collect(shared, QStringLiteral("trash"), out, true);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An unset variable gives 0. A command-line argument replaces it, and anything that is not a
    // positive number (for example "abc", which parses to 0) falls back to 120.
    int seconds = qEnvironmentVariableIntValue("QUILLON_SOAK_SECONDS");
    if (argc > 1)
        seconds = QString::fromLocal8Bit(argv[1]).toInt();
    if (seconds <= 0)
        seconds = 120;
    Soak soak;
    QElapsedTimer clock;
    clock.start();
    // Keeps every started pass task held until main ends.
    std::vector<QCoro::Task<void>> inFlight;
    // Random moments: every few milliseconds one library gets a user action, and now and
    // then one starts a pass (passes of several libraries overlap).
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // On each 5 ms tick one random library acts, and with a chance of 1 in 8 it also starts a
        // pass unless its own sync is running. One library never has two passes at once, but
        // different libraries can overlap.
        Replica &r = *soak.replicas[soak.rng.bounded(int(soak.replicas.size()))];
        soak.act(r);
        if (soak.rng.bounded(8) == 0 && !r.sync->running())
            inFlight.push_back(Soak::pass(&r));
    });
    ticker.start();
    QEventLoop loop;
    // The ticker fires only while this loop runs, and the loop quits after the run time.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    // Let every pass in flight end, then sync round after round until nothing moves.
    while (std::any_of(soak.replicas.begin(), soak.replicas.end(), [](const auto &r) { return r->sync->running(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Then four rounds, with each library synced in turn and awaited before the next, so nothing
    // overlaps; what a later library pushes in one round reaches the earlier ones in the next.
    for (int round = 0; round < 4; ++round)
        for (const auto &r : soak.replicas)
            QCoro::waitFor(Soak::pass(r.get()));

    const auto found = soak.where();
    int live = 0, trash = 0, copies = 0, lost = 0;
    QStringList lostTexts;
    // Only texts never replaced by their own edit are checked, each by the label where sets it; a
    // text with no label is lost.
    for (const QString &text : std::as_const(soak.written)) {
        if (soak.replaced.contains(text))
            continue;
        const QString kind = found.value(text);
        if (kind == QStringLiteral("live"))
            ++live;
        else if (kind == QStringLiteral("trash"))
            ++trash;
        else if (kind == QStringLiteral("conflict copy"))
            ++copies;
        else {
            ++lost;
            // Only the first line, "soak text #N", is printed for a lost text.
            lostTexts << text.section(QLatin1Char('\n'), 0, 0);
        }
    }
    int passes = 0, failed = 0, conflicts = 0;
    for (const auto &r : soak.replicas) {
        passes += r->passes;
        failed += r->failedPasses;
        conflicts += r->conflicts;
    }
    std::printf("soak: %d s, 4 libraries, %d creates, %d edits, %d deletions, %d folder creations, %d folder moves, "
                "%d action errors\n",
                seconds, soak.creates, soak.edits, soak.deletes, soak.folderCreates, soak.folderMoves,
                soak.actionErrors);
    std::printf("soak: %d passes, %d failed passes, %d conflicts decided without the user\n", passes, failed, conflicts);
    // The total is the number of texts checked: every written text minus those that were also
    // marked replaced.
    std::printf("soak: %lld texts saved and not replaced by their own edit: %d live, %d in a trash, %d only in a "
                "conflict copy, %d LOST\n",
                static_cast<long long>(live + trash + copies + lost), live, trash, copies, lost);
    for (const QString &t : std::as_const(lostTexts))
        std::printf("soak: lost %s\n", qUtf8Printable(t));
    return 0;
}
