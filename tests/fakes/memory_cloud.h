#pragma once
// A CloudStorage held in memory, for tests of everything that talks to a cloud without
// HTTP: the history and search merges, the sync engine's decisions, attachment fetches.
// It keeps the contract as the real storages do — CloudAuthRequired first thing while
// disconnected, "service op: status body" errors, a failing read of a missing file, a
// quiet delete of a missing item — and adds switches to inject faults and latency and
// counters to see what was asked.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include "sync/cloud_storage.h"

namespace quillon::test {

class MemoryCloudStorage : public CloudStorage {
public:
    enum class Op { EnsureRootFolder, EnsureDir, List, ReadFile, WriteFile, DeleteFile, LastModified };

    // id: "google-drive" or "yandex-disk" (or any other); the display name, which
    // CloudAuthRequired carries, follows from it ("Google Drive", "Яндекс.Диск", else the id).
    // Like Yandex Disk, a "yandex-disk" storage fails to list a missing folder (404); the
    // others answer an empty list, like Google Drive. Starts connected.
    explicit MemoryCloudStorage(QString id = QStringLiteral("google-drive"),
                                QString rootFolderName = QStringLiteral("Quillon"));

    // CloudStorage
    QString id() const override { return id_; }
    bool isConnected() const override { return connected_; }
    QCoro::Task<QString> ensureRootFolder() override;
    QCoro::Task<void> ensureDir(QString path) override;
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override;
    QCoro::Task<QByteArray> readFile(QString path) override;
    QCoro::Task<void> writeFile(QString path, QByteArray bytes) override;
    QCoro::Task<void> deleteFile(QString path) override;
    QCoro::Task<std::optional<int64_t>> lastModified(QString path) override;
    void disconnect() override { connected_ = false; }

    // Gives the storage a token again.
    void connect() { connected_ = true; }
    const QString &displayName() const { return displayName_; }

    // Contents, seen from the test, without faults, latency or counting. Paths are
    // library-relative. putFile creates missing parent folders.
    void putFile(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs = std::nullopt);
    void putDir(const QString &path);
    std::optional<QByteArray> file(const QString &path) const;
    bool hasFile(const QString &path) const { return files_.contains(path); }
    bool hasDir(const QString &path) const { return dirs_.contains(path); }
    // Sets the service time of an existing file or folder.
    void setModified(const QString &path, std::optional<int64_t> modifiedMs);
    QStringList filePaths() const { return files_.keys(); }
    QStringList dirPaths() const { return dirs_.keys(); }
    // Paths moved to the trash by deleteFile, in order.
    const QStringList &trashed() const { return trashed_; }
    bool rootFolderExists() const { return rootExists_; }

    // When false, ensureRootFolder raises CloudFolderMissing while the root does not exist
    // (the contract's storage that must not create its root).
    void setCreatesRootFolder(bool creates) { createsRoot_ = creates; }
    // Overrides the missing-folder behaviour of list chosen from the id.
    void setListOfMissingFolderFails(bool fails) { listMissingFails_ = fails; }
    // Time stamped on writes and new folders; the local clock by default.
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    // Every operation waits this long (on the event loop) before it acts, so callers'
    // tasks can interleave as they do over a network.
    void setLatency(std::chrono::milliseconds latency) { latency_ = latency; }

    // Fault injection: the next `times` calls of op (every call when times < 0) whose path
    // is onlyPath (any path when none) fail with a general error "<name> <op>: <status>
    // <body>", before they change anything. Faults are consumed in the order they were added.
    void failOn(Op op, int status = 500, QString body = QStringLiteral("injected fault"), int times = -1,
                std::optional<QString> onlyPath = std::nullopt);
    void clearFaults() { faults_.clear(); }

    // How many times op was called (faulted and refused calls included) and with which paths.
    int calls(Op op) const { return calls_.value(op); }
    QStringList callPaths(Op op) const { return callPaths_.value(op); }
    void resetCounters();

private:
    struct Fault {
        Op op;
        int status;
        QString body;
        int remaining; // < 0: forever
        std::optional<QString> path;
    };
    struct FileItem {
        QByteArray bytes;
        std::optional<int64_t> modifiedMs;
    };

    // Counting, latency, the auth check and injected faults, in that order.
    QCoro::Task<void> enter(Op op, QString path);
    [[noreturn]] void fail(Op op, int status, const QString &body) const;
    void addDirs(const QString &path, std::optional<int64_t> modifiedMs);
    static QString parentOf(const QString &path);
    static QString opName(Op op);

    QString id_;
    QString displayName_;
    QString rootFolderName_;
    bool connected_ = true;
    bool rootExists_ = false;
    bool createsRoot_ = true;
    bool listMissingFails_ = false;
    std::function<int64_t()> clock_;
    std::chrono::milliseconds latency_{0};
    QMap<QString, FileItem> files_;
    QMap<QString, std::optional<int64_t>> dirs_; // every folder but the root ""
    QStringList trashed_;
    std::vector<Fault> faults_;
    QHash<Op, int> calls_;
    QHash<Op, QStringList> callPaths_;
};

} // namespace quillon::test
