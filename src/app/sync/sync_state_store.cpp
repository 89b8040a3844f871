/*
 * Keeps per-cloud file baselines and seen folders as key/value rows in sync_state, each key being
 * a prefix plus a relative path. Every reader goes through rowsWithPrefix, which scans the
 * half-open key range [prefix, prefixEnd(prefix)). Each writer batches its rows into one
 * transaction. Removing files and removing folders both end in removeKeys. statusIndex merges
 * several clouds into one map and list for display.
 */
#include "sync/sync_state_store.h"

#include "util/sqlite.h"

namespace quillon {

namespace {

// The smallest text greater than every text that begins with prefix: the prefix with its
// last UTF-16 unit raised by one. Every prefix used here ends in ":", so no unit overflows.
QString prefixEnd(const QString &prefix)
{
    QString end = prefix;
    // Example: "sync:a:" becomes "sync:a;", since ';' follows ':' by one code unit. An empty
    // prefix would leave back() nothing to read, and every caller here passes a non-empty one.
    end[end.size() - 1] = QChar(char16_t(end.back().unicode() + 1));
    return end;
}

} // namespace

QString SyncStateStore::filePrefix(const QString &cloudId) { return QStringLiteral("sync:") + cloudId + QLatin1Char(':'); }

QString SyncStateStore::dirPrefix(const QString &cloudId) { return QStringLiteral("dirs:") + cloudId + QLatin1Char(':'); }

QString SyncStateStore::formatBaseline(const Baseline &b)
{
    return QString::number(b.local) + QLatin1Char(':') + QString::number(b.remote);
}

std::optional<Baseline> SyncStateStore::parseBaseline(const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    // A second colon anywhere is refused, so "1:2:3" is no baseline. "12:" and ":5" fail below,
    // because an empty side does not convert.
    if (colon < 0 || value.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return std::nullopt;
    bool okLocal = false, okRemote = false;
    const int64_t local = value.left(colon).toLongLong(&okLocal);
    const int64_t remote = value.mid(colon + 1).toLongLong(&okRemote);
    if (!okLocal || !okRemote)
        return std::nullopt;
    return Baseline{local, remote};
}

std::vector<std::pair<QString, QString>> SyncStateStore::rowsWithPrefix(const QString &prefix)
{
    Statement st(db_, QStringLiteral("SELECT key, value FROM sync_state WHERE key >= ? AND key < ? ORDER BY key"));
    st.bindAll(prefix, prefixEnd(prefix));
    std::vector<std::pair<QString, QString>> out;
    while (st.step())
        out.emplace_back(st.text(0), st.text(1));
    return out;
}

QHash<QString, QString> SyncStateStore::fileBaselines(const QString &cloudId)
{
    const QString prefix = filePrefix(cloudId);
    QHash<QString, QString> out;
    for (auto &[key, value] : rowsWithPrefix(prefix))
        out.insert(key.mid(prefix.size()), value);
    return out;
}

std::optional<Baseline> SyncStateStore::baseline(const QString &cloudId, const QString &path)
{
    Statement st(db_, QStringLiteral("SELECT value FROM sync_state WHERE key = ?"));
    st.bind(1, fileKey(cloudId, path));
    if (!st.step())
        return std::nullopt;
    // A row whose value does not parse gives nullopt, the same answer as no row at all.
    return parseBaseline(st.text(0));
}

QStringList SyncStateStore::dirs(const QString &cloudId)
{
    const QString prefix = dirPrefix(cloudId);
    QStringList out;
    for (auto &[key, value] : rowsWithPrefix(prefix))
        out << key.mid(prefix.size());
    return out;
}

void SyncStateStore::putBaselines(const QString &cloudId, const std::vector<std::pair<QString, Baseline>> &rows)
{
    // An empty batch returns before any transaction is opened.
    if (rows.empty())
        return;
    Transaction tx(db_);
    Statement put(db_, QStringLiteral("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, ?)"));
    for (const auto &[path, b] : rows) {
        // One prepared statement is reset and rebound for each row. INSERT OR REPLACE overwrites
        // an earlier baseline for the same path instead of failing.
        put.reset();
        put.bindAll(fileKey(cloudId, path), formatBaseline(b)).exec();
    }
    // The rows of one call are committed together here.
    tx.commit();
}

void SyncStateStore::removeKeys(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    Transaction tx(db_);
    Statement del(db_, QStringLiteral("DELETE FROM sync_state WHERE key = ?"));
    for (const QString &k : keys) {
        del.reset();
        del.bindAll(k).exec();
    }
    tx.commit();
}

void SyncStateStore::removeFiles(const QString &cloudId, const QStringList &paths)
{
    QStringList keys;
    for (const QString &p : paths)
        keys << fileKey(cloudId, p);
    removeKeys(keys);
}

void SyncStateStore::putDirs(const QString &cloudId, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    Transaction tx(db_);
    Statement put(db_, QStringLiteral("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, '1')"));
    for (const QString &p : paths) {
        put.reset();
        put.bindAll(dirKey(cloudId, p)).exec();
    }
    tx.commit();
}

void SyncStateStore::removeDirs(const QString &cloudId, const QStringList &paths)
{
    QStringList keys;
    for (const QString &p : paths)
        keys << dirKey(cloudId, p);
    removeKeys(keys);
}

std::pair<std::map<QString, int64_t>, QStringList> SyncStateStore::statusIndex(const QStringList &cloudIds)
{
    std::map<QString, int64_t> files;
    QStringList dirList;
    for (const QString &id : cloudIds) {
        const QString fp = filePrefix(id);
        for (auto &[key, value] : rowsWithPrefix(fp)) {
            bool ok = false;
            // Only the local half of "local:remote" is kept: "1500:42" yields 1500, and a value
            // whose first part is not a number yields 0.
            const int64_t ms = value.section(QLatin1Char(':'), 0, 0).toLongLong(&ok);
            files[key.mid(fp.size())] = ok ? ms : 0;
        }
        // Folder paths are appended per cloud without merging, so a folder known to two clouds
        // appears twice.
        dirList << dirs(id);
    }
    return {std::move(files), std::move(dirList)};
}

} // namespace quillon
