#pragma once
// The history log: every user action on a note or folder, kept in .history/history.db inside
// the library, paged for the history screen and exchanged whole with the first connected
// cloud (download, union-merge, upload) so that several computers share one history.
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "data/app_db.h"
#include "data/history_event.h"
#include "data/side_database.h"

namespace quillon {

class CloudStorage;

class HistoryService {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kPageSize = kHistoryPageSize;

    // The library root comes from db; it is opened on first use if it is not open yet.
    explicit HistoryService(AppDb &db);

    // Records an event at the current time. An event is identified by (ts, action, noteId),
    // a missing noteId matching another missing one; when that identity is taken the time is
    // moved 1 ms later until it is free, so nothing logged is ever dropped. With a body (note
    // events only) the note's whole text is stored as a snapshot under the event's final ts.
    // Sets the upload-pending flag. Database errors propagate.
    void log(const QString &action, const QString &title, const std::optional<QString> &noteId = std::nullopt,
             const QString &folderPath = {}, const QString &snippet = {},
             const std::optional<QString> &body = std::nullopt);

    // Newest first: the 50 newest events with ts < before (no bound when before is none),
    // followed by every further event that shares the ts of the 50th. The next page is asked
    // for with the last event's ts, so no event is skipped even where several share one
    // millisecond. A page may therefore hold more than 50 events; one with fewer is the last.
    std::vector<HistoryEvent> page(std::optional<int64_t> before = std::nullopt);

    // The days holding at least one event, each as the local midnight that starts it (ms).
    std::set<int64_t> daysWithEvents();

    // The note's stored texts with ts < before (no bound when none), newest first, at most
    // limit (no limit when 0), from every computer whose history was merged in. Paged like
    // page(): the next page is asked for with the last version's ts.
    std::vector<NoteVersion> versions(const QString &noteId, std::optional<int64_t> before = std::nullopt,
                                      int limit = kPageSize);
    // The note's text stored at ts, none when there is no such snapshot.
    std::optional<QString> snapshot(const QString &noteId, int64_t ts);
    // Whether the note has a text stored at ts (without reading it).
    bool hasSnapshot(const QString &noteId, int64_t ts);

    // libraryRoot/.history/history.db
    QString dbPath();

    // True after a log or a merge that has not reached the cloud yet. Memory only.
    bool uploadPending() const { return db_.uploadPending(); }
    // The flag handed between the interface thread's instance and the library worker's
    // over the same file: the worker's changes are pushed by the interface thread.
    bool takeUploadPending() { return db_.takeDirty(); }
    void markUploadPending() { db_.markDirty(); }

    // Runs syncWithCloud when the upload-pending flag is set; otherwise does nothing. With
    // steps, the file work runs where they run it (see SideDatabase::FileSteps).
    QCoro::Task<void> pushIfDirty(std::vector<CloudStorage *> clouds);
    QCoro::Task<void> pushIfDirty(std::vector<CloudStorage *> clouds, SideDatabase::FileSteps steps);
    // The exchange's file steps on this instance, for the thread that owns it: merge a
    // downloaded copy of history.db; the local file's bytes, checkpointed.
    void mergeDownloaded(const QByteArray &remote);
    QByteArray uploadBytes();
    // With the first connected cloud in clouds (Google Drive first, then Yandex Disk): merges
    // its copy of history.db into the local file (a union; local rows win), then uploads the
    // local file. Never fails: a failed merge is skipped, a failed upload keeps the flag set.
    QCoro::Task<void> syncWithCloud(std::vector<CloudStorage *> clouds);

    // The clock log() reads; tests replace it to log several events within one millisecond.
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

private:
    static void mergeAttached(Database &db);

    SideDatabase db_;
    std::function<int64_t()> clock_;
};

} // namespace quillon
