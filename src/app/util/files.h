#pragma once
// File helpers shared by the data layer and the sync engine.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

namespace quillon::files {

// Writes the whole file atomically: a temporary file in the same directory is written,
// flushed to disk and renamed over the target, so a crash leaves the old or the new
// content, never a mix. Creates missing parent directories. Throws Error on failure.
void writeAtomic(const QString &path, const QByteArray &bytes);

// writeAtomic that also sets the file's modification time (ms since the epoch) before the
// file appears under its name, so no reader ever sees the new content with another time.
// The temporary file's name begins with ".", so directory listings that skip hidden names
// never show it. Answers the modification time the file now has, in whole ms.
int64_t writeAtomicAt(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs);

// Held around every replacement of a note file that follows a check of what is there (the
// sync engine writes on its worker only while the file is as it last saw it) and around every
// save of a note's text, so a save can never land between such a check and its write.
std::mutex &noteWriteLock();

// Sets a file's modification (and access) time without following a symbolic link.
void setModifiedMs(const QString &path, int64_t ms);

// Whole-file read. Throws Error when the file cannot be read.
QByteArray readAll(const QString &path);

// Joins library-relative path components with "/" ("" is the library itself).
QString joinRel(const QString &dir, const QString &name);

} // namespace quillon::files
