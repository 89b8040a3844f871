/*
 * Serves a directory on the local file system as a CloudStorage, turning library-relative paths
 * into absolute paths inside it through resolve. Each operation that touches files first resolves
 * its path on the calling side, where a disconnected storage or a vanished directory throws, then
 * runs the file-system work as a syncworker job and awaits it. Deletion moves items into a trash
 * folder under a millisecond UTC stamp, which purgeTrash reads back to remove old stamps.
 * Conditional writes take an exclusive flock on a lock file in the directory, so a time check and
 * the replacement that depends on it never interleave with another writer holding that lock.
 */
#include "sync/local_folder_storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "sync/sync_paths.h"
#include "sync/sync_worker.h"
#include "util/dir_walk.h"
#include "util/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillon {

// Stores an absolute, cleaned path: a relative "Notes/../Notes/" becomes the working directory
// plus "/Notes".
LocalFolderStorage::LocalFolderStorage(QString directory, QString id)
    : dir_(QDir::cleanPath(QFileInfo(directory).absoluteFilePath())), id_(std::move(id))
{
}

QString LocalFolderStorage::displayName() const { return QFileInfo(dir_).fileName(); }

// False after disconnect, or when the directory is gone.
bool LocalFolderStorage::isConnected() const { return !disconnected_ && QFileInfo(dir_).isDir(); }

// Checks in order: disconnected throws CloudAuthRequired, a missing directory throws
// CloudFolderMissing, and the empty path is the directory itself. Any other path must resolve
// inside dir_, or an Error naming the operation is thrown.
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

// For example, 0 ms gives "1970-01-01T00-00-00.000Z"; hyphens replace colons in the time part.
QString LocalFolderStorage::trashStamp(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) +
           QLatin1Char('Z');
}

// The inverse of trashStamp: a trailing Z and the exact format are required, else none. The fields
// are read as UTC, so parseTrashStamp(trashStamp(ms)) gives ms back.
std::optional<int64_t> LocalFolderStorage::parseTrashStamp(const QString &name)
{
    if (!name.endsWith(QLatin1Char('Z')))
        return std::nullopt;
    QDateTime t = QDateTime::fromString(name.chopped(1), QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz"));
    if (!t.isValid())
        return std::nullopt;
    t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch();
}

// Only checks the directory through resolve, throwing as resolve does, and creates nothing.
QCoro::Task<QString> LocalFolderStorage::ensureRootFolder()
{
    resolve(QString(), "root");
    co_return displayName();
}

// mkpath creates intermediate folders and succeeds when the folder already exists.
QCoro::Task<void> LocalFolderStorage::ensureDir(QString path)
{
    const QString abs = resolve(path, "mkdir");
    auto work = [abs, path] {
        if (!QDir().mkpath(abs))
            throw Error(QStringLiteral("Folder mkdir: cannot create %1").arg(path));
    };
    auto job1 = syncworker::run(std::move(work));
    co_await std::move(job1);
}

// Items come sorted by name, with links and special files left out. Each item's path is joined
// onto the requested path, and its time is read with sync_paths::modifiedMs.
QCoro::Task<std::vector<RemoteEntry>> LocalFolderStorage::list(QString path)
{
    const QString abs = resolve(path, "list");
    auto work = [abs, path] {
        // A path that is not a directory is an error here, not an empty list.
        if (!QFileInfo(abs).isDir())
            throw Error(QStringLiteral("Folder list: no folder %1").arg(path));
        std::vector<files::DirEntry> entries;
        try {
            // A name that is not UTF-8 cannot be named again (its decoded form leads nowhere): it
            // is left out, and said so, rather than skipped without a word.
            entries = files::listVisible(abs, [&abs](const QByteArray &name) {
                std::printf("[sync] skipped %s/%s: its name is not valid UTF-8\n", QFile::encodeName(abs).constData(),
                            name.constData());
                std::fflush(stdout);
            });
        } catch (const Error &e) {
            throw Error(QStringLiteral("Folder list: ") + e.text());
        }
        std::sort(entries.begin(), entries.end(),
                  [](const files::DirEntry &a, const files::DirEntry &b) { return a.name < b.name; });
        std::vector<RemoteEntry> out;
        out.reserve(entries.size());
        for (const files::DirEntry &entry : entries) {
            // Links and special files are not items.
            if (entry.kind == files::EntryKind::Other)
                continue;
            RemoteEntry e;
            e.path = files::joinRel(path, entry.name);
            e.isDir = entry.kind == files::EntryKind::Directory;
            e.modifiedMs = sync_paths::modifiedMs(abs + QLatin1Char('/') + entry.name);
            out.push_back(std::move(e));
        }
        return out;
    };
    auto job2 = syncworker::run(std::move(work));
    co_return co_await std::move(job2);
}

QCoro::Task<QByteArray> LocalFolderStorage::readFile(QString path)
{
    const QString abs = resolve(path, "read");
    auto work = [abs, path] {
        // The system's own reason for each failure ("No such file or directory" for a file
        // removed since the listing); a short read is a failure, never a shorter note.
        QFile file(abs);
        // Opening first lets a missing file fail with the system's own reason. The isFile check
        // then rejects a directory that opened.
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Folder read: %1: %2").arg(path, file.errorString()));
        if (!QFileInfo(abs).isFile())
            throw Error(QStringLiteral("Folder read: %1: not a file").arg(path));
        QByteArray bytes = file.readAll();
        // An error during readAll throws instead of returning the bytes read so far.
        if (file.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("Folder read: %1: %2").arg(path, file.errorString()));
        return bytes;
    };
    auto job3 = syncworker::run(std::move(work));
    co_return co_await std::move(job3);
}

QCoro::Task<void> LocalFolderStorage::writeFile(QString path, QByteArray bytes)
{
    co_await writeFileAt(std::move(path), std::move(bytes), std::nullopt);
}

// The result is whatever files::writeAtomicAt answers for this path, bytes and time.
QCoro::Task<std::optional<int64_t>> LocalFolderStorage::writeFileAt(QString path, QByteArray bytes,
                                                                    std::optional<int64_t> modifiedMs)
{
    const QString abs = resolve(path, "write");
    auto work = [abs, bytes = std::move(bytes), modifiedMs]() -> std::optional<int64_t> {
        return files::writeAtomicAt(abs, bytes, modifiedMs);
    };
    auto job4 = syncworker::run(std::move(work));
    co_return co_await std::move(job4);
}

namespace {

// An exclusive lock on the folder's hidden lock file, for as long as it lives: a check of what
// a file holds and the write that depends on it are one step for every process that writes
// through a LocalFolderStorage.
class FolderWriteLock {
public:
    // O_CREAT makes the lock file on first use, and flock with LOCK_EX blocks until no other
    // holder remains. An EINTR retries the wait, while any other error closes the descriptor and
    // throws.
    explicit FolderWriteLock(const QString &lockFile)
    {
        fd_ = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw Error(QStringLiteral("Folder write: cannot open %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(errno))));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int err = errno;
                ::close(fd_);
                throw Error(QStringLiteral("Folder write: cannot lock %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(err))));
            }
        }
    }
    // Closing the descriptor releases the lock.
    ~FolderWriteLock() { ::close(fd_); }
    // Not copyable, so the descriptor is closed exactly once.
    FolderWriteLock(const FolderWriteLock &) = delete;
    FolderWriteLock &operator=(const FolderWriteLock &) = delete;

private:
    int fd_ = -1;
};

} // namespace

// Three cases. A required absence needs no lock. No expected time writes unconditionally. An
// expected time checks and replaces under the folder lock. An empty result from the job is thrown
// as CloudItemChanged.
QCoro::Task<std::optional<int64_t>> LocalFolderStorage::writeFileIf(QString path, QByteArray bytes,
                                                                    std::optional<int64_t> modifiedMs,
                                                                    WriteCondition expected)
{
    const QString abs = resolve(path, "write");
    const QString lockFile = dir_ + QLatin1Char('/') + QLatin1String(kLockName);
    auto work = [abs, lockFile, bytes = std::move(bytes), modifiedMs, expected]() -> std::optional<int64_t> {
        // A new file never needs the lock: the kernel refuses a name that exists.
        if (expected.absent)
            return files::writeAtomicIf(abs, bytes, modifiedMs, std::nullopt);
        if (!expected.modifiedMs)
            return files::writeAtomicAt(abs, bytes, modifiedMs);
        const FolderWriteLock lock(lockFile);
        return files::writeAtomicIf(abs, bytes, modifiedMs, expected.modifiedMs);
    };
    auto job = syncworker::run(std::move(work));
    const std::optional<int64_t> written = co_await std::move(job);
    if (!written)
        throw CloudItemChanged(path);
    co_return written;
}

// Every path is resolved before any work, so an unsafe path throws before a single file is
// touched. Each item then gets its own result: done with its time, changed, or failed with a
// message.
QCoro::Task<std::vector<FileWriteResult>> LocalFolderStorage::writeFilesIf(std::vector<FileWrite> writes)
{
    struct Item {
        QString abs;
        FileWrite write;
    };
    std::vector<Item> items;
    items.reserve(writes.size());
    for (FileWrite &w : writes) {
        QString abs = resolve(w.path, "write");
        items.push_back({std::move(abs), std::move(w)});
    }
    const QString lockFile = dir_ + QLatin1Char('/') + QLatin1String(kLockName);
    auto work = [dir = dir_, lockFile, items = std::move(items)]() mutable {
        std::vector<FileWriteResult> out(items.size());
        std::vector<std::optional<files::StagedFile>> staged(items.size());
        // Every content first, then one flush for all of them, then the renames: a crash
        // leaves each file old or new, and the batch pays one flush instead of one per file.
        for (size_t i = 0; i < items.size(); ++i) {
            try {
                // A staging failure marks only this item failed; the others go on.
                staged[i] = files::stageAtomic(items[i].abs, items[i].write.bytes, items[i].write.modifiedMs, false);
            } catch (const Error &e) {
                out[i].kind = FileWriteResult::failed;
                out[i].error = QStringLiteral("Folder write: ") + e.text();
            }
        }
        try {
            // If the flush fails, no staged file is trusted: each is discarded and marked failed.
            files::flushFileSystem(dir);
        } catch (const Error &e) {
            for (size_t i = 0; i < items.size(); ++i) {
                if (staged[i]) {
                    files::discardStaged(*staged[i]);
                    staged[i].reset();
                    out[i].kind = FileWriteResult::failed;
                    out[i].error = QStringLiteral("Folder write: ") + e.text();
                }
            }
        }
        // The lock is taken only when some item checks an expected time; absence checks and
        // unconditional writes do without it.
        const bool checks = std::any_of(items.begin(), items.end(), [](const Item &it) {
            return !it.write.expected.absent && it.write.expected.modifiedMs;
        });
        std::optional<FolderWriteLock> lock;
        if (checks)
            lock.emplace(lockFile);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!staged[i])
                continue;
            const WriteCondition &expected = items[i].write.expected;
            try {
                const bool conditional = expected.absent || expected.modifiedMs;
                // Absence and time checks both replace only as expected, and an absence check
                // passes no time.
                if (files::commitStaged(*staged[i], conditional ? files::Replace::ifAsExpected : files::Replace::any,
                                        expected.absent ? std::nullopt : expected.modifiedMs)) {
                    out[i].modifiedMs = staged[i]->modifiedMs;
                } else {
                    out[i].kind = FileWriteResult::changed;
                }
            } catch (const Error &e) {
                out[i].kind = FileWriteResult::failed;
                out[i].error = QStringLiteral("Folder write: ") + e.text();
            }
        }
        return out;
    };
    auto job = syncworker::run(std::move(work));
    co_return co_await std::move(job);
}

// Moves the item into the trash instead of removing it; the folder itself is refused. A path that
// neither exists nor is a dangling link is done already.
QCoro::Task<void> LocalFolderStorage::deleteFile(QString path)
{
    const QString abs = resolve(path, "delete");
    if (path.isEmpty())
        throw Error(QStringLiteral("Folder delete: refusing to delete the folder itself"));
    const QString trash = dir_ + QLatin1Char('/') + QLatin1String(kTrashName);
    auto work = [abs, path, trash] {
        const QFileInfo info(abs);
        if (!info.exists() && !info.isSymLink())
            return;
        // Several deletions in the same millisecond share a stamp folder; an item already
        // there under that name gets a new stamp instead of being replaced.
        int64_t ms = QDateTime::currentMSecsSinceEpoch();
        QString target;
        for (;; ++ms) {
            // For "a/b.md" the target is trash/<stamp>/a/b.md; when that name is taken, ms grows
            // by one until a free stamp is found.
            target = trash + QLatin1Char('/') + trashStamp(ms) + QLatin1Char('/') + path;
            if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
                break;
        }
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent))
            throw Error(QStringLiteral("Folder delete: cannot create %1").arg(parent));
        // A file rename is tried first, then a directory rename, so both files and folders move.
        if (!QFile::rename(abs, target) && !QDir().rename(abs, target))
            throw Error(QStringLiteral("Folder delete: cannot move %1 to the folder's trash").arg(path));
    };
    auto job5 = syncworker::run(std::move(work));
    co_await std::move(job5);
}

// No time when nothing exists at the path; otherwise the file's modification time in ms.
QCoro::Task<std::optional<int64_t>> LocalFolderStorage::lastModified(QString path)
{
    const QString abs = resolve(path, "stat");
    auto work = [abs]() -> std::optional<int64_t> {
        if (!QFileInfo::exists(abs))
            return std::nullopt;
        return sync_paths::modifiedMs(abs);
    };
    auto job6 = syncworker::run(std::move(work));
    co_return co_await std::move(job6);
}

// Removes each stamp folder older than deletedBeforeMs and counts them. With deletedBeforeMs 1000,
// a stamp at 999 ms goes and one at 1000 ms stays.
QCoro::Task<int> LocalFolderStorage::purgeTrash(int64_t deletedBeforeMs)
{
    resolve(QString(), "purge");
    const QString trash = dir_ + QLatin1Char('/') + QLatin1String(kTrashName);
    auto work = [trash, deletedBeforeMs] {
        if (!QFileInfo(trash).isDir())
            return 0;
        int purged = 0;
        // Hidden is included so names starting with a dot are seen too; names that do not parse as
        // stamps are skipped below.
        const QStringList names = QDir(trash).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : names) {
            const auto at = parseTrashStamp(name);
            // Only what this storage put there, by the name it gave, is ever purged.
            if (!at || *at >= deletedBeforeMs)
                continue;
            // The first failure throws and ends the purge; folders already removed stay removed.
            if (!QDir(trash + QLatin1Char('/') + name).removeRecursively())
                throw Error(QStringLiteral("Folder trash: cannot purge %1").arg(name));
            ++purged;
        }
        return purged;
    };
    auto job7 = syncworker::run(std::move(work));
    co_return co_await std::move(job7);
}

} // namespace quillon
