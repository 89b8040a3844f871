#pragma once
// The inter-process lock of one library: held by a sync pass for its whole length, and
// briefly by every other process that writes the library (the command-line companion). A
// lock file ".quillon-sync.lock" in the library directory (a hidden name: never indexed,
// never synchronised) records the holder's process id; a file left by a process that is
// gone is taken over.
#include <QLockFile>
#include <QString>

#include <chrono>
#include <memory>

#include "util/errors.h"

namespace quillon {

// Raised when the lock stayed held for the whole wait.
class SyncAlreadyRunning : public Error {
public:
    SyncAlreadyRunning() : Error(QStringLiteral("sync is already running")) {}
};

class LibraryLock {
public:
    static constexpr const char *kFileName = ".quillon-sync.lock";
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    // Takes the lock of the library at root, waiting at most wait; throws SyncAlreadyRunning
    // when another holder kept it, Error when the lock file cannot be created. Blocks the
    // calling thread while it waits: run it off the interface thread.
    static std::unique_ptr<LibraryLock> acquire(const QString &root, std::chrono::milliseconds wait = kDefaultWait);

    explicit LibraryLock(const QString &path);
    ~LibraryLock();

private:
    QLockFile file_;
};

} // namespace quillon
