/*
 * Keeps files and folders in two ordered maps keyed by library-relative paths, with the root as
 * the empty path, and answers each CloudStorage call from them. Every operation first passes
 * enter, which records the call and its path, sleeps the latency, throws CloudAuthRequired when
 * disconnected, and then throws the first matching injected fault, so a refused call changes
 * nothing. Writes and new folders take their time from the replaceable clock. putFile and putDir
 * fill the maps directly, without counting or faults. Errors read like "Google Drive read: 404 not
 * found: a.md".
 */
#include "fakes/memory_cloud.h"

#include <QDateTime>

#include <QCoro/QCoroTimer>

namespace quillon::test {

MemoryCloudStorage::MemoryCloudStorage(QString id, QString rootFolderName)
    : id_(std::move(id)), rootFolderName_(std::move(rootFolderName)),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    if (id_ == QStringLiteral("google-drive"))
        displayName_ = QStringLiteral("Google Drive");
    else if (id_ == QStringLiteral("yandex-disk"))
        displayName_ = QStringLiteral("Яндекс.Диск");
    else
        displayName_ = id_;
    // Only "yandex-disk" fails when listing a missing folder; setListOfMissingFolderFails can
    // override this afterwards.
    listMissingFails_ = id_ == QStringLiteral("yandex-disk");
}

QString MemoryCloudStorage::opName(Op op)
{
    switch (op) {
    case Op::EnsureRootFolder:
        return QStringLiteral("root");
    case Op::EnsureDir:
        return QStringLiteral("mkdir");
    case Op::List:
        return QStringLiteral("list");
    case Op::ReadFile:
        return QStringLiteral("read");
    case Op::WriteFile:
        return QStringLiteral("write");
    case Op::DeleteFile:
        return QStringLiteral("delete");
    case Op::LastModified:
        return QStringLiteral("stat");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("?");
}

void MemoryCloudStorage::fail(Op op, int status, const QString &body) const
{
    throw Error(QStringLiteral("%1 %2: %3 %4").arg(displayName_, opName(op)).arg(status).arg(body));
}

QString MemoryCloudStorage::parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Example: "a/b/c.md" gives "a/b", and "a" gives "", the root, which ends the loop in addDirs.
    return slash < 0 ? QString() : path.left(slash);
}

void MemoryCloudStorage::failOn(Op op, int status, QString body, int times, std::optional<QString> onlyPath)
{
    faults_.push_back(Fault{op, status, std::move(body), times, std::move(onlyPath)});
}

void MemoryCloudStorage::resetCounters()
{
    calls_.clear();
    callPaths_.clear();
}

QCoro::Task<void> MemoryCloudStorage::enter(Op op, QString path)
{
    // Recording happens before the latency and the checks, so refused and faulted calls are
    // counted too.
    calls_[op] += 1;
    callPaths_[op] << path;
    if (latency_.count() > 0)
        co_await QCoro::sleepFor(latency_);
    // The auth check runs after the wait, so a disconnect made during the latency still refuses
    // the call.
    if (!connected_)
        throw CloudAuthRequired(displayName_);
    // Faults are tried in insertion order, and the first match throws, so at most one fault is
    // consumed per call. Faults with remaining 0 are skipped. A negative remaining is never
    // decremented, so that fault never runs out. Status and body are copied first because erasing
    // the fault invalidates the iterator.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->op != op || (it->path && *it->path != path) || it->remaining == 0)
            continue;
        const int status = it->status;
        const QString body = it->body;
        if (it->remaining > 0 && --it->remaining == 0)
            faults_.erase(it);
        fail(op, status, body);
    }
}

void MemoryCloudStorage::addDirs(const QString &path, std::optional<int64_t> modifiedMs)
{
    QString p = path;
    // Example: "a/b" inserts "a/b" and then "a", stopping at the root. Existing folders keep their
    // time. A file at any level raises 409 under the name "mkdir", even when the call came from
    // putFile or writeFile.
    while (!p.isEmpty()) {
        if (files_.contains(p))
            fail(Op::EnsureDir, 409, QStringLiteral("a file is in the way: ") + p);
        if (!dirs_.contains(p))
            dirs_.insert(p, modifiedMs);
        p = parentOf(p);
    }
}

void MemoryCloudStorage::putFile(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs)
{
    // Without a time, the clock stamps both the new parents and the file; a given time stamps both
    // instead.
    addDirs(parentOf(path), modifiedMs ? modifiedMs : clock_());
    files_.insert(path, FileItem{bytes, modifiedMs ? modifiedMs : clock_()});
}

void MemoryCloudStorage::putDir(const QString &path) { addDirs(path, clock_()); }

std::optional<QByteArray> MemoryCloudStorage::file(const QString &path) const
{
    const auto it = files_.constFind(path);
    if (it == files_.cend())
        return std::nullopt;
    return it->bytes;
}

void MemoryCloudStorage::setModified(const QString &path, std::optional<int64_t> modifiedMs)
{
    // Does nothing when the path is neither a file nor a folder.
    if (files_.contains(path))
        files_[path].modifiedMs = modifiedMs;
    else if (dirs_.contains(path))
        dirs_[path] = modifiedMs;
}

QCoro::Task<QString> MemoryCloudStorage::ensureRootFolder()
{
    co_await enter(Op::EnsureRootFolder, QString());
    // The root is tracked only by this flag. With createsRoot_ false, every call throws
    // CloudFolderMissing until a call is made with it true.
    if (!rootExists_) {
        if (!createsRoot_)
            throw CloudFolderMissing(rootFolderName_);
        rootExists_ = true;
    }
    co_return rootFolderName_;
}

QCoro::Task<void> MemoryCloudStorage::ensureDir(QString path)
{
    co_await enter(Op::EnsureDir, path);
    addDirs(path, clock_());
}

QCoro::Task<std::vector<RemoteEntry>> MemoryCloudStorage::list(QString path)
{
    co_await enter(Op::List, path);
    // The empty path is the root, which is never in dirs_, yet it is always listable.
    if (!path.isEmpty() && !dirs_.contains(path)) {
        if (listMissingFails_)
            fail(Op::List, 404, QStringLiteral("folder not found: ") + path);
        co_return std::vector<RemoteEntry>{};
    }
    std::vector<RemoteEntry> out;
    // Only direct children match: listing "a" yields "a/b" but not "a/b/c". Folders come first,
    // then files, each in key order.
    auto isChild = [&](const QString &p) { return parentOf(p) == path; };
    for (auto it = dirs_.cbegin(); it != dirs_.cend(); ++it)
        if (isChild(it.key()))
            out.push_back(RemoteEntry{it.key(), true, it.value()});
    for (auto it = files_.cbegin(); it != files_.cend(); ++it)
        if (isChild(it.key()))
            out.push_back(RemoteEntry{it.key(), false, it->modifiedMs});
    co_return out;
}

QCoro::Task<QByteArray> MemoryCloudStorage::readFile(QString path)
{
    co_await enter(Op::ReadFile, path);
    const auto it = files_.constFind(path);
    // fail never returns, so the dereference below runs only for a found file.
    if (it == files_.cend())
        fail(Op::ReadFile, 404, QStringLiteral("not found: ") + path);
    co_return it->bytes;
}

QCoro::Task<void> MemoryCloudStorage::writeFile(QString path, QByteArray bytes)
{
    co_await enter(Op::WriteFile, path);
    // An existing file at this path is simply replaced, bytes and time.
    if (path.isEmpty() || dirs_.contains(path))
        fail(Op::WriteFile, 409, QStringLiteral("not a file path: ") + path);
    // One timestamp serves both the created parents and the file.
    const int64_t now = clock_();
    addDirs(parentOf(path), now);
    files_.insert(path, FileItem{std::move(bytes), now});
}

QCoro::Task<void> MemoryCloudStorage::deleteFile(QString path)
{
    co_await enter(Op::DeleteFile, path);
    if (files_.remove(path) > 0) {
        trashed_ << path;
        co_return;
    }
    if (!dirs_.contains(path))
        co_return; // a missing item is no error
    // The slash keeps "a" from removing "ab". Only the folder itself is recorded in trashed_, not
    // its contents.
    const QString prefix = path + QLatin1Char('/');
    for (auto it = files_.begin(); it != files_.end();)
        it = it.key().startsWith(prefix) ? files_.erase(it) : std::next(it);
    for (auto it = dirs_.begin(); it != dirs_.end();)
        it = it.key().startsWith(prefix) ? dirs_.erase(it) : std::next(it);
    dirs_.remove(path);
    trashed_ << path;
}

QCoro::Task<std::optional<int64_t>> MemoryCloudStorage::lastModified(QString path)
{
    co_await enter(Op::LastModified, path);
    // Files are checked before folders; a missing path answers nullopt, the same as an unknown
    // time.
    if (const auto it = files_.constFind(path); it != files_.cend())
        co_return it->modifiedMs;
    if (const auto it = dirs_.constFind(path); it != dirs_.cend())
        co_return it.value();
    co_return std::nullopt;
}

} // namespace quillon::test
