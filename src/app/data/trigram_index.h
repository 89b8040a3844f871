#pragma once
// A derived trigram index over search.db's lower-cased texts, in a file of its own beside it
// (".history/search_trigram.db"), never uploaded: it only narrows which entries a search has
// to test. A search still applies the same LIKE pattern to the candidates' texts in search.db,
// so its answer is exactly that of a scan of every entry.
//
// The file holds
//   docs   one row per indexed entry: its id in grams, the note id, and the entry's
//          updated_at and rowid in search.db when it was indexed;
//   grams  an FTS5 table without content (trigram tokenizer, no positions) over
//          title_lc + "\n" + body_lc of each entry;
//   gram_docs  how many entries held each common trigram when the index was built, and
//          meta's "entries" how many entries there were: a search asks the index only for
//          its rarest trigrams, or tests the newest entries when even those most entries hold.
//          Writers leave them as they are: they steer the work, never the answer;
//   meta   format, state, and the search.db it reflects (device and inode of the file, and the
//          largest rowid of note_index, which grows with every INSERT OR REPLACE).
//
// The index is "current" when its state is "ready", its format is this build's, and both
// recorded facts match search.db now. Writers of search.db in this build keep a current index
// current inside the same transaction; a crash between the two files' commits, a search.db
// replaced or written by anything else shows up as a mismatch, and the index is rebuilt in
// the background while searches scan.
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>

namespace quillon {

class Database;

class TrigramIndex {
public:
    // Bump when the layout of the file changes: an older file is rebuilt.
    static constexpr int kFormat = 3;

    // The derived file for a search.db path.
    static QString pathFor(const QString &searchDbPath);

    // Attaches the derived file to db (whose main database is search.db) as "tri" when it
    // exists and is not attached yet, and detaches it when its file was replaced since. Must
    // run outside a transaction. Answers whether it is attached.
    static bool attach(Database &db);
    static bool attached(Database &db);

    // Whether the attached index reflects every entry of main.note_index as it is now.
    // merging also accepts an index that a merge announced with beginMerge.
    static bool current(Database &db, bool merging = false);

    // Inside the writer's transaction, with current(db) true. dropEntry removes the entry's
    // trigrams (read from main.note_index, before it changes); addEntry indexes the entry as
    // main.note_index now holds it; stamp records the search.db state the index now matches.
    static void dropEntry(Database &db, const QString &noteId);
    static void addEntry(Database &db, const QString &noteId);
    static void stamp(Database &db);

    // Marks a current index as being merged into, committed on its own before the merge's
    // transaction: a crash during the merge leaves it not current.
    static void beginMerge(Database &db);

    // The ids of the entries whose title_lc or body_lc is LIKE pattern, newest updated_at
    // first (ties by note id), at most limit — the same answer as the scan. loweredQuery is
    // the lower-cased query the pattern was made of. A query with a run of three characters
    // without a wildcard is narrowed by its rarest trigrams; any other, and one whose rarest
    // trigram most entries hold, walks the entries newest first and stops at the limit (the
    // latter within a budget, then the trigrams narrow the rest). Each entry is tested once.
    // None when the index is not current: the caller scans.
    static std::optional<QStringList> search(Database &db, const QString &pattern, const QString &loweredQuery,
                                             int limit);

    // The FTS5 query that every entry matching loweredQuery (as a LIKE pattern between "%")
    // also matches, or "" when there is none (no run of three characters without a wildcard).
    static QString matchExpression(const QString &loweredQuery);

    // Builds the index for the search.db at searchDbPath from scratch, in batches that keep
    // the write locks short, then catches up with the entries written meanwhile under
    // search.db's write lock and marks it ready. Runs on any thread with connections of its
    // own. Throws on failure; the index then stays not current. When cancel becomes true the
    // build stops between batches and the index stays not current.
    static void rebuild(const QString &searchDbPath, const std::atomic<bool> *cancel = nullptr);
};

} // namespace quillon
