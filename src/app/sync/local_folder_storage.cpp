#include "sync/local_folder_storage.h"

#include <QCoro/QCoroTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "sync/sync_paths.h"
#include "util/dir_walk.h"
#include "util/files.h"

#include <dirent.h>

#include <cstdio>

namespace quillon {

LocalFolderStorage::LocalFolderStorage(QString directory, QString id)
    : dir_(QDir::cleanPath(QFileInfo(directory).absoluteFilePath())), id_(std::move(id))
{
}

QString LocalFolderStorage::displayName() const { return QFileInfo(dir_).fileName(); }

bool LocalFolderStorage::isConnected() const { return !disconnected_ && QFileInfo(dir_).isDir(); }

QString LocalFolderStorage::resolve(const QString &path, const char *operation) const
{
    if (disconnected_)
        throw CloudAuthRequired(displayName());
    if (!QFileInfo(dir_).isDir())
        throw CloudFolderMissing(dir_);
    if (path.isEmpty())
        return dir_;
    const auto abs = sync_paths::resolveInside(dir_, path);
    if (!abs)
        throw Error(QStringLiteral("Folder %1: unsafe path \"%2\"").arg(QLatin1String(operation), path));
    return *abs;
}

QCoro::Task<QString> LocalFolderStorage::ensureRootFolder()
{
    resolve(QString(), "root");
    co_return displayName();
}

QCoro::Task<void> LocalFolderStorage::ensureDir(QString path)
{
    const QString abs = resolve(path, "mkdir");
    if (!QDir().mkpath(abs))
        throw Error(QStringLiteral("Folder mkdir: cannot create %1").arg(path));
    co_return;
}

QCoro::Task<std::vector<RemoteEntry>> LocalFolderStorage::list(QString path)
{
    const QString abs = resolve(path, "list");
    QDir dir(abs);
    if (!dir.exists())
        throw Error(QStringLiteral("Folder list: no folder %1").arg(path));
    const QFileInfoList infos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // A name that is not UTF-8 cannot be named again (its decoded form leads nowhere): it is
    // left out, and said so, rather than skipped without a word.
    if (DIR *raw = opendir(QFile::encodeName(abs).constData())) {
        while (dirent *e = readdir(raw)) {
            const QByteArray name(e->d_name);
            if (!files::isValidUtf8(name)) {
                std::printf("[sync] skipped %s/%s: its name is not valid UTF-8\n", QFile::encodeName(abs).constData(),
                            name.constData());
                std::fflush(stdout);
            }
        }
        closedir(raw);
    }
    std::vector<RemoteEntry> out;
    out.reserve(size_t(infos.size()));
    for (const QFileInfo &info : infos) {
        if (info.isSymLink() || !QFileInfo::exists(info.absoluteFilePath()))
            continue;
        // A write in progress leaves a hidden temporary file beside its target; it is not an item.
        if (!info.isDir() && !info.isFile())
            continue;
        RemoteEntry e;
        e.path = files::joinRel(path, info.fileName());
        e.isDir = info.isDir();
        e.modifiedMs = sync_paths::modifiedMs(info.absoluteFilePath());
        out.push_back(std::move(e));
    }
    co_return out;
}

QCoro::Task<QByteArray> LocalFolderStorage::readFile(QString path)
{
    const QString abs = resolve(path, "read");
    QFile file(abs);
    if (!QFileInfo(abs).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Folder read: %1: %2").arg(path, file.errorString()));
    co_return file.readAll();
}

QCoro::Task<void> LocalFolderStorage::writeFile(QString path, QByteArray bytes)
{
    const QString abs = resolve(path, "write");
    files::writeAtomic(abs, bytes);
    co_return;
}

QCoro::Task<void> LocalFolderStorage::deleteFile(QString path)
{
    const QString abs = resolve(path, "delete");
    if (path.isEmpty())
        throw Error(QStringLiteral("Folder delete: refusing to delete the folder itself"));
    const QFileInfo info(abs);
    if (!info.exists())
        co_return;
    const bool removed = info.isDir() ? QDir(abs).removeRecursively() : QFile::remove(abs);
    if (!removed)
        throw Error(QStringLiteral("Folder delete: cannot delete %1").arg(path));
}

QCoro::Task<std::optional<int64_t>> LocalFolderStorage::lastModified(QString path)
{
    const QString abs = resolve(path, "stat");
    if (!QFileInfo::exists(abs))
        co_return std::nullopt;
    co_return sync_paths::modifiedMs(abs);
}

} // namespace quillon
