#include "sync/sync_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "data/app_db.h"
#include "data/library_storage.h"
#include "sync/sync_paths.h"
#include "util/files.h"
#include "util/sqlite.h"

namespace quillon {

namespace {

bool isNoteFile(const QString &path) { return path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive); }

bool isExcludedLocal(const QString &rel)
{
    // A plain prefix test: ".trash-old.md" at the top is skipped as well.
    return rel.startsWith(QLatin1String(".trash")) || rel.startsWith(QLatin1String(".history"));
}

bool isUnder(const QString &path, const QString &dir)
{
    return path.size() > dir.size() && path.startsWith(dir) && path.at(dir.size()) == QLatin1Char('/');
}

std::optional<QString> tryText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A path for a log line: control characters (a NUL above all) shown escaped.
QString printable(const QString &path)
{
    QString out;
    for (QChar c : path) {
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// LIKE pattern matching exactly the keys that begin with prefix.
QString likePrefix(const QString &prefix)
{
    QString out;
    for (QChar c : prefix) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('%');
}

} // namespace

// Everything one cloud's pass knows about both trees. Lists keep the walk order, sets and
// maps answer "is it still there" after the deletion phases dropped entries.
struct SyncManager::Pass {
    QString id;
    QString root;
    QStringList localFileOrder;
    QSet<QString> localFiles;
    QStringList localDirOrder;
    QSet<QString> localDirs;
    QStringList remoteFileOrder;
    QHash<QString, RemoteEntry> remoteFiles;
    QStringList remoteDirOrder;
    QSet<QString> remoteDirs;
    QHash<QString, QString> baselines; // file path → stored value

    void walkLocal(const QString &absDir, const QString &relDir)
    {
        const QFileInfoList infos = QDir(absDir).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &info : infos) {
            if (info.isSymLink())
                continue;
            const QString rel = files::joinRel(relDir, info.fileName());
            if (isExcludedLocal(rel))
                continue;
            if (info.isDir()) {
                localDirOrder << rel;
                localDirs.insert(rel);
                walkLocal(info.absoluteFilePath(), rel);
            } else if (info.isFile() && isNoteFile(rel)) {
                localFileOrder << rel;
                localFiles.insert(rel);
            }
        }
    }
};

SyncManager::SyncManager(AppDb &db, LibraryStorage &library, ConflictResolver resolveConflict,
                         std::vector<CloudStorage *> clouds, QObject *parent)
    : QObject(parent), db_(db), library_(library), resolveConflict_(std::move(resolveConflict)),
      clouds_(std::move(clouds))
{
    qRegisterMetaType<SyncActivityPtr>();
}

SyncManager::~SyncManager() = default;

QCoro::Task<void> SyncManager::syncNow()
{
    if (running_)
        co_return;
    running_ = true;
    try {
        co_await lock_.synchronized([this] { return syncAll(); });
    } catch (...) {
        running_ = false;
        throw;
    }
}

void SyncManager::setInterval(std::optional<std::chrono::milliseconds> interval)
{
    interval_ = interval;
    if (timer_ || interval)
        start();
}

void SyncManager::start()
{
    if (timer_)
        timer_->stop();
    if (!interval_)
        return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { auto task = tick(); });
    }
    timer_->start(int(std::min<int64_t>(interval_->count(), std::numeric_limits<int>::max())));
}

QCoro::Task<void> SyncManager::tick()
{
    try {
        co_await syncNow();
    } catch (...) {
        // The next tick tries again; the pass has logged the failure.
    }
}

QCoro::Task<void> SyncManager::syncAll()
{
    libraryChanged_ = false;
    std::exception_ptr firstError;
    const std::vector<CloudStorage *> clouds = clouds_;
    for (CloudStorage *cloud : clouds) {
        if (!cloud->isConnected())
            continue;
        const QString id = cloud->id();
        log(id + QStringLiteral(": start"));
        try {
            co_await syncOne(cloud);
            log(id + QStringLiteral(": done"));
        } catch (...) {
            log(id + QStringLiteral(": FAILED: ") + currentExceptionText());
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    try {
        if (libraryChanged_)
            library_.rescan();
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    if (firstError)
        std::rethrow_exception(firstError);
}

QCoro::Task<void> SyncManager::syncOne(CloudStorage *cloud)
{
    Pass pass;
    pass.id = cloud->id();
    pass.root = QDir::cleanPath(library_.libraryRoot());
    if (!QFileInfo(pass.root).isDir())
        co_return;
    const QString &id = pass.id;
    const QString &root = pass.root;
    const QString filePrefix = QStringLiteral("sync:") + id + QLatin1Char(':');
    const QString dirPrefix = QStringLiteral("dirs:") + id + QLatin1Char(':');

    // Phase 1: local walk, without following links, leaving out the trash and the history.
    pass.walkLocal(root, QString());

    // Phase 2: remote walk, depth first.
    co_await walkRemote(cloud, QString(), pass);

    // Phase 3: files deleted on one side since their baseline. A deletion wins over a change
    // on the other side; the key goes only when a later pass finds the file on neither side.
    {
        QStringList keys;
        Statement st(db_.open(), QStringLiteral("SELECT key, value FROM sync_state WHERE key LIKE ? ESCAPE '\\' "
                                                "ORDER BY key"));
        st.bind(1, likePrefix(filePrefix));
        while (st.step()) {
            const QString key = st.text(0);
            if (!key.startsWith(filePrefix))
                continue; // LIKE ignores letter case
            const QString path = key.mid(filePrefix.size());
            keys << path;
            pass.baselines.insert(path, st.text(1));
        }
        for (const QString &k : std::as_const(keys)) {
            const bool local = pass.localFiles.contains(k);
            const bool remote = pass.remoteFiles.contains(k);
            if (local && !remote) {
                if (!sync_paths::resolveInside(root, k)) {
                    log(id + QStringLiteral(": skipped unsafe path ") + printable(k));
                    continue;
                }
                library_.trashByRelPath(k);
                pass.localFiles.remove(k);
                libraryChanged_ = true;
            } else if (!local && remote) {
                co_await cloud->deleteFile(k);
                pass.remoteFiles.remove(k);
            } else if (!local && !remote) {
                removeState(filePrefix + k);
                pass.baselines.remove(k);
            }
        }
    }

    // Phase 4: folders deleted on one side, deepest first so a parent is judged after its
    // children went.
    QStringList dirKeys = keysWithPrefix(dirPrefix);
    const QSet<QString> storedDirs(dirKeys.begin(), dirKeys.end());
    std::stable_sort(dirKeys.begin(), dirKeys.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &d : std::as_const(dirKeys)) {
        const bool local = pass.localDirs.contains(d);
        const bool remote = pass.remoteDirs.contains(d);
        if (local && !remote) {
            const auto abs = sync_paths::resolveInside(root, d);
            if (!abs) {
                log(id + QStringLiteral(": skipped unsafe path ") + printable(d));
                continue;
            }
            QDir dir(*abs);
            // A folder that still holds anything (say, a note created since) stays and is
            // created again in the cloud by phase 5.
            if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                continue;
            if (dir.exists() && !dir.removeRecursively())
                throw Error(QStringLiteral("cannot delete folder %1").arg(d));
            pass.localDirs.remove(d);
            for (auto it = pass.localDirs.begin(); it != pass.localDirs.end();)
                it = isUnder(*it, d) ? pass.localDirs.erase(it) : std::next(it);
            libraryChanged_ = true;
        } else if (!local && remote) {
            try {
                co_await cloud->deleteFile(d);
            } catch (...) {
                // Folder deletions are best effort; the folder key keeps the decision.
            }
            pass.remoteDirs.remove(d);
            for (auto it = pass.remoteDirs.begin(); it != pass.remoteDirs.end();)
                it = isUnder(*it, d) ? pass.remoteDirs.erase(it) : std::next(it);
            for (auto it = pass.remoteFiles.begin(); it != pass.remoteFiles.end();)
                it = isUnder(it.key(), d) ? pass.remoteFiles.erase(it) : std::next(it);
        } else if (!local && !remote) {
            removeState(dirPrefix + d);
        }
    }

    // Phase 5: folders that exist on one side only are created on the other.
    for (const QString &d : std::as_const(pass.localDirOrder)) {
        if (pass.localDirs.contains(d) && !pass.remoteDirs.contains(d))
            co_await cloud->ensureDir(d);
    }
    for (const QString &d : std::as_const(pass.remoteDirOrder)) {
        if (!pass.remoteDirs.contains(d) || pass.localDirs.contains(d))
            continue;
        const auto abs = sync_paths::resolveInside(root, d);
        if (!abs) {
            log(id + QStringLiteral(": skipped unsafe path ") + printable(d));
            continue;
        }
        if (!QDir().mkpath(*abs))
            throw Error(QStringLiteral("cannot create folder %1").arg(d));
        libraryChanged_ = true;
    }

    // Phase 6: every folder present on either side is remembered.
    {
        Database &db = db_.open();
        Transaction tx(db);
        Statement put(db, QStringLiteral("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, '1')"));
        auto store = [&](const QString &d) {
            if (storedDirs.contains(d))
                return;
            put.bind(1, dirPrefix + d);
            put.exec();
            put.reset();
        };
        for (const QString &d : std::as_const(pass.localDirOrder))
            if (pass.localDirs.contains(d))
                store(d);
        for (const QString &d : std::as_const(pass.remoteDirOrder))
            if (pass.remoteDirs.contains(d))
                store(d);
        tx.commit();
    }

    // Phase 7: files, local walk order first, then what only the cloud holds.
    QStringList order;
    order.reserve(pass.localFileOrder.size() + pass.remoteFileOrder.size());
    for (const QString &p : std::as_const(pass.localFileOrder))
        if (pass.localFiles.contains(p))
            order << p;
    for (const QString &p : std::as_const(pass.remoteFileOrder))
        if (pass.remoteFiles.contains(p) && !pass.localFiles.contains(p))
            order << p;
    for (const QString &p : std::as_const(order)) {
        const bool local = pass.localFiles.contains(p);
        const auto remote = pass.remoteFiles.constFind(p);
        const QString abs = root + QLatin1Char('/') + p;
        if (local && remote == pass.remoteFiles.constEnd()) {
            co_await upload(cloud, p, abs);
            continue;
        }
        if (!local) {
            const auto safe = sync_paths::resolveInside(root, p);
            if (!safe) {
                log(id + QStringLiteral(": skipped unsafe path ") + printable(p));
                continue;
            }
            co_await download(cloud, p, *safe, remote->modifiedMs, std::nullopt);
            continue;
        }
        const auto localMs = sync_paths::modifiedMs(abs);
        if (!localMs)
            continue; // gone since the walk; the next pass sees the deletion
        const int64_t remoteMs = remote->modifiedMs.value_or(0);
        std::optional<Baseline> b;
        const auto stored = pass.baselines.constFind(p);
        if (stored != pass.baselines.constEnd())
            b = parseBaseline(stored.value());
        if (b) {
            const bool localChanged = *localMs != b->local;
            const bool remoteChanged = remoteMs != b->remote;
            if (localChanged && remoteChanged)
                co_await resolve(cloud, p, abs, *localMs, remoteMs);
            else if (localChanged)
                co_await upload(cloud, p, abs);
            else if (remoteChanged)
                co_await download(cloud, p, abs, remoteMs, *localMs);
        } else if (std::llabs(*localMs - remoteMs) < 1000) {
            co_await saveBaseline(cloud, p, *localMs, remoteMs);
        } else {
            co_await resolve(cloud, p, abs, *localMs, remoteMs);
        }
    }
}

QCoro::Task<void> SyncManager::walkRemote(CloudStorage *cloud, QString folder, Pass &pass)
{
    const std::vector<RemoteEntry> entries = co_await cloud->list(folder);
    const QString expectedPrefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    for (const RemoteEntry &e : entries) {
        // Only a direct child with a plain name is taken: anything else could write outside
        // the library or make the walk go round in circles.
        const QString name = e.path.mid(expectedPrefix.size());
        if (!e.path.startsWith(expectedPrefix) || !sync_paths::isSafeRelative(e.path) ||
            name.contains(QLatin1Char('/'))) {
            log(pass.id + QStringLiteral(": skipped unsafe remote path ") + printable(e.path));
            continue;
        }
        if (e.isDir) {
            if (pass.remoteDirs.contains(e.path))
                continue;
            pass.remoteDirOrder << e.path;
            pass.remoteDirs.insert(e.path);
            co_await walkRemote(cloud, e.path, pass);
        } else if (isNoteFile(e.path) && !pass.remoteFiles.contains(e.path)) {
            pass.remoteFileOrder << e.path;
            pass.remoteFiles.insert(e.path, e);
        }
    }
}

QCoro::Task<void> SyncManager::upload(CloudStorage *cloud, QString path, QString absPath)
{
    const SyncActivityPtr record = publish(cloud->id(), SyncOp::upload, path);
    try {
        // The baseline keeps the time of the bytes sent: a save made while the upload is on
        // its way shows up as a local change at the next pass instead of being lost.
        const auto localMs = sync_paths::modifiedMs(absPath);
        if (!localMs)
            throw Error(QStringLiteral("cannot read %1").arg(path));
        const QByteArray bytes = files::readAll(absPath);
        co_await cloud->writeFile(path, bytes);
        co_await saveBaseline(cloud, path, *localMs, std::nullopt);
    } catch (...) {
        finish(record, SyncStatus::failed);
        throw;
    }
    finish(record, SyncStatus::done);
}

QCoro::Task<void> SyncManager::download(CloudStorage *cloud, QString path, QString absPath,
                                        std::optional<int64_t> remoteMs, std::optional<int64_t> expectedLocalMs)
{
    const SyncActivityPtr record = publish(cloud->id(), SyncOp::download, path);
    try {
        const QByteArray bytes = co_await cloud->readFile(path);
        // A save made while the bytes were on their way wins: the next pass compares again.
        if (sync_paths::modifiedMs(absPath) != expectedLocalMs) {
            log(cloud->id() + QStringLiteral(": ") + printable(path) +
                QStringLiteral(" changed locally during the download; left for the next pass"));
            finish(record, SyncStatus::failed);
            co_return;
        }
        files::writeAtomic(absPath, bytes);
        const auto localMs = sync_paths::modifiedMs(absPath);
        if (!localMs)
            throw Error(QStringLiteral("cannot read %1").arg(path));
        co_await saveBaseline(cloud, path, *localMs, remoteMs);
    } catch (...) {
        finish(record, SyncStatus::failed);
        throw;
    }
    finish(record, SyncStatus::done);
}

QCoro::Task<void> SyncManager::resolve(CloudStorage *cloud, QString path, QString absPath, int64_t localMs,
                                       int64_t remoteMs)
{
    const auto readMs = sync_paths::modifiedMs(absPath);
    const QByteArray localBytes = files::readAll(absPath);
    const QByteArray remoteBytes = co_await cloud->readFile(path);
    const ConflictChoice choice =
        co_await resolveConflict_(path, localMs, remoteMs, tryText(localBytes), tryText(remoteBytes));
    if (choice == ConflictChoice::useLocal) {
        co_await cloud->writeFile(path, localBytes);
        co_await saveBaseline(cloud, path, readMs.value_or(localMs), std::nullopt);
        co_return;
    }
    // The question may have stayed open for a while; an edit made meanwhile is not overwritten.
    if (sync_paths::modifiedMs(absPath) != readMs) {
        log(cloud->id() + QStringLiteral(": ") + printable(path) +
            QStringLiteral(" changed locally while its conflict was open; left for the next pass"));
        co_return;
    }
    files::writeAtomic(absPath, remoteBytes);
    const auto written = sync_paths::modifiedMs(absPath);
    if (!written)
        throw Error(QStringLiteral("cannot read %1").arg(path));
    co_await saveBaseline(cloud, path, *written, remoteMs);
}

QCoro::Task<void> SyncManager::saveBaseline(CloudStorage *cloud, QString path, int64_t localMs,
                                            std::optional<int64_t> remoteMs)
{
    if (!remoteMs)
        remoteMs = co_await cloud->lastModified(path);
    putState(QStringLiteral("sync:") + cloud->id() + QLatin1Char(':') + path,
             QString::number(localMs) + QLatin1Char(':') + QString::number(remoteMs.value_or(0)));
}

SyncActivityPtr SyncManager::publish(const QString &cloudId, SyncOp op, const QString &path)
{
    auto record = std::make_shared<SyncActivity>();
    record->cloudId = cloudId;
    record->op = op;
    record->path = path;
    record->status = SyncStatus::running;
    record->at = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT activity(record);
    return record;
}

void SyncManager::finish(const SyncActivityPtr &record, SyncStatus status)
{
    record->status = status;
    Q_EMIT activity(record);
}

std::optional<SyncManager::Baseline> SyncManager::parseBaseline(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okLocal = false, okRemote = false;
    const int64_t local = parts[0].toLongLong(&okLocal);
    const int64_t remote = parts[1].toLongLong(&okRemote);
    if (!okLocal || !okRemote)
        return std::nullopt;
    return Baseline{local, remote};
}

QStringList SyncManager::keysWithPrefix(const QString &prefix)
{
    Statement st(db_.open(), QStringLiteral("SELECT key FROM sync_state WHERE key LIKE ? ESCAPE '\\' ORDER BY key"));
    st.bind(1, likePrefix(prefix));
    QStringList out;
    while (st.step()) {
        const QString key = st.text(0);
        if (key.startsWith(prefix))
            out << key.mid(prefix.size());
    }
    return out;
}

void SyncManager::putState(const QString &key, const QString &value)
{
    db_.open().exec(QStringLiteral("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, ?)"), key, value);
}

void SyncManager::removeState(const QString &key)
{
    db_.open().exec(QStringLiteral("DELETE FROM sync_state WHERE key = ?"), key);
}

void SyncManager::log(const QString &line) const
{
    std::printf("[sync] %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace quillon
