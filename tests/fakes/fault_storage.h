#pragma once
// A CloudStorage decorator for tests: counts the calls per operation, can fail a chosen call,
// hold every call for a while (so a pass stays in progress), and strip modification times from
// listings and lastModified, as a service that gives none would.
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>

#include "sync/cloud_storage.h"

namespace quillon::test {

class FaultStorage : public CloudStorage {
public:
    explicit FaultStorage(CloudStorage &inner, QString id = {});

    // Fails the nth call (1-based, counted from now) of operation op ("list", "readFile",
    // "writeFile", "deleteFile", "ensureDir", "lastModified") with an Error of that text.
    void failCall(const QString &op, int nth, const QString &message = QStringLiteral("injected failure"));
    // Fails every call of op whose path equals path.
    void failPath(const QString &op, const QString &path, const QString &message = QStringLiteral("injected failure"));
    void clearFaults();
    // Every operation first waits this long on the event loop.
    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    void setDropTimes(bool drop) { dropTimes_ = drop; }
    void setConnected(bool connected) { connected_ = connected; }
    // Called as each operation begins (after the delay), before the storage acts: lets a test
    // change the library at an exact point of a pass.
    std::function<void(const QString &op, const QString &path)> onEnter;

    int calls(const QString &op) const { return calls_.value(op); }
    // Calls of every operation that touches one file (all but list and purgeTrash).
    int fileCalls() const;
    void resetCounts() { calls_.clear(); }

    QString id() const override { return id_; }
    bool isConnected() const override { return connected_ && inner_.isConnected(); }
    QCoro::Task<QString> ensureRootFolder() override;
    QCoro::Task<void> ensureDir(QString path) override;
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override;
    QCoro::Task<QByteArray> readFile(QString path) override;
    QCoro::Task<void> writeFile(QString path, QByteArray bytes) override;
    QCoro::Task<std::optional<int64_t>> writeFileAt(QString path, QByteArray bytes,
                                                    std::optional<int64_t> modifiedMs) override;
    // Counted and failed as "writeFile".
    QCoro::Task<std::optional<int64_t>> writeFileIf(QString path, QByteArray bytes, std::optional<int64_t> modifiedMs,
                                                    WriteCondition expected) override;
    QCoro::Task<void> deleteFile(QString path) override;
    QCoro::Task<int> purgeTrash(int64_t deletedBeforeMs) override;
    std::optional<QString> localDirectory() const override { return inner_.localDirectory(); }
    QCoro::Task<std::optional<int64_t>> lastModified(QString path) override;
    void disconnect() override { inner_.disconnect(); }

private:
    QCoro::Task<void> enter(QString op, QString path);

    CloudStorage &inner_;
    QString id_;
    QMap<QString, int> calls_;
    QMap<QString, int> failAt_; // op → call number that fails
    QMap<QString, QString> failMessage_;
    QMap<QString, QString> failPath_; // op → path
    std::chrono::milliseconds delay_{0};
    bool dropTimes_ = false;
    bool connected_ = true;
};

} // namespace quillon::test
