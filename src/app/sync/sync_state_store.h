#pragma once
// The sync engine's memory of the last agreement, in table sync_state of the library
// database. This class is the one owner of the key formats and of their SQL:
//
//   "sync:" + cloud id + ":" + file path   = localMs + ":" + remoteMs   (file baseline)
//   "dirs:" + cloud id + ":" + folder path = "1"                        (folder seen)
//
// Prefix lookups are exact ranges over the primary key (key >= prefix AND key < prefix
// with its last character raised by one), so they are letter-case exact and use the index.
// A store works on the connection it is given: the engine's worker thread passes its own.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

class Database;

struct Baseline {
    int64_t local = 0;
    int64_t remote = 0; // 0 when the cloud gave no time
    bool operator==(const Baseline &) const = default;
};

class SyncStateStore {
public:
    explicit SyncStateStore(Database &db) : db_(db) {}

    static QString filePrefix(const QString &cloudId);
    static QString dirPrefix(const QString &cloudId);
    static QString fileKey(const QString &cloudId, const QString &path) { return filePrefix(cloudId) + path; }
    static QString dirKey(const QString &cloudId, const QString &path) { return dirPrefix(cloudId) + path; }
    static QString formatBaseline(const Baseline &b);
    // Exactly two decimal integers separated by ":"; anything else is no baseline.
    static std::optional<Baseline> parseBaseline(const QString &value);

    // File path → stored value, for one cloud.
    QHash<QString, QString> fileBaselines(const QString &cloudId);
    std::optional<Baseline> baseline(const QString &cloudId, const QString &path);
    QStringList dirs(const QString &cloudId);

    // Each call is one transaction.
    void putBaselines(const QString &cloudId, const std::vector<std::pair<QString, Baseline>> &rows);
    void removeFiles(const QString &cloudId, const QStringList &paths);
    void putDirs(const QString &cloudId, const QStringList &paths);
    void removeDirs(const QString &cloudId, const QStringList &paths);

    // For the notes list's cloud marks: over the given clouds (a later one overwrites an
    // earlier one's entry), the local time last synchronised per file path and the set of
    // folder paths.
    std::pair<std::map<QString, int64_t>, QStringList> statusIndex(const QStringList &cloudIds);

private:
    // (key, value) of every row whose key begins with prefix, in key order.
    std::vector<std::pair<QString, QString>> rowsWithPrefix(const QString &prefix);
    void removeKeys(const QStringList &keys);

    Database &db_;
};

} // namespace quillon
