#include "data/library_lock.h"

namespace quillon {

LibraryLock::LibraryLock(const QString &path) : file_(path)
{
    // A pass may take longer than any fixed age: only a holder that is gone makes the file
    // stale (QLockFile checks the recorded process id).
    file_.setStaleLockTime(0);
}

LibraryLock::~LibraryLock() { file_.unlock(); }

std::unique_ptr<LibraryLock> LibraryLock::acquire(const QString &root, std::chrono::milliseconds wait)
{
    auto lock = std::make_unique<LibraryLock>(root + QLatin1Char('/') + QLatin1String(kFileName));
    if (lock->file_.tryLock(int(wait.count())))
        return lock;
    if (lock->file_.error() == QLockFile::LockFailedError)
        throw SyncAlreadyRunning();
    throw Error(QStringLiteral("cannot lock the library %1").arg(root));
}

} // namespace quillon
