#pragma once
// Drops local copies of attachment files (pictures, drawings, any attached file) that a
// connected cloud also holds, to save disk space; opening the note fetches them again
// (AppState::ensureAttachmentsLocal). Two ways: run() evicts the copies of attachments whose
// note was not opened for a number of days (started at every launch); clearCache() drops every
// such copy of the live notes, whatever its age (the profile's command).
//
// A file no connected cloud holds is never deleted: a cloud that is disconnected, fails to
// answer or lacks the file keeps it. The database rows stay as they are.
//
// The database queries and the file work run on the library worker; the questions to the
// clouds run where the clouds live, on the calling thread, one at a time.
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillon {

class AttachmentsRepo;
class CloudStorage;
class LibraryWorker;
struct LibraryServices;
class NotesRepo;

// An attachment's local file and its path on the clouds (relative to the library directory,
// "/"-separated).
struct MediaFile {
    QString path;
    QString cloudPath;
    bool operator==(const MediaFile &) const = default;
};

class MediaCleaner {
public:
    // The clouds to ask, Google Drive first, then Yandex Disk, then any other target; asked
    // anew on every run so a cloud connected meanwhile counts.
    using CloudList = std::function<std::vector<CloudStorage *>()>;

    MediaCleaner(LibraryWorker &worker, CloudList clouds);

    // Deletes the local copies of attachments last accessed more than `days` days ago that a
    // cloud holds; answers how many files went. Errors of the queries propagate.
    QCoro::Task<int> run(int days);
    // Deletes the local copy of every live attachment of every live note that a cloud holds;
    // answers the bytes freed. Errors of the queries propagate.
    QCoro::Task<int64_t> clearCache();

    // The worker side, also used alone by tests and tools. Each answers only files that
    // exist; rows whose note is gone, or whose name would lead outside the note's directory or
    // the library, are passed over.
    // Live rows last accessed before cutoffMs (one query), whatever the state of their note.
    static std::vector<MediaFile> filesOlderThan(AttachmentsRepo &attachments, NotesRepo &notes,
                                                 const QString &libraryRoot, int64_t cutoffMs);
    // Live rows of live notes.
    static std::vector<MediaFile> filesOfLiveNotes(AttachmentsRepo &attachments, NotesRepo &notes,
                                                   const QString &libraryRoot);
    // The local file of an attachment named fileName beside the note file notePath, or an
    // empty path when the name is not a plain file name or the place is not inside the library.
    static MediaFile fileFor(const QString &libraryRoot, const QString &notePath, const QString &fileName);
    // Whether a connected cloud of the list holds the file (answers a modification time);
    // a cloud whose question fails is passed over.
    static QCoro::Task<bool> heldByACloud(std::vector<CloudStorage *> clouds, QString cloudPath);

private:
    // Keeps the files a cloud holds, asked one at a time in order.
    QCoro::Task<std::vector<MediaFile>> heldOnly(std::vector<MediaFile> files);
    struct Freed {
        int files = 0;
        int64_t bytes = 0;
    };
    // Lists candidates on the worker, keeps those a cloud holds and deletes them on the worker.
    QCoro::Task<Freed> deleteHeld(std::function<std::vector<MediaFile>(LibraryServices &)> list);

    LibraryWorker &worker_;
    CloudList clouds_;
};

} // namespace quillon
