#pragma once
// The library directory and its database quillon.db: found, opened, created and upgraded
// here. AppDb is the one owner of the connection; repositories, the library storage and the
// sync engine take it from open().
#include <QString>

#include <memory>
#include <optional>

#include "util/sqlite.h"

namespace quillon {

class AppDb {
public:
    static constexpr int kSchemaVersion = 2;

    // The process-wide instance, created on first use and never released.
    static AppDb &instance();

    // A separate instance over an explicit library directory (the command-line companion's
    // --library, tests, benchmarks). The process-wide instance uses defaultLibraryRoot().
    explicit AppDb(std::optional<QString> libraryRootOverride = std::nullopt);

    // Opens, creating or upgrading as needed, on the first call; later calls answer the same
    // connection at once. Throws on an unwritable directory, a file that is not a database,
    // or a schema newer than this build understands; the file is never replaced or removed.
    Database &open();
    bool isOpen() const { return bool(connection_); }

    // Set by open(). Absolute path of the library directory.
    const std::optional<QString> &libraryRoot() const { return libraryRoot_; }
    const std::optional<QString> &databasePath() const { return databasePath_; }

    // Documents directory + "/quillon_library".
    static QString defaultLibraryRoot();
    // Creates directory (with parents) and answers directory + "/" + fileName.
    static QString prepareDbPath(const QString &directory, const QString &fileName);
    // Opens a SQLite file with the settings every database of the application shares
    // (foreign keys on, busy timeout) and checks that it is a database. Used for history.db
    // and search.db too. Leaves the journal mode alone: call useWal() once the file's
    // version has been accepted, so a refused file is never modified.
    static std::unique_ptr<Database> openDatabaseFile(const QString &path);
    static void useWal(Database &db);

    // The page cache of every connection opened for this library from now on (this one's and
    // its side databases'), in pages; none keeps SQLite's default of about 2 MB. A short-lived
    // process that reads each page about once (a search from the command line) sets
    // Database::kReadOncePageCache.
    void setPageCacheLimit(std::optional<int> pages) { pageCacheLimit_ = pages; }
    // Applies the limit, if one was set, to db's main database.
    void applyPageCacheLimit(Database &db) const;

    // The schema, exposed for tests of the upgrade path.
    static void createSchema(Database &db);
    static void upgradeSchema(Database &db, int fromVersion);

private:
    std::optional<QString> override_;
    std::unique_ptr<Database> connection_;
    std::optional<QString> databasePath_;
    std::optional<QString> libraryRoot_;
    std::optional<int> pageCacheLimit_;
};

} // namespace quillon
