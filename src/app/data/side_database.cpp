#include "data/side_database.h"

#include <QDir>
#include <QFile>


#include "sync/cloud_storage.h"
#include "util/files.h"
#include "util/log.h"

namespace quillon {

SideDatabase::SideDatabase(AppDb &appDb, QString fileName, int schemaVersion,
                           std::function<void(Database &)> createSchema, QMessageLogger::CategoryFunction log)
    : appDb_(appDb), fileName_(std::move(fileName)), schemaVersion_(schemaVersion),
      createSchema_(std::move(createSchema)), log_(log)
{
}

QString SideDatabase::path()
{
    if (!appDb_.libraryRoot())
        appDb_.open(); // fixes the library root
    return AppDb::prepareDbPath(*appDb_.libraryRoot() + QStringLiteral("/.history"), fileName_);
}

Database &SideDatabase::connection()
{
    if (connection_)
        return *connection_;
    const QString file = path();
    auto db = AppDb::openDatabaseFile(file);
    appDb_.applyPageCacheLimit(*db);
    const int version = db->userVersion();
    if (version > schemaVersion_)
        throw Error(QStringLiteral("%1 has schema version %2, newer than this version of Quillon understands (%3)")
                        .arg(file)
                        .arg(version)
                        .arg(schemaVersion_));
    // WAL lets the command-line companion write while the application is open; the file
    // is checkpointed before every upload so the main file alone holds everything.
    AppDb::useWal(*db);
    if (version == 0) {
        Transaction tx(*db);
        createSchema_(*db);
        db->setUserVersion(schemaVersion_);
        tx.commit();
    }
    connection_ = std::move(db);
    return *connection_;
}

void SideDatabase::markDirty()
{
    uploadPending_ = true;
    ++generation_;
}

void SideDatabase::mergeDownloaded(const QByteArray &remote, const std::function<void(Database &)> &merge,
                                   const std::function<void(Database &)> &beforeMerge)
{
    const QString remotePath = path() + QStringLiteral(".remote");
    files::writeAtomic(remotePath, remote);
    Database &db = connection();
    // The path is bound, never spliced into the statement.
    db.exec(QStringLiteral("ATTACH DATABASE ? AS remote"), remotePath);
    try {
        if (beforeMerge)
            beforeMerge(db);
        Transaction tx(db);
        merge(db);
        tx.commit();
    } catch (...) {
        db.exec(QStringLiteral("DETACH DATABASE remote"));
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE remote"));
    QFile::remove(remotePath);
    markDirty();
}

QByteArray SideDatabase::checkpointedBytes()
{
    Database &db = connection();
    // This file only: a derived database attached beside it is never uploaded, and a reader
    // of that one must not make this upload fail.
    Statement cp(db, QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)"));
    // The row is (busy, wal frames, frames checkpointed). Busy means another connection
    // kept part of the log out of the main file, which would then miss committed rows.
    if (cp.step() && cp.int64(0) != 0)
        throw Error(QStringLiteral("%1 is busy: the write-ahead log could not be checkpointed").arg(db.path()));
    return files::readAll(db.path());
}

QCoro::Task<void> SideDatabase::syncWithCloud(std::vector<CloudStorage *> clouds,
                                              std::function<void(Database &)> merge,
                                              std::function<void(Database &)> beforeMerge)
{
    FileSteps here;
    here.merge = [this, merge, beforeMerge](QByteArray remote) -> QCoro::Task<void> {
        mergeDownloaded(remote, merge, beforeMerge);
        co_return;
    };
    here.checkpointed = [this]() -> QCoro::Task<QByteArray> { co_return checkpointedBytes(); };
    co_await syncWithCloud(std::move(clouds), std::move(here));
}

QCoro::Task<void> SideDatabase::syncWithCloud(std::vector<CloudStorage *> clouds, FileSteps steps)
{
    CloudStorage *cloud = nullptr;
    for (CloudStorage *c : clouds) {
        if (c && c->isConnected()) {
            cloud = c;
            break;
        }
    }
    if (!cloud)
        co_return;

    // Each step's task is awaited from a named local: GCC 12 destroys temporaries of a
    // co_await full-expression twice.
    try {
        const QByteArray remote = co_await cloud->readFile(fileName_);
        auto merging = steps.merge(remote);
        co_await std::move(merging);
    } catch (...) {
        qCWarning(log_, "merge with %s skipped: %s", qUtf8Printable(cloud->id()),
                  qUtf8Printable(currentExceptionText()));
    }

    try {
        // Changes flagged after this point may be missing from the file that goes up.
        const uint64_t sent = generation_;
        auto reading = steps.checkpointed();
        const QByteArray local = co_await std::move(reading);
        co_await cloud->writeFile(fileName_, local);
        // A change made while the upload ran is not in the file that went up: keep the
        // flag for it.
        if (generation_ == sent)
            uploadPending_ = false;
    } catch (...) {
        qCWarning(log_, "upload to %s failed: %s", qUtf8Printable(cloud->id()),
                  qUtf8Printable(currentExceptionText()));
    }
}

} // namespace quillon
