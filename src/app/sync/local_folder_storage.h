#pragma once
// A CloudStorage over a directory of this computer: a folder that another program keeps in
// step with a server (Nextcloud, Syncthing, a network drive). Modification times come from the
// file system, and a write keeps the time it is given, so the folder shows when a note was
// edited rather than when it was copied. The directory is never created by the storage: while
// it is missing (say, the drive is not mounted) the storage reports itself disconnected.
//
// Deletions go into the hidden folder ".quillon-trash" of the directory, every machine that
// shares the folder can recover them there: each deletion is a sub-folder named after its UTC
// time ("2026-12-15T07-05-12.345Z") holding the item at its relative path. purgeTrash()
// removes the sub-folders older than its cutoff.
//
// Names beginning with "." are never listed (the trash, other tools' folders, temporary
// files of writes in progress). A directory that cannot be read fails the listing. The file
// work runs on the sync worker thread.
#include "sync/cloud_storage.h"

namespace quillon {

class LocalFolderStorage : public CloudStorage {
public:
    static constexpr const char *kDefaultId = "local-folder";
    static constexpr const char *kTrashName = ".quillon-trash";
    // Locked by every process while it checks a file and replaces it.
    static constexpr const char *kLockName = ".quillon-write.lock";

    explicit LocalFolderStorage(QString directory, QString id = QString::fromLatin1(kDefaultId));

    const QString &directory() const { return dir_; }
    // The name shown to the user: the directory's own name.
    QString displayName() const;

    QString id() const override { return id_; }
    // True while not disconnected and the directory exists.
    bool isConnected() const override;
    // Fails with CloudFolderMissing when the directory is missing.
    QCoro::Task<QString> ensureRootFolder() override;
    QCoro::Task<void> ensureDir(QString path) override;
    // Symbolic links and hidden names inside the directory are not listed.
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override;
    QCoro::Task<QByteArray> readFile(QString path) override;
    // Atomic: a reader never sees a half-written file.
    QCoro::Task<void> writeFile(QString path, QByteArray bytes) override;
    QCoro::Task<std::optional<int64_t>> writeFileAt(QString path, QByteArray bytes,
                                                    std::optional<int64_t> modifiedMs) override;
    // Creating refuses an existing name atomically; a replacement checks the time and renames
    // under the folder's lock file, so two processes sharing the folder cannot interleave.
    QCoro::Task<std::optional<int64_t>> writeFileIf(QString path, QByteArray bytes, std::optional<int64_t> modifiedMs,
                                                    WriteCondition expected) override;
    // One worker job and one flush to disk for the whole batch.
    QCoro::Task<std::vector<FileWriteResult>> writeFilesIf(std::vector<FileWrite> writes) override;
    // Moves the item into the folder's trash.
    QCoro::Task<void> deleteFile(QString path) override;
    QCoro::Task<std::optional<int64_t>> lastModified(QString path) override;
    QCoro::Task<int> purgeTrash(int64_t deletedBeforeMs) override;
    std::optional<QString> localDirectory() const override { return dir_; }
    void disconnect() override { disconnected_ = true; }
    // Undoes disconnect().
    void reconnect() { disconnected_ = false; }

    // The trash sub-folder name for an instant, and back (none for a name of another form).
    static QString trashStamp(int64_t ms);
    static std::optional<int64_t> parseTrashStamp(const QString &name);

private:
    // Checks the connection and the path; answers the absolute path. "" is the directory.
    QString resolve(const QString &path, const char *operation) const;

    QString dir_;
    QString id_;
    bool disconnected_ = false;
};

} // namespace quillon
