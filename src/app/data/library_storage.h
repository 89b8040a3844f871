#pragma once
// The one component that changes note files. Every operation keeps the files of the library
// directory, the library database, the history log and the search index in step.
//
// Layout of the library directory:
//   quillon.db           the library database
//   .history/            history.db and search.db
//   .trash/              trashed note files, named <note id>__<file name>; the attachment
//                        files of a trashed note in <note id>__files/; what a deleted folder
//                        left that belongs to no note in <folder id>__<name>/ with a record
//                        of its place and time in it (.quillon-folder)
//   <folder path>/       one directory per folder; notes are *.md files, attachments lie
//                        beside the notes that use them
// Names beginning with "." (and everything below them) are outside the indexed content.
//
// Operations are synchronous and throw on failure; steps already done stay done and the
// next rescan() repairs what a failure left behind. Refusals are StateError. Every note file
// is written atomically and no operation ever replaces an existing file: a taken name gets
// "_1", "_2", … before its extension.
#include <QSet>
#include <QString>

#include <QByteArray>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "data/models.h"
#include "util/errors.h"

namespace quillon {

// What a rescan did, and what it could not look at. Skipped files and directories keep
// their rows: a file that cannot be read is never taken for a deleted one.
struct RescanReport {
    struct Skipped {
        QString path;   // absolute
        QString reason; // the system's reason or "not valid UTF-8 text"
    };
    int foldersAdded = 0;
    int foldersRemoved = 0;
    int notesAdded = 0;
    int notesUpdated = 0; // changed outside the application: title, tags and search refreshed
    int notesMoved = 0;
    int trashRestored = 0; // trash rows rebuilt from .trash
    std::vector<Skipped> skipped;
};

// A save whose text reached the file while a later step failed (database, history, search
// index). note is what the row holds when the database step succeeded.
class PartialSaveError : public Error {
public:
    PartialSaveError(Note note, const QString &message) : Error(message), note_(std::move(note)) {}
    const Note &note() const { return note_; }

private:
    Note note_;
};

class AppDb;
class NotesRepo;
class FoldersRepo;
class TagsRepo;
class AttachmentsRepo;
class HistoryService;
class SearchIndexService;

class LibraryStorage {
public:
    LibraryStorage(AppDb &db, NotesRepo &notes, FoldersRepo &folders, TagsRepo &tags, HistoryService &history,
                   SearchIndexService &searchIndex);

    // Note files.
    // A new file slug_yyyyMMdd_HHmm.md (then _1, _2, …) named from the text's first line.
    Note createNote(const std::optional<QString> &folderId, const QString &initialText = {});
    // Writes the text; logs up to five "check"/"uncheck" events and one "edit" when the text
    // changed, nothing when it did not (the row, tags and index are updated either way).
    Note saveBody(const Note &note, const QString &text);
    // The file's text, or "" when the file does not exist. Throws on malformed UTF-8.
    QString readBody(const Note &note) const;
    // A new note with the same text that shares the source's attachment files.
    Note duplicateNote(const Note &note, AttachmentsRepo &attachments);
    // Attachments: files beside the note that its text links to by bare name. Each is written
    // under the first free name (name_1.ext, …): another note's file of the same name is never
    // replaced. The row is recorded with the time of writing; answers the file name.
    // A copy of a regular file the user picked, under its own name.
    QString attachFile(const Note &note, const QString &sourcePath, AttachmentsRepo &attachments);
    // A drawing as drawing_<ms since the epoch>.svg.
    QString addDrawing(const Note &note, const QByteArray &svg, AttachmentsRepo &attachments);
    // Copies a UTF-8 Markdown file into the folder as base.md (base_1.md, …).
    Note importMarkdownFile(const QString &sourcePath, const std::optional<QString> &folderId);

    // Folders. Refusals: "target folder is gone", "cannot move a folder into its own
    // subtree", "\"<path>\" already exists", and names that are not one path component.
    Folder createFolder(const QString &name, const std::optional<QString> &parentId);
    Folder renameFolder(const Folder &folder, const QString &newName);
    // Answers the folder unchanged when it is already there.
    Folder moveFolder(const Folder &folder, const std::optional<QString> &targetId);
    // Trashes the notes of the folder and every folder below it, deletes the directory tree
    // and the folder rows; answers the number of notes trashed. Markdown files in the tree
    // that no row knows yet are trashed as notes too instead of being deleted.
    int deleteFolderToTrash(const Folder &folder);

    // Notes: moves and the trash.
    // Moves the file (and its attachment files; shared ones are copied). Answers the note
    // unchanged when it is already in that folder. A missing file fails before any row changes.
    Note moveNote(const Note &note, const std::optional<QString> &folderId, AttachmentsRepo &attachments);
    Note moveToTrash(const Note &note);
    // Trashes the note at a library-relative path, or moves an unknown file there into the
    // trash. Paths that leave the library, hidden paths and links are ignored.
    void trashByRelPath(const QString &relativePath);
    Note restoreFromTrash(const Note &note);
    // Deletes the row and the trashed file; never fails because of the file.
    void destroyNote(const Note &note);
    // Destroys notes trashed more than 30 days ago, and the trashed content of folders
    // deleted more than 30 days ago; answers how many notes. A folder's content without its
    // record (written by an older version) gets one now, so it is kept 30 days from here.
    int cleanupExpiredTrash();

    // The content of deleted folders still in the trash, most recently deleted first. Throws
    // when the trash cannot be listed.
    std::vector<TrashedFolder> listTrashedFolders() const;
    // Puts a deleted folder's content back where the folder was (under the first free name
    // beside it when that name is taken meanwhile), with folder rows for it, its parents and
    // the directories inside it; logs "folder_create". Answers the folder. StateError when
    // the content is no longer in the trash.
    Folder restoreTrashedFolder(const TrashedFolder &folder);
    // Deletes a deleted folder's content from the trash for good; logs "destroy". Anything
    // not directly inside the trash is left alone.
    void destroyTrashedFolder(const TrashedFolder &folder);

    // Repair and rescan: the directory is the truth, the database follows it.
    // Rebases stored paths of a library copied from elsewhere and drops rows of live notes
    // whose files are gone. Logs nothing and leaves the search index to reconcile.
    void repairPaths();
    // Adds rows for unknown folders and Markdown files, corrects the folder of known notes,
    // refreshes title, first line, tags and search entry of notes whose files changed since
    // they were last seen (size and modification time, the content hash when in doubt),
    // rebuilds trash rows from .trash, and drops folder rows whose directory is gone. Files and
    // directories that cannot be read are skipped and reported; the walk goes on. Never
    // deletes a note row or moves a file.
    RescanReport rescan();

    // Sync support: the engine writes note files itself and then tells the library.
    // Brings the database in line with a note file written from elsewhere: a new row (and the
    // rows of its folders) or the known row's title, first line, tags and updatedAt, and in
    // both cases its search entry, so the note is listed and found at once.
    Note adoptFile(const QString &absPath, const QByteArray &bytes);
    // Moves a note file to the first free name beside it ("_1", "_2", … before the
    // extension) that is not in alsoTaken either, its row with it (a file without a row gets
    // one); answers the new path.
    QString setAside(const QString &absPath, const QSet<QString> &alsoTaken = {});
    // Writes bytes as a new note beside absPath named "<base>_conflict_<yyyyMMdd_HHmmss>.md"
    // (then "_1", …), the local time madeAtMs, and logs it as created with its text; answers
    // the new absolute path. Names in alsoTaken count as taken.
    QString addConflictCopy(const QString &absPath, const QByteArray &bytes, int64_t madeAtMs,
                            const QSet<QString> &alsoTaken = {});

    // What an editor that loaded loadedText for the note finds on disk before it saves: the
    // file as loaded (the row may name a new path), a changed file (its text), or a note gone
    // from the library or moved to the trash meanwhile.
    using DiskState = NoteDiskState;
    DiskState diskState(const QString &noteId, const QString &loadedText);
    // The editor's save: diskState, and when the file is as loaded, text written over it in the
    // same hold of files::noteWriteLock() (the sync engine's check-and-write takes it too), so
    // a download can never land between the check and the write. Nothing is written for a
    // changed or gone note; the answer says which.
    DiskState saveIfAsLoaded(const QString &noteId, const QString &loadedText, const QString &text);

    // Paths.
    QString libraryRoot() const;
    QString trashDir() const;
    // The folder's directory, or the library directory for none or an unknown id.
    QString dirFor(const std::optional<QString> &folderId);
    // The directory of filePath relative to the library directory ("" for the library itself).
    QString relDir(const QString &filePath) const;

    static constexpr int64_t kTrashRetentionMs = int64_t(30) * 24 * 60 * 60 * 1000;

private:
    void logEvent(const QString &action, const QString &title, const std::optional<QString> &noteId,
                  const QString &folderPath, const QString &snippet = {},
                  const std::optional<QString> &body = std::nullopt);
    // The folder's directory and the id a note there stores: none for the library directory,
    // also when no folder has the given id (a note never names a folder that does not exist).
    std::pair<QString, std::optional<QString>> placeFor(const std::optional<QString> &folderId);
    Folder relocateFolder(const Folder &folder, const std::optional<QString> &newParentId, const QString &newPath,
                          const QString &newName);
    // The database side of a save whose file was written: row, tags, fingerprint, history
    // (old: the text before), search entry.
    Note recordSave(const Note &note, const QString &old, const QString &text, const QByteArray &bytes);
    // Remembers what the file of a note looks like now (size, time, hash of bytes).
    void recordFile(const QString &noteId, const QString &path, const QByteArray &bytes);
    void restoreTrashedFiles(const QString &noteId, const QString &dir);
    // Answers the notes trashed (with their paths before trashing).
    std::vector<Note> trashUntrackedNotesUnder(const QString &absDir);
    // The trashed folder content at dir (directly inside the trash), read from its record;
    // none when dir is not such content.
    std::optional<TrashedFolder> trashedFolderAt(const QString &dir) const;
    // The folder row of a library-relative directory ("": none), created with its parents
    // when missing.
    std::optional<QString> folderRowFor(const QString &relDir);

    AppDb &db_;
    NotesRepo &notes_;
    FoldersRepo &folders_;
    TagsRepo &tags_;
    HistoryService &history_;
    SearchIndexService &searchIndex_;
};

} // namespace quillon
