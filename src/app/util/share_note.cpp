/*
 * Writes what a note is shared as. writeMarkdownShare always writes the text as base name + ".md"
 * into the target directory; when shareableAttachments finds files, it also writes a ZIP of that
 * text and those files and returns the ZIP instead. writeMarkdownZip stores every entry under its
 * bare file name, so the archive has no folders. Each failure throws Error.
 */
#include "util/share_note.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "util/errors.h"
#include "util/files.h"

namespace quillon {

QStringList shareableAttachments(const Note &note, const std::vector<Attachment> &attachments)
{
    const QDir noteDir = QFileInfo(note.filePath).absoluteDir();
    QStringList files;
    for (const Attachment &a : attachments) {
        // Trashed records (deletedAt set) are never shared.
        if (a.deletedAt)
            continue;
        const QString path = noteDir.filePath(a.fileName);
        // isFile() drops missing files and directories; the contains() check keeps one path when
        // two records name the same file.
        if (QFileInfo(path).isFile() && !files.contains(path))
            files << path;
    }
    return files;
}

void writeMarkdownZip(const QString &zipPath, const QString &entryName, const QByteArray &text,
                      const QStringList &files)
{
    // Written next to the target and renamed over it, so a failed archive never replaces a
    // good one.
    const QString partial = zipPath + QStringLiteral(".part");
    // A partial file left by an earlier failed run is removed first.
    QFile::remove(partial);
    {
        // The archive lives in this scope so it is closed and destroyed before the rename below.
        QuaZip zip(partial);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate))
            throw Error(QStringLiteral("Cannot create %1").arg(zipPath));
        auto add = [&](const QString &name, const QByteArray &bytes, const QString &source) {
            QuaZipFile entry(&zip);
            QuaZipNewInfo info(name);
            // With a source path the entry takes its details from that file on disk; the note text
            // has none.
            if (!source.isEmpty())
                info = QuaZipNewInfo(name, source);
            // A short write counts as a failure, the same as a failed open.
            if (!entry.open(QIODevice::WriteOnly, info) || entry.write(bytes) != bytes.size())
                throw Error(QStringLiteral("Cannot write %1 into %2").arg(name, zipPath));
            entry.close();
            // close() writes the entry's trailer and can fail on its own, so the error is checked
            // after it.
            if (entry.getZipError() != 0)
                throw Error(QStringLiteral("Cannot write %1 into %2").arg(name, zipPath));
        };
        add(entryName, text, {});
        for (const QString &f : files)
            add(QFileInfo(f).fileName(), files::readAll(f), f);
        zip.close();
        if (zip.getZipError() != 0)
            throw Error(QStringLiteral("Cannot create %1").arg(zipPath));
    }
    // QFile::rename does not replace an existing file, so the old archive is removed just before.
    QFile::remove(zipPath);
    if (!QFile::rename(partial, zipPath)) {
        QFile::remove(partial);
        throw Error(QStringLiteral("Cannot create %1").arg(zipPath));
    }
}

SharedFile writeMarkdownShare(const Note &note, const QString &text, const std::vector<Attachment> &attachments,
                              const QString &directory)
{
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("Cannot create %1").arg(directory));
    // completeBaseName cuts at the last dot only: "Trip.notes.md" gives "Trip.notes".
    const QString base = QFileInfo(note.filePath).completeBaseName();
    const QDir dir(directory);
    const QString mdPath = dir.filePath(base + QStringLiteral(".md"));
    // The ".md" is written even when a ZIP is returned; the ZIP holds the same bytes under the
    // same name.
    files::writeAtomic(mdPath, text.toUtf8());
    const QStringList files = shareableAttachments(note, attachments);
    if (files.isEmpty())
        return {mdPath, QStringLiteral("text/markdown")};
    const QString zipPath = dir.filePath(base + QStringLiteral(".zip"));
    writeMarkdownZip(zipPath, base + QStringLiteral(".md"), text.toUtf8(), files);
    return {zipPath, QStringLiteral("application/zip")};
}

} // namespace quillon
