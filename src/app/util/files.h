#pragma once
// File helpers shared by the data layer and the sync engine.
#include <QByteArray>
#include <QString>

namespace quillon::files {

// Writes the whole file atomically: a temporary file in the same directory is written,
// flushed to disk and renamed over the target, so a crash leaves the old or the new
// content, never a mix. Creates missing parent directories. Throws Error on failure.
void writeAtomic(const QString &path, const QByteArray &bytes);

// Whole-file read. Throws Error when the file cannot be read.
QByteArray readAll(const QString &path);

// Joins library-relative path components with "/" ("" is the library itself).
QString joinRel(const QString &dir, const QString &name);

} // namespace quillon::files
