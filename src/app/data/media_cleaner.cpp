/*
 * Finds attachment files on disk from database rows, keeps those a connected cloud reports
 * holding, and deletes them. Listing and deletion run as two separate jobs on the library worker,
 * with the cloud questions awaited between them on the calling thread. deleteHeld ties these three
 * steps together for both run() and clearCache(), which differ only in the listing function they
 * pass.
 */
#include "data/media_cleaner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include "data/attachments_repo.h"
#include "data/library_worker.h"
#include "data/notes_repo.h"
#include "sync/cloud_storage.h"
#include "sync/sync_paths.h"

namespace quillon {

namespace {

// "[media] " lines; installed by the core library's message pattern like every category.
Q_LOGGING_CATEGORY(media, "media")

// Deletes the files; answers how many went and the bytes they held. A file that cannot be
// measured or deleted stays and is not counted.
struct Deleted {
    int count = 0;
    int64_t bytes = 0;
};
// The size is read before removal, since the file cannot be measured once it is gone; a missing
// path, a directory or a symbolic link is skipped silently and leaves both totals untouched.
Deleted deleteFiles(const std::vector<MediaFile> &files)
{
    Deleted out;
    for (const MediaFile &f : files) {
        const QFileInfo info(f.path);
        if (!info.isFile() || info.isSymLink())
            continue;
        const int64_t size = info.size();
        if (!QFile::remove(f.path)) {
            qCWarning(media, "could not delete %s", qUtf8Printable(f.path));
            continue;
        }
        ++out.count;
        out.bytes += size;
    }
    return out;
}

} // namespace

MediaCleaner::MediaCleaner(LibraryWorker &worker, CloudList clouds) : worker_(worker), clouds_(std::move(clouds)) {}

MediaFile MediaCleaner::fileFor(const QString &libraryRoot, const QString &notePath, const QString &fileName)
{
    // A name from the database is trusted as far as it is a plain file name: anything that
    // could lead elsewhere ("../x", "a/b", hidden names) is not an attachment of ours.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QLatin1String(".") || fileName == QLatin1String("..") || fileName.contains(QChar(0)))
        return {};
    // The attachment is looked for in the note file's own directory; rel, its library-relative
    // form, becomes the cloud path, and the local path is whatever resolveInside answers, so a
    // place it rejects yields an empty MediaFile.
    const QString path = QFileInfo(notePath).absolutePath() + QLatin1Char('/') + fileName;
    const QString rel = QDir(libraryRoot).relativeFilePath(path);
    const auto inside = sync_paths::resolveInside(libraryRoot, rel);
    if (!inside)
        return {};
    return MediaFile{*inside, rel};
}

std::vector<MediaFile> MediaCleaner::filesOlderThan(AttachmentsRepo &attachments, NotesRepo &notes,
                                                    const QString &libraryRoot, int64_t cutoffMs)
{
    std::vector<MediaFile> out;
    // Lookups are cached per note id, misses included: three attachments of one missing note cost
    // a single byId call, and all three are skipped the same way.
    QHash<QString, std::optional<Note>> noteCache;
    for (const Attachment &a : attachments.olderThan(cutoffMs)) {
        auto it = noteCache.find(a.noteId);
        if (it == noteCache.end())
            it = noteCache.insert(a.noteId, notes.byId(a.noteId));
        if (!*it)
            continue;
        MediaFile f = fileFor(libraryRoot, (*it)->filePath, a.fileName);
        if (!f.path.isEmpty() && QFileInfo(f.path).isFile())
            out.push_back(std::move(f));
    }
    return out;
}

std::vector<MediaFile> MediaCleaner::filesOfLiveNotes(AttachmentsRepo &attachments, NotesRepo &notes,
                                                      const QString &libraryRoot)
{
    // Only notes from listActive are indexed, so an attachment whose note is outside that list
    // finds no path and is passed over.
    QHash<QString, QString> notePaths;
    for (const Note &n : notes.listActive())
        notePaths.insert(n.id, n.filePath);
    std::vector<MediaFile> out;
    for (const Attachment &a : attachments.live()) {
        const auto it = notePaths.constFind(a.noteId);
        if (it == notePaths.constEnd())
            continue;
        MediaFile f = fileFor(libraryRoot, *it, a.fileName);
        if (!f.path.isEmpty() && QFileInfo(f.path).isFile())
            out.push_back(std::move(f));
    }
    return out;
}

QCoro::Task<bool> MediaCleaner::heldByACloud(std::vector<CloudStorage *> clouds, QString cloudPath)
{
    // Clouds are asked in list order and the first one that answers a time ends the search, so
    // later clouds go unasked; a null or disconnected entry is skipped without a question.
    for (CloudStorage *cloud : clouds) {
        if (!cloud || !cloud->isConnected())
            continue;
        try {
            auto asking = cloud->lastModified(cloudPath);
            const std::optional<int64_t> modified = co_await std::move(asking);
            if (modified)
                co_return true;
        } catch (...) {
            // A cloud that cannot answer does not hold the file as far as we know.
        }
    }
    co_return false;
}

QCoro::Task<std::vector<MediaFile>> MediaCleaner::heldOnly(std::vector<MediaFile> files)
{
    std::vector<MediaFile> held;
    if (files.empty())
        co_return held;
    // The cloud list is taken once per call and only after the empty check, so an empty candidate
    // list never calls clouds_; files are asked about in turn, not in parallel.
    const std::vector<CloudStorage *> clouds = clouds_ ? clouds_() : std::vector<CloudStorage *>{};
    for (MediaFile &f : files) {
        auto asking = heldByACloud(clouds, f.cloudPath);
        if (co_await std::move(asking))
            held.push_back(std::move(f));
    }
    co_return held;
}

QCoro::Task<MediaCleaner::Freed> MediaCleaner::deleteHeld(std::function<std::vector<MediaFile>(LibraryServices &)> list)
{
    // A job's exception surfaces at its co_await and stops the remaining steps, so a failed
    // listing asks no cloud and deletes nothing.
    auto listing = worker_.run(std::move(list));
    std::vector<MediaFile> candidates = co_await std::move(listing);
    auto asking = heldOnly(std::move(candidates));
    std::vector<MediaFile> held = co_await std::move(asking);
    if (held.empty())
        co_return Freed{};
    // held is captured by copy, so the worker job owns its own list; when nothing is held this
    // second job is never queued.
    auto deleting = worker_.run([held](LibraryServices &) { return deleteFiles(held); });
    const Deleted deleted = co_await std::move(deleting);
    co_return Freed{deleted.count, deleted.bytes};
}

QCoro::Task<int> MediaCleaner::run(int days)
{
    // days is widened before multiplying: in int arithmetic 25 days would already overflow (25 ×
    // 86,400,000 = 2,160,000,000 ms); 30 days puts the cutoff 2,592,000,000 ms before now.
    const int64_t cutoff = QDateTime::currentMSecsSinceEpoch() - int64_t(days) * 86400 * 1000;
    auto deleting = deleteHeld([cutoff](LibraryServices &s) {
        return filesOlderThan(s.attachments, s.notes, s.db.libraryRoot().value_or(QString()), cutoff);
    });
    const Freed freed = co_await std::move(deleting);
    // Only a non-zero eviction is logged; this answers the file count, while clearCache answers
    // the bytes instead.
    if (freed.files > 0)
        qCInfo(media, "evicted %d file(s) not opened for %d days", freed.files, days);
    co_return freed.files;
}

QCoro::Task<int64_t> MediaCleaner::clearCache()
{
    auto deleting = deleteHeld([](LibraryServices &s) {
        return filesOfLiveNotes(s.attachments, s.notes, s.db.libraryRoot().value_or(QString()));
    });
    const Freed freed = co_await std::move(deleting);
    co_return freed.bytes;
}

} // namespace quillon
