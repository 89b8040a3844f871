/*
 * Wraps another CloudStorage and sends each call through enter, which runs before the inner
 * storage is reached. enter counts the call under its operation name, waits the set delay, runs
 * the onEnter hook and then may throw an injected Error. A fault is armed either by call number,
 * taken relative to the count at arming time, or by exact path; both kinds share one message per
 * operation. writeFileAt and writeFileIf count as "writeFile". With dropTimes set, the times from
 * list, the write variants and lastModified come back empty.
 */
#include "fakes/fault_storage.h"

#include <QCoro/QCoroTimer>

namespace quillon::test {

FaultStorage::FaultStorage(CloudStorage &inner, QString id) : inner_(inner), id_(id.isEmpty() ? inner.id() : id) {}

void FaultStorage::failCall(const QString &op, int nth, const QString &message)
{
    // Example: after 3 readFile calls, failCall("readFile", 2) stores 5, so the second readFile
    // from now throws. Arming the same op again replaces the earlier number.
    failAt_[op] = calls_.value(op) + nth;
    // The message is shared with failPath for the same op, so the later arming sets the text for
    // both kinds.
    failMessage_[op] = message;
}

void FaultStorage::failPath(const QString &op, const QString &path, const QString &message)
{
    // Only one path is kept per op; a new call replaces it.
    failPath_[op] = path;
    failMessage_[op] = message;
}

void FaultStorage::clearFaults()
{
    failAt_.clear();
    failPath_.clear();
    failMessage_.clear();
}

int FaultStorage::fileCalls() const
{
    // list and purgeTrash do not touch a single file, so their counts are skipped.
    int n = 0;
    for (auto it = calls_.begin(); it != calls_.end(); ++it)
        if (it.key() != QLatin1String("list") && it.key() != QLatin1String("purgeTrash"))
            n += it.value();
    return n;
}

QCoro::Task<void> FaultStorage::enter(QString op, QString path)
{
    // The count rises before the delay and the fault check, so a failed call still counts. The
    // number compared below is this call's own number.
    const int n = ++calls_[op];
    if (delay_.count() > 0)
        co_await QCoro::sleepFor(delay_);
    if (onEnter)
        onEnter(op, path);
    // A numbered fault matches on equality, so it fires once; the default -1 never equals a
    // positive count. A path fault fires on every matching call until clearFaults.
    if (failAt_.value(op, -1) == n || (failPath_.contains(op) && failPath_.value(op) == path))
        throw Error(failMessage_.value(op));
}

QCoro::Task<QString> FaultStorage::ensureRootFolder()
{
    co_await enter(QStringLiteral("ensureRootFolder"), QString());
    co_return co_await inner_.ensureRootFolder();
}

QCoro::Task<void> FaultStorage::ensureDir(QString path)
{
    co_await enter(QStringLiteral("ensureDir"), path);
    co_await inner_.ensureDir(path);
}

QCoro::Task<std::vector<RemoteEntry>> FaultStorage::list(QString path)
{
    co_await enter(QStringLiteral("list"), path);
    auto entries = co_await inner_.list(path);
    // Times are stripped only after the inner call succeeds, imitating a service that reports
    // none.
    if (dropTimes_)
        for (auto &e : entries)
            e.modifiedMs.reset();
    co_return entries;
}

QCoro::Task<QByteArray> FaultStorage::readFile(QString path)
{
    co_await enter(QStringLiteral("readFile"), path);
    co_return co_await inner_.readFile(path);
}

QCoro::Task<void> FaultStorage::writeFile(QString path, QByteArray bytes)
{
    co_await enter(QStringLiteral("writeFile"), path);
    co_await inner_.writeFile(path, bytes);
}

QCoro::Task<std::optional<int64_t>> FaultStorage::writeFileAt(QString path, QByteArray bytes,
                                                               std::optional<int64_t> modifiedMs)
{
    // This is counted under "writeFile", so one failCall("writeFile", …) covers writeFile,
    // writeFileAt and writeFileIf alike.
    co_await enter(QStringLiteral("writeFile"), path);
    auto ms = co_await inner_.writeFileAt(path, bytes, modifiedMs);
    if (dropTimes_)
        co_return std::nullopt;
    co_return ms;
}

QCoro::Task<std::optional<int64_t>> FaultStorage::writeFileIf(QString path, QByteArray bytes,
                                                               std::optional<int64_t> modifiedMs, WriteCondition expected)
{
    co_await enter(QStringLiteral("writeFile"), path);
    auto ms = co_await inner_.writeFileIf(path, bytes, modifiedMs, expected);
    if (dropTimes_)
        co_return std::nullopt;
    co_return ms;
}

QCoro::Task<int> FaultStorage::purgeTrash(int64_t deletedBeforeMs)
{
    co_await enter(QStringLiteral("purgeTrash"), QString());
    co_return co_await inner_.purgeTrash(deletedBeforeMs);
}

QCoro::Task<void> FaultStorage::deleteFile(QString path)
{
    co_await enter(QStringLiteral("deleteFile"), path);
    co_await inner_.deleteFile(path);
}

QCoro::Task<std::optional<int64_t>> FaultStorage::lastModified(QString path)
{
    co_await enter(QStringLiteral("lastModified"), path);
    auto ms = co_await inner_.lastModified(path);
    if (dropTimes_)
        ms.reset();
    co_return ms;
}

} // namespace quillon::test
