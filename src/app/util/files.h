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
// writeAtomic for a file only its owner may read or write (mode 0600, also when the file
// existed with other permissions): the mode is set before the content has a name.
void writeAtomicPrivate(const QString &path, const QByteArray &bytes);

// writeAtomic that also sets the file's modification time (ms since the epoch) before the
// file appears under its name, so no reader ever sees the new content with another time.
// The temporary file's name begins with ".", so directory listings that skip hidden names
// never show it. Answers the modification time the file now has, in whole ms.
int64_t writeAtomicAt(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs);

// writeAtomicAt that writes only where the target is as the caller last saw it: absent
// (expectedMs none) or with that modification time (ms). Answers the new file's time, or none
// when the target is otherwise; then nothing was written. Creating is atomic against every
// writer (an existing name is never replaced); the check before a replacement is one step
// with the rename only for writers that hold the same lock (noteWriteLock() in the library,
// the folder storage's lock in a sync folder).
std::optional<int64_t> writeAtomicIf(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs,
                                     std::optional<int64_t> expectedMs);

// writeAtomic for a new file: false, and nothing written, when the name is taken.
bool writeAtomicNew(const QString &path, const QByteArray &bytes);

// The two steps of an atomic write, for writers that pay one flush for many files:
// stageAtomic writes the content under a hidden temporary name beside the target (flushed
// to disk when flush, else flushFileSystem must run before the commit), commitStaged puts it
// in place. Replace::ifAsExpected commits only where the target is as expectedMs says (see
// writeAtomicIf) and answers false otherwise, the temporary file removed; discardStaged
// removes one that will not be committed.
struct StagedFile {
    QString path;
    QByteArray temp;
    int64_t modifiedMs = 0; // the time the file has, whole ms
};
enum class Replace { any, ifAsExpected };
StagedFile stageAtomic(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs, bool flush);
bool commitStaged(const StagedFile &staged, Replace replace, std::optional<int64_t> expectedMs);
void discardStaged(const StagedFile &staged);
// Everything written to the file system that holds path reaches the disk (syncfs).
void flushFileSystem(const QString &path);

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
