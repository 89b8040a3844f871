#pragma once
// The one interface through which the application talks to a cloud drive. Paths that cross
// it are library-relative: "/"-separated, no leading "/", "" being the cloud root folder.
#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

#include "util/errors.h"

namespace quillon {

struct RemoteEntry {
    QString path; // library-relative path of the item
    bool isDir = false;
    std::optional<int64_t> modifiedMs; // absent when the listing has no parseable time

    bool operator==(const RemoteEntry &) const = default;
};

// Raised first thing by every operation but id/isConnected/disconnect when no token is held.
class CloudAuthRequired : public Error {
public:
    explicit CloudAuthRequired(const QString &serviceName)
        : Error(QStringLiteral("Cloud auth required: ") + serviceName), service_(serviceName) {}
    const QString &serviceName() const { return service_; }

private:
    QString service_;
};

// For a storage that cannot find its root folder and must not create it.
class CloudFolderMissing : public Error {
public:
    explicit CloudFolderMissing(const QString &folder)
        : Error(QStringLiteral("Cloud folder missing: ") + folder), folder_(folder) {}
    const QString &folderName() const { return folder_; }

private:
    QString folder_;
};

// What a conditional write expects at its path: no item (a new note must never replace one
// that appeared since the listing), or the item as the listing showed it, by its modification
// time. An item whose listing had no time cannot be checked and is replaced.
struct WriteCondition {
    bool absent = false;
    std::optional<int64_t> modifiedMs;

    static WriteCondition newItem() { return {true, std::nullopt}; }
    static WriteCondition unchangedSince(std::optional<int64_t> ms) { return {false, ms}; }
};

// Raised by a conditional write that found the item otherwise than expected; nothing was
// written.
class CloudItemChanged : public Error {
public:
    explicit CloudItemChanged(const QString &path)
        : Error(QStringLiteral("Cloud item changed meanwhile: ") + path), path_(path) {}
    const QString &path() const { return path_; }

private:
    QString path_;
};

// One write of a batch, and what came of it.
struct FileWrite {
    QString path;
    QByteArray bytes;
    std::optional<int64_t> modifiedMs; // the edit time to keep
    WriteCondition expected;
};
struct FileWriteResult {
    enum Kind {
        written, // modifiedMs: the time the item now has; none when unknown
        changed, // the item was not as expected; nothing written
        failed,  // error says why; nothing is known about the item
    } kind = written;
    std::optional<int64_t> modifiedMs;
    QString error;
};

class CloudStorage {
public:
    virtual ~CloudStorage() = default;

    // "google-drive", "yandex-disk", or another fixed id; part of sync state keys.
    virtual QString id() const = 0;
    // True while an access token is held; makes no request.
    virtual bool isConnected() const = 0;
    // Finds or creates the cloud root folder; answers its name.
    virtual QCoro::Task<QString> ensureRootFolder() = 0;
    // Creates the folder and missing ancestors; an existing folder is no error.
    virtual QCoro::Task<void> ensureDir(QString path) = 0;
    // Direct children of a folder, every page of the listing. A listing that cannot be read
    // fails: an empty result always means an empty folder.
    virtual QCoro::Task<std::vector<RemoteEntry>> list(QString path) = 0;
    virtual QCoro::Task<QByteArray> readFile(QString path) = 0;
    // Creates (with parent folders) or replaces the file.
    virtual QCoro::Task<void> writeFile(QString path, QByteArray bytes) = 0;
    // Moves a file or folder to the service's trash (never a permanent deletion); a missing
    // item is no error.
    virtual QCoro::Task<void> deleteFile(QString path) = 0;
    // The service's modification time, or none when missing or unreadable.
    virtual QCoro::Task<std::optional<int64_t>> lastModified(QString path) = 0;
    // Forgets credentials and cached ids in memory; makes no request.
    virtual void disconnect() = 0;

    // Optional abilities. The defaults fit a service that has none of them, so a storage that
    // only implements the operations above still works with the sync engine.

    // writeFile that keeps the edit time: a storage that can set the item's modification time
    // sets it to modifiedMs and answers the time it now holds, so "newer wins" compares edits
    // and not uploads, and no lastModified request is needed. None: the time is unknown.
    virtual QCoro::Task<std::optional<int64_t>> writeFileAt(QString path, QByteArray bytes,
                                                            std::optional<int64_t> modifiedMs)
    {
        Q_UNUSED(modifiedMs);
        co_await writeFile(std::move(path), std::move(bytes));
        co_return std::nullopt;
    }
    // writeFileAt only where the item is as the caller expects (see WriteCondition); else
    // fails with CloudItemChanged and writes nothing. The default asks lastModified first,
    // which leaves a short window between the check and the write; a storage with a
    // conditional write of its own (a create that refuses an existing name, an update that
    // names the version it replaces) closes it.
    virtual QCoro::Task<std::optional<int64_t>> writeFileIf(QString path, QByteArray bytes,
                                                            std::optional<int64_t> modifiedMs,
                                                            WriteCondition expected)
    {
        if (expected.absent || expected.modifiedMs) {
            const std::optional<int64_t> now = co_await lastModified(path);
            // An item gone since the listing is written again: nothing of anyone's is lost.
            if (now && (expected.absent || *now != *expected.modifiedMs))
                throw CloudItemChanged(path);
        }
        co_return co_await writeFileAt(std::move(path), std::move(bytes), modifiedMs);
    }
    // writeFileIf for several files, answered in order. The default writes them one after
    // another and stops at the first failure (the rest answer failed with its text); a
    // storage that can pay once per batch what it pays per write (a flush to disk) overrides
    // it.
    virtual QCoro::Task<std::vector<FileWriteResult>> writeFilesIf(std::vector<FileWrite> writes)
    {
        std::vector<FileWriteResult> out;
        out.reserve(writes.size());
        QString failure;
        for (FileWrite &w : writes) {
            FileWriteResult r;
            if (!failure.isEmpty()) {
                r.kind = FileWriteResult::failed;
                r.error = failure;
                out.push_back(std::move(r));
                continue;
            }
            try {
                r.modifiedMs = co_await writeFileIf(w.path, std::move(w.bytes), w.modifiedMs, w.expected);
            } catch (const CloudItemChanged &) {
                r.kind = FileWriteResult::changed;
            } catch (const Error &e) {
                r.kind = FileWriteResult::failed;
                r.error = failure = e.text();
            }
            out.push_back(std::move(r));
        }
        co_return out;
    }
    // Empties the storage's own trash of what was deleted before the given instant (ms since
    // the epoch); answers how many items went. Services that purge their trash themselves
    // keep the default.
    virtual QCoro::Task<int> purgeTrash(int64_t deletedBeforeMs)
    {
        Q_UNUSED(deletedBeforeMs);
        co_return 0;
    }
    // The directory of this computer that holds the mirror, for a storage that is one; the
    // engine refuses a mirror inside the library or a library inside the mirror.
    virtual std::optional<QString> localDirectory() const { return std::nullopt; }
};

// Names that begin with "." are never items of the mirror: they belong to the storage or to
// other tools (trash and version folders, temporary files). The engine neither lists, pulls
// in nor deletes them, on either side.
inline bool isHiddenName(const QString &name) { return name.startsWith(QLatin1Char('.')); }

} // namespace quillon
