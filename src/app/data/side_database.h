#pragma once
// A SQLite file of the library's own hidden ".history" directory (history.db, search.db):
// opened on first use with the settings of every application database, created at its
// schema version, and exchanged whole with a cloud storage — download next to the local
// file as name + ".remote", ATTACH it as "remote", merge, DETACH, then checkpoint the WAL
// and upload the local file.
#include <QLoggingCategory>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/app_db.h"
#include "util/sqlite.h"

namespace quillon {

class CloudStorage;

class SideDatabase {
public:
    // createSchema runs inside a transaction on a file whose user version is still 0.
    // log is the category its diagnostic lines go to (log::history).
    SideDatabase(AppDb &appDb, QString fileName, int schemaVersion, std::function<void(Database &)> createSchema,
                 QMessageLogger::CategoryFunction log);

    // libraryRoot + "/.history/" + fileName; opens the library database first when needed
    // (that fixes the library root). Creates the directory.
    QString path();
    // The connection, opened on first use. Throws on a file that is not a database or that
    // has a newer schema version than this build knows; such a file is never modified.
    Database &connection();

    bool uploadPending() const { return uploadPending_; }
    void markDirty();
    // Answers the flag and clears it: another instance over the same file takes it over.
    bool takeDirty()
    {
        const bool was = uploadPending_;
        uploadPending_ = false;
        return was;
    }

    // The two steps of an exchange that work on the file, on this instance's connection.
    // mergeDownloaded writes the cloud's copy beside the file, merges it (merge runs with it
    // attached as "remote", inside one transaction; beforeMerge, when given, just before that
    // transaction), removes the copy and sets the upload-pending flag. checkpointedBytes
    // answers the whole file after moving its write-ahead log into it. Both throw.
    void mergeDownloaded(const QByteArray &remote, const std::function<void(Database &)> &merge,
                         const std::function<void(Database &)> &beforeMerge = {});
    QByteArray checkpointedBytes();

    // Where an exchange runs its file steps: a worker thread with its own instance over the
    // same file answers them there (a merged copy marks that instance, whose flag the worker
    // hands to this one), so the thread awaiting the exchange only waits on the network.
    struct FileSteps {
        std::function<QCoro::Task<void>(QByteArray remote)> merge;
        std::function<QCoro::Task<QByteArray>()> checkpointed;
    };

    // The cloud exchange with the first connected storage in clouds: download, merge, upload
    // (a change made during the upload keeps the flag set). Never throws.
    QCoro::Task<void> syncWithCloud(std::vector<CloudStorage *> clouds, FileSteps steps);
    // The same with both file steps on the calling thread.
    QCoro::Task<void> syncWithCloud(std::vector<CloudStorage *> clouds, std::function<void(Database &)> merge,
                                    std::function<void(Database &)> beforeMerge = {});

private:

    AppDb &appDb_;
    QString fileName_;
    int schemaVersion_;
    std::function<void(Database &)> createSchema_;
    QMessageLogger::CategoryFunction log_;
    std::unique_ptr<Database> connection_;
    bool uploadPending_ = false;
    uint64_t generation_ = 0; // counts markDirty calls
};

} // namespace quillon
