#include "data/app_db.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>
#include <unistd.h>

namespace quillon {

namespace {

const char *const kFolders = R"(CREATE TABLE folders (
  id TEXT PRIMARY KEY,
  parent_id TEXT,
  name TEXT NOT NULL,
  path TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (parent_id) REFERENCES folders(id) ON DELETE SET NULL
))";

const char *const kNotes = R"(CREATE TABLE notes (
  id TEXT PRIMARY KEY,
  folder_id TEXT,
  title TEXT NOT NULL,
  first_line TEXT NOT NULL,
  file_path TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  opened_at INTEGER NOT NULL,
  locked INTEGER NOT NULL DEFAULT 0,
  deleted_at INTEGER,
  FOREIGN KEY (folder_id) REFERENCES folders(id) ON DELETE SET NULL
))";

const char *const kTags = R"(CREATE TABLE tags (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
))";

const char *const kNoteTags = R"(CREATE TABLE note_tags (
  note_id TEXT NOT NULL,
  tag_id TEXT NOT NULL,
  PRIMARY KEY (note_id, tag_id),
  FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE CASCADE,
  FOREIGN KEY (tag_id) REFERENCES tags(id) ON DELETE CASCADE
))";

const char *const kAttachments = R"(CREATE TABLE attachments (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL,
  file_name TEXT NOT NULL,
  last_accessed_at INTEGER NOT NULL,
  deleted_at INTEGER,
  FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE CASCADE
))";

const char *const kSyncState = R"(CREATE TABLE sync_state (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))";

const char *const kNoteBodiesCols = R"( note_bodies (
  note_id TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE CASCADE
))";

const char *const kAttachmentBlobsCols = R"( attachment_blobs (
  path TEXT PRIMARY KEY,
  bytes BLOB NOT NULL
))";

// What the rescan last saw of each note's file: its size and modification time, when that
// was looked at, and a hash of the bytes. Bookkeeping of this computer only (quillon.db is
// never synced); a missing or stale row only costs one more read of the file.
const char *const kNoteFiles = R"(CREATE TABLE IF NOT EXISTS note_files (
  note_id TEXT PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  seen_ns INTEGER NOT NULL,
  hash BLOB NOT NULL,
  FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE CASCADE
))";

void createTables(Database &db)
{
    db.exec(QString::fromUtf8(kFolders));
    db.exec(QString::fromUtf8(kNotes));
    db.exec(QStringLiteral("CREATE INDEX idx_notes_folder ON notes(folder_id)"));
    db.exec(QStringLiteral("CREATE INDEX idx_notes_deleted ON notes(deleted_at)"));
    db.exec(QString::fromUtf8(kTags));
    db.exec(QString::fromUtf8(kNoteTags));
    db.exec(QString::fromUtf8(kAttachments));
    db.exec(QString::fromUtf8(kSyncState));
    db.exec(QStringLiteral("CREATE TABLE") + QString::fromUtf8(kNoteBodiesCols));
    db.exec(QStringLiteral("CREATE TABLE") + QString::fromUtf8(kAttachmentBlobsCols));
}

void upgradeTables(Database &db, int fromVersion)
{
    if (fromVersion < 2) {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS") + QString::fromUtf8(kNoteBodiesCols));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS") + QString::fromUtf8(kAttachmentBlobsCols));
    }
}

// Tables of this computer's own bookkeeping beside the shared schema. Created when
// missing; the user version stays as it is, so the file remains a plain version-2 library
// database for every reader.
void ensureLocalTables(Database &db) { db.exec(QString::fromUtf8(kNoteFiles)); }

} // namespace

AppDb &AppDb::instance()
{
    static AppDb *db = new AppDb(); // never released: services hold it until exit
    return *db;
}

AppDb::AppDb(std::optional<QString> libraryRootOverride) : override_(std::move(libraryRootOverride)) {}

QString AppDb::defaultLibraryRoot()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return QDir(docs).filePath(QStringLiteral("quillon_library"));
}

QString AppDb::prepareDbPath(const QString &directory, const QString &fileName)
{
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("cannot create directory %1").arg(directory));
    return QDir(directory).filePath(fileName);
}

std::unique_ptr<Database> AppDb::openDatabaseFile(const QString &path)
{
    auto db = std::make_unique<Database>(path);
    db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Reading the user version makes SQLite read the header, so a file that is not a
    // database fails here, before anything is written to it.
    db->userVersion();
    return db;
}

void AppDb::useWal(Database &db)
{
    // WAL lets the command-line companion read and write while the application is open.
    // Switching a new file to WAL needs an exclusive lock, and SQLite answers "database is
    // locked" at once instead of calling the busy handler when another connection is taking
    // the same step (waiting could deadlock the two). Such a clash lasts milliseconds, so the
    // switch is tried again for as long as any other statement would wait.
    QDeadlineTimer deadline(Database::kBusyTimeoutMs);
    for (;;) {
        try {
            Statement mode(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            mode.exec();
            break;
        } catch (const SqliteError &e) {
            if ((e.code() & 0xff) != SQLITE_BUSY || deadline.hasExpired())
                throw;
        }
        QThread::msleep(5);
    }
    // With WAL, NORMAL syncs at checkpoints instead of at every commit: a power cut can lose
    // the last commits but never corrupts the file. Note files themselves are flushed by
    // files::writeAtomic, and the rescan rebuilds rows from them; a save costs one disk sync
    // for the text instead of one per database written.
    db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

void AppDb::applyPageCacheLimit(Database &db) const
{
    if (pageCacheLimit_)
        db.setPageCacheLimit(*pageCacheLimit_);
}

void AppDb::createSchema(Database &db)
{
    Transaction tx(db);
    createTables(db);
    db.setUserVersion(kSchemaVersion);
    tx.commit();
}

void AppDb::upgradeSchema(Database &db, int fromVersion)
{
    Transaction tx(db);
    upgradeTables(db, fromVersion);
    db.setUserVersion(kSchemaVersion);
    tx.commit();
}

Database &AppDb::open()
{
    if (connection_)
        return *connection_;
    const QString root = override_ ? QDir(*override_).absolutePath() : defaultLibraryRoot();
    libraryRoot_ = root;
    const QString path = prepareDbPath(root, QStringLiteral("quillon.db"));
    // A library on a medium nobody may write (or one this user may only read) has no WAL
    // side files and none can be made beside it: SQLite can read such a file only when told
    // that nothing will change it while it is open.
    const QByteArray nativePath = QFile::encodeName(path);
    const bool cannotWrite = QFile::exists(path) && (::access(nativePath.constData(), W_OK) != 0 ||
                                                     ::access(QFile::encodeName(root).constData(), W_OK) != 0);
    const bool noSideFiles = !QFile::exists(path + QStringLiteral("-wal"));
    auto db = openDatabaseFile(cannotWrite && noSideFiles
                                   ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1")
                                   : path);
    applyPageCacheLimit(*db);
    // SQLite opens a write-protected file read-only. Such a library (a read-only medium, one
    // the user may only read) can still be listed and read: nothing is written to it here,
    // and later writes fail with SQLite's "attempt to write a readonly database".
    const bool readOnly = sqlite3_db_readonly(db->handle(), "main") == 1;
    int version = db->userVersion();
    if (version > kSchemaVersion)
        throw Error(QStringLiteral("%1 has schema version %2, newer than this version of Quillon "
                                   "understands (%3)")
                        .arg(path)
                        .arg(version)
                        .arg(kSchemaVersion));
    if (readOnly) {
        if (version < kSchemaVersion)
            throw Error(QStringLiteral("%1 is read-only and needs an upgrade this version of Quillon cannot write")
                            .arg(path));
    } else {
        useWal(*db);
        if (version < kSchemaVersion) {
            // Another process (a second window, quillonctl) may be creating the same new
            // library right now: the version is read again under the write lock, so only
            // one of them creates the tables and the other finds them made.
            Transaction tx(*db);
            version = db->userVersion();
            if (version == 0)
                createTables(*db);
            else if (version < kSchemaVersion)
                upgradeTables(*db, version);
            if (version < kSchemaVersion)
                db->setUserVersion(kSchemaVersion);
            tx.commit();
        }
        ensureLocalTables(*db);
    }
    databasePath_ = path;
    connection_ = std::move(db);
    return *connection_;
}

} // namespace quillon
