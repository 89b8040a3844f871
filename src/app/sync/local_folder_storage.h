#pragma once
// A CloudStorage over a directory of this computer: a folder that another program keeps in
// step with a server (Nextcloud, Syncthing, a network drive). Modification times come from the
// file system. The directory is never created by the storage: while it is missing (say, the
// drive is not mounted) the storage reports itself disconnected, so a sync pass skips it
// instead of taking an empty folder for a cloud where every note was deleted.
#include "sync/cloud_storage.h"

namespace quillon {

class LocalFolderStorage : public CloudStorage {
public:
    static constexpr const char *kDefaultId = "local-folder";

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
    // Symbolic links inside the directory are not listed.
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override;
    QCoro::Task<QByteArray> readFile(QString path) override;
    // Atomic: a reader never sees a half-written file.
    QCoro::Task<void> writeFile(QString path, QByteArray bytes) override;
    // Removes the item for good. The engine deletes in the folder only what was deleted in the
    // library, where the note waits in the library's own trash.
    QCoro::Task<void> deleteFile(QString path) override;
    QCoro::Task<std::optional<int64_t>> lastModified(QString path) override;
    void disconnect() override { disconnected_ = true; }
    // Undoes disconnect().
    void reconnect() { disconnected_ = false; }

private:
    // Checks the connection and the path; answers the absolute path. "" is the directory.
    QString resolve(const QString &path, const char *operation) const;

    QString dir_;
    QString id_;
    bool disconnected_ = false;
};

} // namespace quillon
