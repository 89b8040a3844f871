#include "data/library_storage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/note_text.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "util/byte_index.h"
#include "util/dir_walk.h"
#include "util/files.h"

namespace quillon {

namespace {

int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

bool exists(const QString &path)
{
    // A dangling link still occupies its name, so it counts as taken.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// "name.ext" -> ("name", ".ext"); a name without a dot (or only a leading one) has no extension.
std::pair<QString, QString> splitExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

// dir/base+ext, or the first free dir/base_n+ext for n = 1, 2, …; names in alsoTaken count
// as taken.
QString freePath(const QString &dir, const QString &base, const QString &ext, const QSet<QString> &alsoTaken = {})
{
    QString candidate = dir + QLatin1Char('/') + base + ext;
    for (int n = 1; exists(candidate) || alsoTaken.contains(candidate); ++n)
        candidate = dir + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(n) + ext;
    return candidate;
}

// Writes bytes as a new file under the first free name from freePath and answers it. A file
// that appears under the chosen name before the write (a download of the sync engine) is
// never replaced: the next free name is taken instead.
QString writeNewFile(const QString &dir, const QString &base, const QString &ext, const QByteArray &bytes,
                     const QSet<QString> &alsoTaken = {})
{
    for (;;) {
        const QString path = freePath(dir, base, ext, alsoTaken);
        if (files::writeAtomicNew(path, bytes))
            return path;
    }
}

QString freePathFor(const QString &dir, const QString &fileName)
{
    const auto [base, ext] = splitExt(fileName);
    return freePath(dir, base, ext);
}

void makeDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create directory %1").arg(dir));
}

void renameFile(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        throw Error(QStringLiteral("cannot move %1 to %2").arg(from, to));
}

bool isMarkdownName(const QString &name) { return name.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive); }

// A single, visible-or-not path component that names a child of its directory.
bool isPlainComponent(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool hasHiddenComponent(const QString &relPath)
{
    const auto parts = relPath.split(QLatin1Char('/'));
    return std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.startsWith(QLatin1Char('.')); });
}

QString parentRel(const QString &relPath)
{
    const qsizetype slash = relPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relPath.left(slash);
}

QString lastComponent(const QString &relPath) { return relPath.mid(relPath.lastIndexOf(QLatin1Char('/')) + 1); }

// Hidden names are the library's own (.trash, .history) or outside its content.
void refuseReservedName(const QString &name)
{
    if (!isPlainComponent(name))
        throw StateError(QStringLiteral("\"%1\" is not a valid folder name").arg(name));
    if (name.startsWith(QLatin1Char('.')))
        throw StateError(QStringLiteral("\"%1\" is a reserved name: folder names cannot begin with \".\"").arg(name));
}

void refuseHiddenFolder(const Folder &folder)
{
    if (folder.path.isEmpty() || hasHiddenComponent(folder.path))
        throw StateError(QStringLiteral("\"%1\" is a reserved folder and cannot be changed").arg(folder.path));
}

int64_t wallNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QByteArray contentHash(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

// A modification time this close to (or after) the moment the file was last looked at may
// hide a later write within the same clock tick of the file system (2 s on the coarsest
// ones), so such a file is compared by content.
constexpr int64_t kRacyNs = int64_t(2) * 1000000000;

// Directory the trashed attachment files of a note wait in, beside its trashed file.
QString trashedFilesDir(const QString &trash, const QString &noteId)
{
    return trash + QLatin1Char('/') + noteId + QStringLiteral("__files");
}

// The record inside a deleted folder's content in the trash: where the folder was, when it
// was deleted, and the notes trashed with it (id → their directory then), as JSON.
const QString kFolderRecord = QStringLiteral(".quillon-folder");

// A library-relative folder path a restore may recreate: visible plain components only.
bool isRestorablePath(const QString &rel)
{
    if (rel.isEmpty())
        return false;
    const QStringList parts = rel.split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString &p) { return isPlainComponent(p) && !p.startsWith(QLatin1Char('.')); });
}

bool isUuidBytes(std::string_view s)
{
    // 8-4-4-4-12 lower-case hex digits.
    if (s.size() != 36)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool isUuid(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    return isUuidBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// True when the tree below dir holds at least one entry that is not a directory.
bool holdsAnyFile(const QString &dir)
{
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
            return true;
    }
    return false;
}

} // namespace

LibraryStorage::LibraryStorage(AppDb &db, NotesRepo &notes, FoldersRepo &folders, TagsRepo &tags,
                               HistoryService &history, SearchIndexService &searchIndex)
    : db_(db), notes_(notes), folders_(folders), tags_(tags), history_(history), searchIndex_(searchIndex)
{
}

// ---- paths ----------------------------------------------------------------------------

QString LibraryStorage::libraryRoot() const
{
    db_.open();
    return *db_.libraryRoot();
}

QString LibraryStorage::trashDir() const { return libraryRoot() + QStringLiteral("/.trash"); }

QString LibraryStorage::dirFor(const std::optional<QString> &folderId) { return placeFor(folderId).first; }

std::pair<QString, std::optional<QString>> LibraryStorage::placeFor(const std::optional<QString> &folderId)
{
    const QString root = libraryRoot();
    if (!folderId)
        return {root, std::nullopt};
    const auto folder = folders_.byId(*folderId);
    if (!folder || folder->path.isEmpty())
        return {root, std::nullopt};
    return {root + QLatin1Char('/') + folder->path, folder->id};
}

QString LibraryStorage::relDir(const QString &filePath) const
{
    const QString root = libraryRoot();
    const QString dir = QFileInfo(filePath).path();
    if (dir == root || !dir.startsWith(root + QLatin1Char('/')))
        return {};
    return dir.mid(root.size() + 1);
}

void LibraryStorage::logEvent(const QString &action, const QString &title, const std::optional<QString> &noteId,
                              const QString &folderPath, const QString &snippet, const std::optional<QString> &body)
{
    history_.log(action, title, noteId, folderPath, snippet, body);
}

void LibraryStorage::recordFile(const QString &noteId, const QString &path, const QByteArray &bytes)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return; // the next rescan reads the file again, which is all a missing row costs
    db_.open().exec(QStringLiteral("INSERT OR REPLACE INTO note_files (note_id, size, mtime_ns, seen_ns, hash) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    noteId, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    wallNs(), contentHash(bytes));
}

// ---- note files -----------------------------------------------------------------------

Note LibraryStorage::createNote(const std::optional<QString> &folderId, const QString &initialText)
{
    const QString line = notetext::firstLine(initialText);
    const QString slug = notetext::slugForFile(line.isEmpty() ? QStringLiteral("note") : line);
    const QString stamp = notetext::stamp(nowMs());
    const auto [dir, folder] = placeFor(folderId);
    makeDir(dir);
    const QString path = writeNewFile(dir, slug + QLatin1Char('_') + stamp, QStringLiteral(".md"), initialText.toUtf8());

    const int64_t now = nowMs();
    Note note;
    note.id = newId();
    note.folderId = folder;
    note.title = notetext::titleFor(line);
    note.firstLine = line;
    note.filePath = path;
    note.createdAt = note.updatedAt = note.openedAt = now;
    notes_.upsert(note);
    tags_.replaceForNote(note.id, TagsRepo::parseTags(initialText));
    recordFile(note.id, path, initialText.toUtf8());
    logEvent(QStringLiteral("create"), note.title, note.id, relDir(path), {}, initialText);
    searchIndex_.upsert(note, initialText);
    return note;
}

Note LibraryStorage::saveBody(const Note &note, const QString &text)
{
    const QString old = readBody(note);
    const QByteArray bytes = text.toUtf8();
    {
        // Never between the sync engine's check of this file and its write.
        const std::lock_guard<std::mutex> guard(files::noteWriteLock());
        files::writeAtomic(note.filePath, bytes);
    }
    return recordSave(note, old, text, bytes);
}

LibraryStorage::DiskState LibraryStorage::saveIfAsLoaded(const QString &noteId, const QString &loadedText,
                                                         const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    DiskState disk;
    {
        // The check and the write are one step: a download of the sync engine lands before
        // the check (and is seen) or after the write (and sees the save), never between.
        const std::lock_guard<std::mutex> guard(files::noteWriteLock());
        disk = diskState(noteId, loadedText);
        if (disk.kind != DiskState::asLoaded)
            return disk;
        files::writeAtomic(disk.note->filePath, bytes);
    }
    disk.note = recordSave(*disk.note, loadedText, text, bytes);
    return disk;
}

Note LibraryStorage::recordSave(const Note &note, const QString &old, const QString &text, const QByteArray &bytes)
{
    // The file holds the new text from here on: a later failure must say so, not claim that
    // nothing was saved. Each remaining step is tried; the first failures are reported.
    const int64_t now = nowMs();
    const QString line = notetext::firstLine(text);
    const Note updated = note.copyWith({.title = notetext::titleFor(line), .firstLine = line, .updatedAt = now,
                                        .openedAt = now});
    QStringList failures;
    auto attempt = [&](const QString &what, const std::function<void()> &step) {
        try {
            step();
        } catch (...) {
            failures << what + QStringLiteral(": ") + currentExceptionText();
        }
    };
    attempt(QStringLiteral("the library database was not updated"), [&] {
        // Row, tags and the file's fingerprint change together: a crash before the commit
        // leaves an old fingerprint, so the next rescan sees the new file and catches up.
        Transaction tx(db_.open());
        notes_.upsert(updated);
        tags_.writeLinks(updated.id, TagsRepo::parseTags(text));
        recordFile(updated.id, updated.filePath, bytes);
        tx.commit();
    });
    if (old != text) {
        attempt(QStringLiteral("the history was not recorded"), [&] {
            const QString folderPath = relDir(updated.filePath);
            for (const auto &toggle : notetext::detectToggles(old, text))
                logEvent(toggle.action, updated.title, updated.id, folderPath, toggle.snippet);
            logEvent(QStringLiteral("edit"), updated.title, updated.id, folderPath, notetext::editSnippet(old, text),
                     text);
        });
    }
    attempt(QStringLiteral("the search index was not updated"),
            [&] { searchIndex_.upsert(updated, text); });
    if (!failures.isEmpty())
        throw PartialSaveError(updated, QStringLiteral("Saved %1, but %2").arg(updated.filePath, failures.join(QStringLiteral("; "))));
    return updated;
}

QString LibraryStorage::readBody(const Note &note) const
{
    const QFileInfo info(note.filePath);
    if (!info.exists() || !info.isFile())
        return {};
    return notetext::decodeUtf8(files::readAll(note.filePath), note.filePath);
}

Note LibraryStorage::duplicateNote(const Note &note, AttachmentsRepo &attachments)
{
    const QString body = readBody(note);
    const Note copy = createNote(note.folderId, body);
    const int64_t now = nowMs();
    for (const Attachment &a : attachments.forNote(note.id)) {
        if (!a.deletedAt)
            attachments.create(a.fileName, copy.id, now);
    }
    return copy;
}

namespace {

// The directory of a note that can take an attachment: it exists and lies inside the library.
QString attachmentDir(const Note &note, const QString &root)
{
    const QString dir = QFileInfo(note.filePath).absolutePath();
    if (note.filePath.isEmpty() || (dir != root && !dir.startsWith(root + QLatin1Char('/'))))
        throw Error(QStringLiteral("the note %1 has no place in the library").arg(note.title));
    if (note.deletedAt)
        throw Error(QStringLiteral("the note %1 is in the trash").arg(note.title));
    return dir;
}

} // namespace

QString LibraryStorage::attachFile(const Note &note, const QString &sourcePath, AttachmentsRepo &attachments)
{
    const QString dir = attachmentDir(note, libraryRoot());
    // Only regular files: a FIFO or a device would never end.
    const QFileInfo source(sourcePath);
    if (!source.exists())
        throw Error(QStringLiteral("cannot read %1: No such file or directory").arg(sourcePath));
    if (!source.isFile())
        throw Error(QStringLiteral("%1 is not a regular file").arg(sourcePath));
    const QByteArray bytes = files::readAll(sourcePath);
    const auto [base, ext] = splitExt(source.fileName());
    const int64_t now = nowMs();
    const QString written = writeNewFile(dir, base, ext, bytes);
    const QString name = QFileInfo(written).fileName();
    attachments.create(name, note.id, now);
    return name;
}

QString LibraryStorage::addDrawing(const Note &note, const QByteArray &svg, AttachmentsRepo &attachments)
{
    const QString dir = attachmentDir(note, libraryRoot());
    const int64_t now = nowMs();
    const QString written =
        writeNewFile(dir, QStringLiteral("drawing_") + QString::number(now), QStringLiteral(".svg"), svg);
    const QString name = QFileInfo(written).fileName();
    attachments.create(name, note.id, now);
    return name;
}

Note LibraryStorage::importMarkdownFile(const QString &sourcePath, const std::optional<QString> &folderId)
{
    // Read and check the source before anything is created or written. Only regular files:
    // opening a FIFO or a device would wait for a writer that never comes.
    const QFileInfo source(sourcePath);
    if (!source.exists())
        throw Error(QStringLiteral("cannot read %1: No such file or directory").arg(sourcePath));
    if (!source.isFile())
        throw Error(QStringLiteral("%1 is not a regular file").arg(sourcePath));
    const QByteArray bytes = files::readAll(sourcePath);
    const QString text = notetext::decodeUtf8(bytes, sourcePath);
    const auto [dir, folder] = placeFor(folderId);
    makeDir(dir);
    const QString base = QFileInfo(sourcePath).completeBaseName();
    const QString target = freePath(dir, base, QStringLiteral(".md"));
    files::writeAtomic(target, bytes);

    const QString line = notetext::firstLine(text);
    const int64_t now = nowMs();
    Note note;
    note.id = newId();
    note.folderId = folder;
    note.title = line.isEmpty() ? base : line;
    note.firstLine = line;
    note.filePath = target;
    note.createdAt = note.updatedAt = note.openedAt = now;
    notes_.upsert(note);
    tags_.replaceForNote(note.id, TagsRepo::parseTags(text));
    recordFile(note.id, target, bytes);
    logEvent(QStringLiteral("import"), note.title, note.id, relDir(target), {}, text);
    searchIndex_.upsert(note, text);
    return note;
}

// ---- folders --------------------------------------------------------------------------

Folder LibraryStorage::createFolder(const QString &name, const std::optional<QString> &parentId)
{
    refuseReservedName(name);
    const int64_t now = nowMs();
    std::optional<Folder> parent;
    if (parentId)
        parent = folders_.byId(*parentId);
    const QString rel = parent ? files::joinRel(parent->path, name) : name;
    makeDir(libraryRoot() + QLatin1Char('/') + rel);
    // A parent deleted meanwhile makes a top-level folder, whose row names no parent.
    const Folder folder{newId(), parent ? std::optional<QString>(parent->id) : std::nullopt, name, rel, now, now};
    folders_.upsert(folder);
    logEvent(QStringLiteral("folder_create"), name, std::nullopt, rel);
    return folder;
}

Folder LibraryStorage::relocateFolder(const Folder &folder, const std::optional<QString> &newParentId,
                                      const QString &newPath, const QString &newName)
{
    const QString root = libraryRoot();
    const QString oldAbs = root + QLatin1Char('/') + folder.path;
    const QString newAbs = root + QLatin1Char('/') + newPath;
    if (exists(newAbs))
        throw StateError(QStringLiteral("\"%1\" already exists").arg(newPath));
    makeDir(QFileInfo(newAbs).path());
    if (!QDir().rename(oldAbs, newAbs))
        throw Error(QStringLiteral("cannot move %1 to %2").arg(oldAbs, newAbs));

    const int64_t now = nowMs();
    Database &db = db_.open();
    Transaction tx(db);
    Folder moved = folder;
    for (const Folder &f : folders_.subtree(folder.path)) {
        Folder next = f;
        if (f.id == folder.id) {
            next.path = newPath;
            next.parentId = newParentId;
            next.name = newName;
        } else {
            next.path = newPath + f.path.mid(folder.path.size());
        }
        next.updatedAt = now;
        folders_.upsert(next);
        if (f.id == folder.id)
            moved = next;
    }
    notes_.rebasePaths(oldAbs, newAbs);
    tx.commit();
    return moved;
}

Folder LibraryStorage::renameFolder(const Folder &folder, const QString &newName)
{
    refuseReservedName(newName);
    refuseHiddenFolder(folder);
    const QString newPath = files::joinRel(parentRel(folder.path), newName);
    const Folder result = relocateFolder(folder, folder.parentId, newPath, newName);
    logEvent(QStringLiteral("folder_rename"), folder.name + QStringLiteral(" → ") + newName, std::nullopt, newPath);
    return result;
}

Folder LibraryStorage::moveFolder(const Folder &folder, const std::optional<QString> &targetId)
{
    refuseHiddenFolder(folder);
    std::optional<Folder> target;
    if (targetId) {
        target = folders_.byId(*targetId);
        if (!target)
            throw StateError(QStringLiteral("target folder is gone"));
        refuseHiddenFolder(*target);
        if (target->id == folder.id || target->path == folder.path ||
            target->path.startsWith(folder.path + QLatin1Char('/')))
            throw StateError(QStringLiteral("cannot move a folder into its own subtree"));
    }
    const QString newPath = target ? files::joinRel(target->path, folder.name) : folder.name;
    if (newPath == folder.path)
        return folder;
    const Folder result = relocateFolder(folder, targetId, newPath, folder.name);
    logEvent(QStringLiteral("folder_move"), folder.name, std::nullopt, newPath);
    return result;
}

std::vector<Note> LibraryStorage::trashUntrackedNotesUnder(const QString &absDir)
{
    // Markdown files no row knows yet (dropped in by hand or downloaded since the last
    // rescan) are notes to the user: they go to the trash as notes instead of being deleted
    // with the directory.
    std::vector<QString> found;
    files::walkVisible(absDir, [&](const QString &rel, files::EntryKind kind) {
        if (kind == files::EntryKind::File && isMarkdownName(rel))
            found.push_back(absDir + QLatin1Char('/') + rel);
    });
    std::vector<Note> trashed;
    for (const QString &path : found) {
        if (notes_.byFilePath(path))
            continue;
        const QString text = QString::fromUtf8(files::readAll(path));
        const QString line = notetext::firstLine(text);
        const auto folder = folders_.byPath(relDir(path));
        const int64_t now = nowMs();
        Note note;
        note.id = newId();
        note.folderId = folder ? std::optional<QString>(folder->id) : std::nullopt;
        note.title = notetext::titleFor(line);
        note.firstLine = line;
        note.filePath = path;
        note.createdAt = note.updatedAt = note.openedAt = now;
        notes_.upsert(note);
        tags_.replaceForNote(note.id, TagsRepo::parseTags(text));
        moveToTrash(note);
        trashed.push_back(note);
    }
    return trashed;
}

int LibraryStorage::deleteFolderToTrash(const Folder &folder)
{
    refuseHiddenFolder(folder);
    const std::vector<Folder> sub = folders_.subtree(folder.path);
    QStringList ids;
    for (const Folder &f : sub)
        ids << f.id;
    const std::vector<Note> live = notes_.listInFolderIds(ids);
    const QString trash = trashDir();
    makeDir(trash);

    // Attachment files go to the trash with the notes that use them, so a restore brings
    // them back. A file several trashed notes use is copied for each but the last owner.
    {
        QHash<QString, QStringList> namesByNote;
        Statement st(db_.open(), QStringLiteral("SELECT note_id, file_name FROM attachments WHERE deleted_at IS NULL"));
        QSet<QString> liveIds;
        for (const Note &n : live)
            liveIds.insert(n.id);
        while (st.step())
            if (liveIds.contains(st.text(0)))
                namesByNote[st.text(0)] << st.text(1);
        QHash<QString, int> owners; // absolute file path → notes still to be handled
        for (const Note &n : live)
            for (const QString &name : namesByNote.value(n.id))
                if (isPlainComponent(name))
                    ++owners[QFileInfo(n.filePath).path() + QLatin1Char('/') + name];
        for (const Note &n : live) {
            for (const QString &name : namesByNote.value(n.id)) {
                if (!isPlainComponent(name))
                    continue;
                const QString from = QFileInfo(n.filePath).path() + QLatin1Char('/') + name;
                if (!QFileInfo(from).isFile() || QFileInfo(from).isSymLink())
                    continue;
                const QString keep = trashedFilesDir(trash, n.id);
                makeDir(keep);
                const QString to = freePathFor(keep, name);
                if (--owners[from] > 0) {
                    if (!QFile::copy(from, to))
                        throw Error(QStringLiteral("cannot copy %1 to %2").arg(from, to));
                } else {
                    renameFile(from, to);
                }
            }
        }
    }
    int count = 0;
    QJsonObject trashedNotes; // id → library-relative directory it was in
    for (const Note &n : live) {
        moveToTrash(n);
        trashedNotes.insert(n.id, relDir(n.filePath));
        ++count;
    }
    const QString abs = libraryRoot() + QLatin1Char('/') + folder.path;
    if (QFileInfo(abs).isDir() && !QFileInfo(abs).isSymLink()) {
        for (const Note &n : trashUntrackedNotesUnder(abs)) {
            trashedNotes.insert(n.id, relDir(n.filePath));
            ++count;
        }
        // Whatever else the folder held (pictures no note names, documents, sub-folders of
        // data) is kept in the trash as one directory rather than deleted for good, with a
        // record of its place and time: it expires with the notes and can be restored.
        if (holdsAnyFile(abs)) {
            const QString to = freePath(trash, folder.id + QStringLiteral("__") + folder.name, QString());
            if (!QDir().rename(abs, to))
                throw Error(QStringLiteral("cannot move %1 to %2").arg(abs, to));
            const QJsonObject record{{QStringLiteral("path"), folder.path},
                                     {QStringLiteral("deletedAt"), double(nowMs())},
                                     {QStringLiteral("notes"), trashedNotes}};
            files::writeAtomic(to + QLatin1Char('/') + kFolderRecord,
                               QJsonDocument(record).toJson(QJsonDocument::Compact));
        } else if (!QDir(abs).removeRecursively()) {
            throw Error(QStringLiteral("cannot delete %1").arg(abs));
        }
    }
    for (auto it = sub.rbegin(); it != sub.rend(); ++it)
        folders_.deleteById(it->id);
    logEvent(QStringLiteral("folder_delete"), folder.name, std::nullopt, folder.path);
    return count;
}

// ---- moves and the trash --------------------------------------------------------------

Note LibraryStorage::moveNote(const Note &note, const std::optional<QString> &folderId, AttachmentsRepo &attachments)
{
    const auto [dir, folder] = placeFor(folderId);
    makeDir(dir);
    const QFileInfo file(note.filePath);
    const QString oldDir = file.path();
    if (QDir(oldDir).absolutePath() == QDir(dir).absolutePath())
        return note;
    const QString target = freePathFor(dir, file.fileName());
    renameFile(note.filePath, target);

    Note moved = note;
    moved.folderId = folder;
    moved.filePath = target;
    moved.updatedAt = nowMs();
    notes_.upsert(moved);
    logEvent(QStringLiteral("move"), moved.title, moved.id, relDir(target));

    for (const Attachment &a : attachments.forNote(note.id)) {
        if (a.deletedAt || !isPlainComponent(a.fileName))
            continue;
        const QString from = oldDir + QLatin1Char('/') + a.fileName;
        if (!QFileInfo(from).isFile())
            continue;
        bool shared = false;
        for (const Attachment &other : attachments.byFileName(a.fileName)) {
            if (other.noteId == note.id || other.deletedAt)
                continue;
            const auto owner = notes_.byId(other.noteId);
            if (owner && !owner->deletedAt && QFileInfo(owner->filePath).path() == oldDir) {
                shared = true;
                break;
            }
        }
        const QString to = freePathFor(dir, a.fileName);
        if (shared) {
            if (!QFile::copy(from, to))
                throw Error(QStringLiteral("cannot copy %1 to %2").arg(from, to));
        } else {
            renameFile(from, to);
        }
    }
    return moved;
}

Note LibraryStorage::moveToTrash(const Note &note)
{
    const QString trash = trashDir();
    makeDir(trash);
    Note moved;
    const int64_t now = nowMs();
    if (QFileInfo(note.filePath).isFile()) {
        const QString target = freePathFor(trash, note.id + QStringLiteral("__") + QFileInfo(note.filePath).fileName());
        renameFile(note.filePath, target);
        moved = note.copyWith({.filePath = target, .deletedAt = now});
    } else {
        moved = note.copyWith({.deletedAt = now});
    }
    notes_.upsert(moved);
    logEvent(QStringLiteral("trash"), note.title, note.id, {});
    searchIndex_.remove(note.id);
    return moved;
}

void LibraryStorage::trashByRelPath(const QString &relativePath)
{
    // The path comes from a cloud listing: it must name a visible file inside the library.
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || relativePath.startsWith(QLatin1Char('/')))
        return;
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        if (p.isEmpty() || p == QStringLiteral("..") || p.startsWith(QLatin1Char('.')) || p.contains(QChar(0)))
            return;
    }
    if (parts.size() == 1 && parts.front().startsWith(QStringLiteral("quillon.db")))
        return;
    const QString root = libraryRoot();
    const QString path = root + QLatin1Char('/') + relativePath;

    if (const auto note = notes_.byFilePath(path)) {
        if (!note->deletedAt)
            moveToTrash(*note);
        return;
    }
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return;
    // A directory on the way may be a link leading elsewhere.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalDir = QFileInfo(info.path()).canonicalFilePath();
    if (canonicalRoot.isEmpty() ||
        (canonicalDir != canonicalRoot && !canonicalDir.startsWith(canonicalRoot + QLatin1Char('/'))))
        return;
    const QString trash = trashDir();
    makeDir(trash);
    renameFile(path, freePathFor(trash, info.fileName()));
}

Note LibraryStorage::restoreFromTrash(const Note &note)
{
    if (!note.deletedAt)
        return note;
    const QString trash = trashDir();
    const QFileInfo trashed(note.filePath);
    const QString trashedName = trashed.fileName();
    const qsizetype sep = trashedName.indexOf(QStringLiteral("__"));
    // Without its file a restored note would be a live row with nothing behind it, which the
    // next repair drops silently: refuse, and leave the note in the trash.
    if (trashed.path() != trash || !trashed.isFile() || trashed.isSymLink() || sep < 0 ||
        sep + 2 >= trashedName.size())
        throw StateError(QStringLiteral("the file of \"%1\" is no longer in the trash (%2), so it cannot be restored")
                             .arg(note.title, note.filePath));
    // A folder deleted meanwhile: back to the library directory, without a folder.
    const auto [dir, folder] = placeFor(note.folderId);
    makeDir(dir);
    const QString target = freePathFor(dir, trashedName.mid(sep + 2));
    renameFile(note.filePath, target);
    Note restored = note.copyWith({.filePath = target, .updatedAt = nowMs(), .clearDeletedAt = true});
    restored.folderId = folder;
    notes_.upsert(restored);
    restoreTrashedFiles(note.id, dir);
    logEvent(QStringLiteral("restore"), restored.title, restored.id, relDir(target));
    searchIndex_.upsert(restored, readBody(restored));
    return restored;
}

void LibraryStorage::restoreTrashedFiles(const QString &noteId, const QString &dir)
{
    const QString keep = trashedFilesDir(trashDir(), noteId);
    if (!QFileInfo(keep).isDir())
        return;
    for (const QFileInfo &f : QDir(keep).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString to = dir + QLatin1Char('/') + f.fileName();
        if (!exists(to)) {
            renameFile(f.absoluteFilePath(), to);
        } else if (QFileInfo(to).isFile() && files::readAll(to) == files::readAll(f.absoluteFilePath())) {
            QFile::remove(f.absoluteFilePath()); // the same file is back already
        }
        // A different file of that name stays in the trash: the note's text names the
        // file, and replacing the other one would destroy it.
    }
    QDir().rmdir(keep); // only when nothing was left behind
}

void LibraryStorage::destroyNote(const Note &note)
{
    // A note trashed while its file was missing still names its old place, where another
    // note's file may lie by now: only a file inside the trash belongs to a trashed note.
    const bool ownsFile = !note.deletedAt || QFileInfo(note.filePath).path() == trashDir();
    if (ownsFile && QFileInfo(note.filePath).isFile())
        QFile::remove(note.filePath);
    if (note.deletedAt) {
        const QString keep = trashedFilesDir(trashDir(), note.id);
        if (QFileInfo(keep).isDir() && !QFileInfo(keep).isSymLink())
            QDir(keep).removeRecursively();
    }
    notes_.deleteRow(note.id);
    logEvent(QStringLiteral("destroy"), note.title, note.id, {});
    searchIndex_.remove(note.id);
}

int LibraryStorage::cleanupExpiredTrash()
{
    const int64_t now = nowMs();
    const int64_t cutoff = now - kTrashRetentionMs;
    int count = 0;
    for (const Note &n : notes_.listTrashed()) {
        if (n.deletedAt && *n.deletedAt < cutoff) {
            destroyNote(n);
            ++count;
        }
    }
    for (const TrashedFolder &f : listTrashedFolders()) {
        const QString record = f.trashDir + QLatin1Char('/') + kFolderRecord;
        if (!QFileInfo(record).isFile()) {
            // No record of when it was deleted: its 30 days start now.
            const QJsonObject stamp{{QStringLiteral("path"), f.path}, {QStringLiteral("deletedAt"), double(now)}};
            files::writeAtomic(record, QJsonDocument(stamp).toJson(QJsonDocument::Compact));
        } else if (f.deletedAt < cutoff) {
            destroyTrashedFolder(f);
        }
    }
    return count;
}

std::optional<TrashedFolder> LibraryStorage::trashedFolderAt(const QString &dir) const
{
    const QFileInfo info(dir);
    const QString trash = trashDir();
    if (!info.isDir() || info.isSymLink() || QDir(info.path()).absolutePath() != QDir(trash).absolutePath())
        return std::nullopt;
    const QString dirName = info.fileName();
    const qsizetype sep = dirName.indexOf(QStringLiteral("__"));
    if (sep != 36 || !isUuid(dirName.left(sep)) || dirName.size() <= sep + 2)
        return std::nullopt;
    TrashedFolder f;
    f.trashDir = trash + QLatin1Char('/') + dirName;
    const QFileInfo record(dir + QLatin1Char('/') + kFolderRecord);
    QJsonObject fields;
    if (record.isFile() && !record.isSymLink()) {
        try {
            fields = QJsonDocument::fromJson(files::readAll(record.absoluteFilePath())).object();
        } catch (...) {
            // An unreadable record: the directory's own name and time stand in for it.
        }
    } else if (dirName.mid(sep + 2) == QStringLiteral("files") && notes_.byId(dirName.left(sep))) {
        return std::nullopt; // a trashed note's attachment files
    }
    // The recorded place, when it is one a restore may recreate; else the top level under
    // the name the directory carries.
    f.path = fields.value(QStringLiteral("path")).toString();
    if (!isRestorablePath(f.path)) {
        f.path = dirName.mid(sep + 2);
        while (f.path.startsWith(QLatin1Char('.')))
            f.path.remove(0, 1);
        if (!isRestorablePath(f.path))
            f.path = QStringLiteral("folder");
    }
    f.name = lastComponent(f.path);
    const double at = fields.value(QStringLiteral("deletedAt")).toDouble();
    f.deletedAt = at > 0 ? int64_t(at) : info.lastModified().toMSecsSinceEpoch();
    return f;
}

std::vector<TrashedFolder> LibraryStorage::listTrashedFolders() const
{
    const QString trash = trashDir();
    const QByteArray trashBytes = QFile::encodeName(trash);
    DIR *dir = opendir(trashBytes.constData());
    if (!dir) {
        if (errno == ENOENT)
            return {};
        throw Error(QStringLiteral("cannot list %1: %2").arg(trash, QString::fromLocal8Bit(std::strerror(errno))));
    }
    QStringList names;
    while (dirent *e = readdir(dir)) {
        const QByteArray raw(e->d_name);
        if (!raw.startsWith('.') && raw.contains("__") && files::isValidUtf8(raw))
            names << QString::fromUtf8(raw);
    }
    closedir(dir);
    std::vector<TrashedFolder> out;
    for (const QString &name : names)
        if (auto f = trashedFolderAt(trash + QLatin1Char('/') + name))
            out.push_back(std::move(*f));
    std::sort(out.begin(), out.end(), [](const TrashedFolder &a, const TrashedFolder &b) {
        return a.deletedAt != b.deletedAt ? a.deletedAt > b.deletedAt : a.trashDir < b.trashDir;
    });
    return out;
}

Folder LibraryStorage::restoreTrashedFolder(const TrashedFolder &folder)
{
    const auto current = trashedFolderAt(folder.trashDir);
    if (!current)
        throw StateError(QStringLiteral("the content of folder \"%1\" is no longer in the trash (%2), so it cannot be "
                                        "restored")
                             .arg(folder.name, folder.trashDir));
    QJsonObject trashedNotes;
    try {
        trashedNotes = QJsonDocument::fromJson(files::readAll(current->trashDir + QLatin1Char('/') + kFolderRecord))
                           .object()
                           .value(QStringLiteral("notes"))
                           .toObject();
    } catch (...) {
        // No record: only the content comes back.
    }
    const QString root = libraryRoot();
    const QString parent = parentRel(current->path);
    const QString parentAbs = parent.isEmpty() ? root : root + QLatin1Char('/') + parent;
    makeDir(parentAbs);
    // A folder made under the old name meanwhile keeps it: nothing is merged into it.
    const QString target = freePath(parentAbs, current->name, QString());
    if (!QDir().rename(current->trashDir, target))
        throw Error(QStringLiteral("cannot move %1 to %2").arg(current->trashDir, target));
    QFile::remove(target + QLatin1Char('/') + kFolderRecord);
    const QString rel = parent.isEmpty() ? lastComponent(target) : parent + QLatin1Char('/') + lastComponent(target);
    folderRowFor(rel);
    files::walkVisible(target, [&](const QString &sub, files::EntryKind kind) {
        if (kind == files::EntryKind::Directory)
            folderRowFor(rel + QLatin1Char('/') + sub);
    });
    // The notes deleted with the folder that are still in the trash go back into it, each
    // into the directory it was in (a sub-folder gone since: the restored folder itself).
    for (auto it = trashedNotes.begin(); it != trashedNotes.end(); ++it) {
        const auto note = notes_.byId(it.key());
        if (!note || !note->deletedAt)
            continue;
        const QString was = it.value().toString();
        QString place = rel;
        if (was.startsWith(current->path + QLatin1Char('/')) &&
            QFileInfo(root + QLatin1Char('/') + rel + was.mid(current->path.size())).isDir())
            place = rel + was.mid(current->path.size());
        Note back = *note;
        back.folderId = folderRowFor(place);
        try {
            restoreFromTrash(back);
        } catch (...) {
            // Its file is gone from the trash: it stays there, as a restore of it alone would.
        }
    }
    logEvent(QStringLiteral("folder_create"), lastComponent(rel), std::nullopt, rel);
    return *folders_.byPath(rel);
}

void LibraryStorage::destroyTrashedFolder(const TrashedFolder &folder)
{
    const auto current = trashedFolderAt(folder.trashDir);
    if (!current)
        return;
    if (!QDir(current->trashDir).removeRecursively())
        throw Error(QStringLiteral("cannot delete %1").arg(current->trashDir));
    logEvent(QStringLiteral("destroy"), current->name, std::nullopt, current->path);
}

// ---- sync support ---------------------------------------------------------------------

std::optional<QString> LibraryStorage::folderRowFor(const QString &rel)
{
    if (rel.isEmpty())
        return std::nullopt;
    if (const auto f = folders_.byPath(rel))
        return f->id;
    const std::optional<QString> parent = folderRowFor(parentRel(rel));
    const int64_t now = nowMs();
    const Folder folder{newId(), parent, lastComponent(rel), rel, now, now};
    folders_.upsert(folder);
    return folder.id;
}

Note LibraryStorage::adoptFile(const QString &absPath, const QByteArray &bytes)
{
    // Bytes that are not UTF-8 still make a note (the file stays as it came); the title shows
    // what decodes.
    const QString text = QString::fromUtf8(bytes);
    const QString line = notetext::firstLine(text);
    const int64_t now = nowMs();
    Note note;
    if (const auto known = notes_.byFilePath(absPath)) {
        note = known->copyWith({.title = notetext::titleFor(line), .firstLine = line, .updatedAt = now});
    } else {
        note.id = newId();
        note.folderId = folderRowFor(relDir(absPath));
        note.title = notetext::titleFor(line);
        note.firstLine = line;
        note.filePath = absPath;
        note.createdAt = note.updatedAt = note.openedAt = now;
    }
    notes_.upsert(note);
    tags_.replaceForNote(note.id, TagsRepo::parseTags(text));
    if (!note.deletedAt)
        searchIndex_.upsert(note, text);
    // The fingerprint of what was just written: the next rescan must not take sync's own
    // writes for edits made outside the app.
    recordFile(note.id, absPath, bytes);
    return note;
}

QString LibraryStorage::setAside(const QString &absPath, const QSet<QString> &alsoTaken)
{
    const QFileInfo info(absPath);
    const auto [base, ext] = splitExt(info.fileName());
    const QString target = freePath(info.path(), base, ext, alsoTaken);
    renameFile(absPath, target);
    if (const auto known = notes_.byFilePath(absPath))
        notes_.upsert(known->copyWith({.filePath = target}));
    else
        adoptFile(target, files::readAll(target)); // a file no rescan has seen yet is a note too
    return target;
}

QString LibraryStorage::addConflictCopy(const QString &absPath, const QByteArray &bytes, int64_t madeAtMs,
                                        const QSet<QString> &alsoTaken)
{
    const QFileInfo info(absPath);
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(madeAtMs, Qt::LocalTime).toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const auto [base, ext] = splitExt(info.fileName());
    const QString target = writeNewFile(info.path(), base + QStringLiteral("_conflict_") + stamp, ext, bytes, alsoTaken);
    const Note note = adoptFile(target, bytes);
    logEvent(QStringLiteral("create"), note.title, note.id, relDir(target),
             QStringLiteral("conflict copy of %1").arg(info.fileName()), QString::fromUtf8(bytes));
    return target;
}

LibraryStorage::DiskState LibraryStorage::diskState(const QString &noteId, const QString &loadedText)
{
    DiskState out;
    out.note = notes_.byId(noteId);
    if (!out.note || out.note->deletedAt || !QFileInfo(out.note->filePath).isFile()) {
        out.kind = DiskState::gone;
        return out;
    }
    // Bytes that are not UTF-8 are a change too: the editor never wrote them.
    const QByteArray bytes = files::readAll(out.note->filePath);
    const QString text = QString::fromUtf8(bytes);
    if (text == loadedText && text.toUtf8() == bytes)
        return out;
    out.kind = DiskState::changed;
    out.text = text;
    return out;
}

// ---- repair and rescan ----------------------------------------------------------------

void LibraryStorage::repairPaths()
{
    static const QString marker = QStringLiteral("quillon_library/");
    const QString root = libraryRoot();
    const QString inside = root + QLatin1Char('/');
    Database &db = db_.open();
    Transaction tx(db);

    struct Row {
        QString id;
        QString path;
    };
    QSet<QString> taken;
    std::vector<Row> rows;
    {
        Statement st(db, QStringLiteral("SELECT id, file_path FROM notes "
                                        "ORDER BY deleted_at IS NOT NULL, created_at ASC"));
        while (st.step()) {
            Row r{st.text(0), st.text(1)};
            if (r.path.startsWith(inside))
                taken.insert(r.path);
            else
                rows.push_back(std::move(r));
        }
    }
    Statement setPath(db, QStringLiteral("UPDATE notes SET file_path = ? WHERE id = ?"));
    Statement drop(db, QStringLiteral("DELETE FROM notes WHERE id = ?"));
    for (const Row &r : rows) {
        const qsizetype at = r.path.lastIndexOf(marker);
        if (at < 0)
            continue;
        const QString rest = r.path.mid(at + marker.size());
        // A stored path is outside input here: "a/../../x" must not lead out of the library.
        const QString candidate = QDir::cleanPath(inside + rest);
        if (!candidate.startsWith(inside) || rest.isEmpty())
            continue;
        if (!taken.contains(candidate)) {
            setPath.reset();
            setPath.bindAll(candidate, r.id).exec();
            taken.insert(candidate);
        } else {
            drop.reset();
            drop.bindAll(r.id).exec();
        }
    }

    std::vector<Row> live;
    {
        Statement st(db, QStringLiteral("SELECT id, file_path FROM notes WHERE deleted_at IS NULL"));
        while (st.step())
            live.push_back({st.text(0), st.text(1)});
    }
    for (const Row &r : live) {
        // access(2) directly: this runs over every live note at each launch.
        if (::access(QFile::encodeName(r.path).constData(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            drop.reset();
            drop.bindAll(r.id).exec();
        }
    }
    tx.commit();
}

namespace {

// What the library database last saw, loaded once per rescan as bytes: the walk compares each
// entry against it without building a string, and only entries that changed are converted.
struct LastSeen {
    static constexpr int32_t kNoFolder = -1;
    static constexpr int32_t kUnknownFolder = -2; // a folder id that no folder row has

    struct FolderRow {
        QString id;
        bool visited = false; // the walk met its directory
    };
    struct NoteRow {
        uint32_t idOffset = 0; // of the id's bytes in noteById, which holds them anyway
        uint32_t idLength = 0;
        int32_t folder = kNoFolder; // index into folders
        bool trashed = false;
        bool hasStamp = false; // what its file looked like when last seen, if known
        files::FileStamp stamp;
        int64_t seenNs = 0;
    };

    std::vector<FolderRow> folders;
    ByteIndex folderByPath; // library-relative path → index into folders
    ByteIndex folderById;
    std::vector<NoteRow, LargeTableAllocator<NoteRow>> notes;
    ByteIndex noteById;
    // Keyed by the path relative to the library directory, as the walk names files (no
    // absolute path is built for a file that has not changed); a path outside the library
    // keeps its absolute form, which no relative path equals.
    ByteIndex noteByPath;

    static std::string_view view(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }

    int32_t addFolder(const QString &id, std::string_view path, bool visited)
    {
        const auto index = int32_t(folders.size());
        folders.push_back(FolderRow{id, visited});
        folderByPath.insert(path, uint32_t(index));
        folderById.insert(view(id.toUtf8()), uint32_t(index));
        return index;
    }
    uint32_t addNote(std::string_view key, std::string_view id, int32_t folder, bool trashed)
    {
        const auto index = uint32_t(notes.size());
        const uint8_t trashedFlag = trashed;
        addNotes({&key, 1}, {&id, 1}, {&folder, 1}, {&trashedFlag, 1});
        return index;
    }
    // addNote for each row of a group, in order, with the groups' table lookups overlapping.
    void addNotes(std::span<const std::string_view> keys, std::span<const std::string_view> ids,
                  std::span<const int32_t> folders, std::span<const uint8_t> trashed)
    {
        const size_t n = keys.size();
        uint32_t indices[64], offsets[64];
        for (size_t start = 0; start < n; start += std::size(indices)) {
            const size_t m = std::min(std::size(indices), n - start);
            for (size_t i = 0; i < m; ++i)
                indices[i] = uint32_t(notes.size() + i);
            noteById.insertMany(ids.subspan(start, m), std::span(indices, m), std::span(offsets, m));
            for (size_t i = 0; i < m; ++i) {
                NoteRow row;
                row.idOffset = offsets[i];
                row.idLength = uint32_t(ids[start + i].size());
                row.folder = folders[start + i];
                row.trashed = trashed[start + i] != 0;
                notes.push_back(row);
            }
            noteByPath.insertMany(keys.subspan(start, m), std::span(indices, m), std::span(offsets, m));
        }
    }
    // The folder row of a library-relative directory, or kNoFolder.
    int32_t folderAt(std::string_view dir) const
    {
        if (dir.empty())
            return kNoFolder;
        const uint32_t f = folderByPath.find(dir);
        return f == ByteIndex::npos ? kNoFolder : int32_t(f);
    }
    std::optional<QString> folderIdOf(int32_t folder) const
    {
        return folder >= 0 ? std::optional<QString>(folders[size_t(folder)].id) : std::nullopt;
    }
    QString idOf(const NoteRow &n) const
    {
        const std::string_view id = noteById.keyAt(n.idOffset, n.idLength);
        return QString::fromUtf8(id.data(), qsizetype(id.size()));
    }
};

std::string_view relKey(std::string_view path, std::string_view rootSlash)
{
    return path.starts_with(rootSlash) ? path.substr(rootSlash.size()) : path;
}

LastSeen loadLastSeen(Database &db, std::string_view rootSlash)
{
    LastSeen t;
    {
        Statement st(db, QStringLiteral("SELECT id, path FROM folders"));
        while (st.step())
            t.addFolder(st.text(0), st.textBytes(1), false);
    }
    {
        // Every table sized once: growing them doubles the memory written, and fresh pages
        // cost more than the count.
        Statement count(db, QStringLiteral("SELECT count(*) FROM notes"));
        const size_t rows = count.step() ? size_t(count.int64(0)) : 0;
        constexpr size_t kIdBytes = 36, kPathBytes = 64; // a UUID; a typical relative path
        t.notes.reserve(rows);
        t.noteById.reserve(rows, rows * kIdBytes);
        t.noteByPath.reserve(rows, rows * kPathBytes);
    }
    // Rows are taken in groups, their bytes copied aside (SQLite's are gone at the next
    // step), so that each group's table lookups overlap (ByteIndex::insertMany, findMany).
    constexpr size_t kGroup = 64;
    std::string bytes;
    std::vector<size_t> ends; // where each staged string ends in bytes
    const auto stage = [&](std::string_view b) {
        bytes.append(b);
        ends.push_back(bytes.size());
    };
    // The staged strings i, i + step, i + 2 step, ...
    const auto staged = [&](size_t i, size_t step, std::vector<std::string_view> &out) {
        out.clear();
        for (; i < ends.size(); i += step) {
            const size_t begin = i == 0 ? 0 : ends[i - 1];
            out.push_back(std::string_view(bytes).substr(begin, ends[i] - begin));
        }
        return std::span<const std::string_view>(out);
    };
    std::vector<std::string_view> keys, ids;
    {
        Statement st(db, QStringLiteral("SELECT file_path, id, folder_id, deleted_at IS NOT NULL FROM notes"));
        std::vector<int32_t> folders;
        std::vector<uint8_t> trashed;
        const auto flush = [&] {
            t.addNotes(staged(0, 2, keys), staged(1, 2, ids), folders, trashed);
            bytes.clear();
            ends.clear();
            folders.clear();
            trashed.clear();
        };
        while (st.step()) {
            int32_t folder = LastSeen::kNoFolder;
            if (!st.isNull(2)) {
                const uint32_t f = t.folderById.find(st.textBytes(2));
                folder = f == ByteIndex::npos ? LastSeen::kUnknownFolder : int32_t(f);
            }
            stage(relKey(st.textBytes(0), rootSlash));
            stage(st.textBytes(1));
            folders.push_back(folder);
            trashed.push_back(st.int64(3) != 0);
            if (folders.size() == kGroup)
                flush();
        }
        flush();
    }
    {
        // Two plain scans joined here rather than a join in SQL: the join looks every note up
        // in note_files' index, which at 100k notes re-reads index pages from the file
        // hundreds of thousands of times; each scan reads its table's pages once. The content
        // hash is not loaded: only a file whose stamp changed needs it, and that file is read
        // anyway.
        Statement st(db, QStringLiteral("SELECT note_id, size, mtime_ns, seen_ns FROM note_files"));
        struct Seen {
            files::FileStamp stamp;
            int64_t seenNs;
        };
        std::vector<Seen> rows;
        uint32_t found[kGroup];
        const auto flush = [&] {
            t.noteById.findMany(staged(0, 1, ids), found);
            for (size_t i = 0; i < rows.size(); ++i) {
                if (found[i] == ByteIndex::npos)
                    continue;
                LastSeen::NoteRow &row = t.notes[found[i]];
                row.hasStamp = true;
                row.stamp = rows[i].stamp;
                row.seenNs = rows[i].seenNs;
            }
            bytes.clear();
            ends.clear();
            rows.clear();
        };
        while (st.step()) {
            stage(st.textBytes(0));
            rows.push_back(Seen{files::FileStamp{st.int64(1), st.int64(2)}, st.int64(3)});
            if (rows.size() == kGroup)
                flush();
        }
        flush();
    }
    return t;
}

// True only when nothing is at path or it is not a directory: a directory that cannot be
// looked at (a parent without permission) is still there.
bool directoryGone(const QString &path, QString *reason)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return !S_ISDIR(st.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return true;
    *reason = QStringLiteral("cannot look at %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Trashed note files are named <note id>__<file name>. A library database rebuilt from the
// files (lost, deleted, restored from an old backup) gets their rows back, under their old
// ids, so the trash still shows them and a restore still works. Names are sifted as bytes;
// only a trashed file that no row knows is looked at further.
template <typename Insert, typename Read, typename Decode>
void rebuildTrashRows(const QString &trash, RescanReport &report, const LastSeen &seen, Insert &&insert,
                      Read &&readFile, Decode &&decode)
{
    const QByteArray trashBytes = QFile::encodeName(trash);
    DIR *dir = opendir(trashBytes.constData());
    if (!dir) {
        if (errno != ENOENT)
            report.skipped.push_back({trash, QStringLiteral("cannot list %1: %2")
                                                 .arg(trash, QString::fromLocal8Bit(std::strerror(errno)))});
        return;
    }
    // Trashed files are keyed as the walk would name them: ".trash/" + name.
    std::string key = ".trash/";
    const size_t prefix = key.size();
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent *e = readdir(dir);
        if (!e) {
            if (errno != 0)
                report.skipped.push_back({trash, QStringLiteral("cannot list %1: %2")
                                                     .arg(trash, QString::fromLocal8Bit(std::strerror(errno)))});
            break;
        }
        const std::string_view name(e->d_name);
        // <36-character id>__<at least one character>.md
        if (name.size() <= 38 || name.substr(36, 2) != "__" || !isUuidBytes(name.substr(0, 36)) ||
            strncasecmp(name.data() + name.size() - 3, ".md", 3) != 0)
            continue;
        if (seen.noteById.contains(name.substr(0, 36)))
            continue;
        key.resize(prefix);
        key.append(name);
        if (seen.noteByPath.contains(key))
            continue;
        const QByteArray raw(name.data(), qsizetype(name.size()));
        if (files::isValidUtf8(raw))
            names << QString::fromUtf8(raw);
    }
    closedir(dir);
    names.sort();
    for (const QString &name : names) {
        const QString abs = trash + QLatin1Char('/') + name;
        struct stat st;
        if (::lstat(QFile::encodeName(abs).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto bytes = readFile(abs);
        const auto text = bytes ? decode(abs, *bytes) : std::nullopt;
        if (!text)
            continue;
        insert(abs, name.left(36), LastSeen::kNoFolder, *bytes, *text, nowMs());
        ++report.trashRestored;
    }
}


} // namespace

RescanReport LibraryStorage::rescan()
{
    RescanReport report;
    const QString root = libraryRoot();
    if (!QFileInfo(root).isDir())
        return report;
    Database &db = db_.open();

    const QString rootSlash = root + QLatin1Char('/');
    const QByteArray rootSlashBytes = rootSlash.toUtf8();
    // Everything the walk compares against is read once up front: the walk then costs one
    // stat per Markdown file and reads only files that changed since they were last seen.
    // The two sides are read at the same time: the database's on a read-only connection of
    // its own on another thread, the tree by two threads listing directories; nothing below
    // runs until both are done.
    const std::string_view rootKey = LastSeen::view(rootSlashBytes);
    std::optional<LastSeen> loaded;
    std::exception_ptr loadFailure;
    std::jthread loader;
    // Only committed rows are seen by another connection: while a transaction of the
    // caller's is open, and for a database without a file, this connection loads.
    const char *file = sqlite3_db_filename(db.handle(), "main");
    if (file && *file && sqlite3_get_autocommit(db.handle()) != 0) {
        loader = std::jthread([&loaded, &loadFailure, path = db.path(), rootKey] {
            try {
                Database own(path, Database::Access::ReadOnly);
                own.setPageCacheLimit(Database::kReadOncePageCache); // each page is read once
                loaded.emplace(loadLastSeen(own, rootKey));
            } catch (...) {
                loadFailure = std::current_exception();
            }
        });
    } else {
        loaded.emplace(loadLastSeen(db, rootKey));
    }
    std::optional<files::ListedWalk> listed;
    std::exception_ptr listFailure;
    try {
        listed.emplace(files::ListedWalk::list(root, QByteArrayLiteral(".md"), 2));
    } catch (...) {
        listFailure = std::current_exception();
    }
    if (loader.joinable())
        loader.join();
    if (loadFailure) {
        // A second connection may be refused where this one works (a read-only directory
        // without the shared-memory file): the same rows are read here then.
        loaded.emplace(loadLastSeen(db, rootKey));
    }
    if (listFailure)
        std::rethrow_exception(listFailure);
    LastSeen &seen = *loaded;
    // Which row each Markdown file belongs to does not depend on the visits before it (they
    // only add rows for paths no row had): those lookups are split over two threads ahead of
    // the visits, which then only act.
    listed->annotate(2, [&seen](std::span<const files::RawWalkEntry> entries, std::span<uint32_t> marks) {
        const auto isNoteFile = [](const files::RawWalkEntry &e) {
            return e.kind == files::EntryKind::File && e.hasStamp;
        };
        std::vector<std::string_view> keys;
        for (const files::RawWalkEntry &e : entries)
            if (isNoteFile(e))
                keys.push_back(e.rel);
        std::vector<uint32_t> found(keys.size());
        seen.noteByPath.findMany(keys, found);
        for (size_t i = 0, n = 0; i < entries.size(); ++i)
            marks[i] = isNoteFile(entries[i]) ? found[n++] : ByteIndex::npos;
    });

    // Writes are committed in small batches: a failure keeps what was done before it, and a
    // writer on another connection (a save) never waits long for the lock. An unchanged
    // library opens no transaction at all.
    // The search index's entries join a batch of their own on search.db, committed with it.
    std::optional<Transaction> tx;
    std::unique_ptr<Transaction> searchTx;
    int pending = 0;
    auto commitBatch = [&] {
        if (tx)
            tx->commit();
        tx.reset();
        if (searchTx)
            searchTx->commit();
        searchTx.reset();
        pending = 0;
    };
    auto write = [&] {
        if (tx && pending >= 200)
            commitBatch();
        if (!tx)
            tx.emplace(db);
        ++pending;
    };
    auto skip = [&](const QString &path, const QString &reason) { report.skipped.push_back({path, reason}); };
    auto storedHash = [&db](const QString &id) {
        Statement st(db, QStringLiteral("SELECT hash FROM note_files WHERE note_id = ?"));
        st.bind(1, id);
        return st.step() ? st.blob(0) : QByteArray();
    };
    // The file's bytes, or none after noting why it was skipped.
    auto readFile = [&](const QString &abs) -> std::optional<QByteArray> {
        try {
            return files::readAll(abs);
        } catch (...) {
            skip(abs, currentExceptionText());
            return std::nullopt;
        }
    };
    auto decode = [&](const QString &abs, const QByteArray &bytes) -> std::optional<QString> {
        try {
            return notetext::decodeUtf8(bytes, abs);
        } catch (...) {
            skip(abs, QStringLiteral("not valid UTF-8 text"));
            return std::nullopt;
        }
    };
    auto insertNote = [&](const QString &abs, const QString &id, int32_t folder, const QByteArray &bytes,
                          const QString &text, std::optional<int64_t> deletedAt) {
        const int64_t now = nowMs();
        const QString line = notetext::firstLine(text);
        Note note;
        note.id = id;
        note.folderId = seen.folderIdOf(folder);
        note.title = notetext::titleFor(line);
        note.firstLine = line;
        note.filePath = abs;
        note.createdAt = note.updatedAt = note.openedAt = now;
        note.deletedAt = deletedAt;
        write();
        notes_.upsert(note);
        tags_.writeLinks(note.id, TagsRepo::parseTags(text));
        recordFile(note.id, abs, bytes);
        const QByteArray absBytes = abs.toUtf8();
        seen.addNote(relKey(LastSeen::view(absBytes), LastSeen::view(rootSlashBytes)), LastSeen::view(id.toUtf8()),
                     folder, bool(deletedAt));
    };

    // A note whose stamp changed: read, and refreshed when its content did change.
    auto refresh = [&](uint32_t index, std::string_view rel) {
        const LastSeen::NoteRow known = seen.notes[index];
        const QString abs = rootSlash + files::pathFromBytes(rel);
        const QString id = seen.idOf(known);
        const auto bytes = readFile(abs);
        if (!bytes)
            return;
        if (known.hasStamp && contentHash(*bytes) == storedHash(id)) {
            write();
            recordFile(id, abs, *bytes); // only touched, or looked at too soon last time
            return;
        }
        const auto text = decode(abs, *bytes);
        if (!text)
            return;
        const auto row = notes_.byId(id);
        if (!row)
            return;
        const QString line = notetext::firstLine(*text);
        Note updated = *row;
        updated.title = notetext::titleFor(line);
        updated.firstLine = line;
        // Without an earlier fingerprint nobody knows whether the body changed; only a
        // changed title moves the note's time then.
        if (known.hasStamp || updated.title != row->title || updated.firstLine != row->firstLine)
            updated.updatedAt = nowMs();
        write();
        notes_.upsert(updated);
        tags_.writeLinks(id, TagsRepo::parseTags(*text));
        recordFile(id, abs, *bytes);
        if (!searchTx)
            searchTx = searchIndex_.beginBatch();
        searchIndex_.upsert(updated, *text);
        ++report.notesUpdated;
    };

    // The walk lists a directory's files together: its folder is looked up once.
    std::string cachedDir;
    int32_t cachedFolder = LastSeen::kNoFolder;
    bool cacheValid = false;
    const std::function<void(const files::RawWalkEntry &)> visit = [&](const files::RawWalkEntry &e) {
        if (e.kind == files::EntryKind::Directory) {
            const uint32_t known = seen.folderByPath.find(e.rel);
            if (known != ByteIndex::npos) {
                seen.folders[known].visited = true;
                return;
            }
            const QString rel = files::pathFromBytes(e.rel);
            const int64_t now = nowMs();
            const Folder folder{newId(), seen.folderIdOf(seen.folderAt(e.dir)), lastComponent(rel), rel, now, now};
            write();
            folders_.upsert(folder);
            seen.addFolder(folder.id, e.rel, true);
            ++report.foldersAdded;
            return;
        }
        if (e.kind != files::EntryKind::File || !e.hasStamp)
            return;
        if (!cacheValid || e.dir != cachedDir) {
            cachedDir.assign(e.dir);
            cachedFolder = seen.folderAt(e.dir);
            cacheValid = true;
        }
        const int32_t folder = cachedFolder;
        const uint32_t index = e.mark; // seen.noteByPath.find(e.rel), looked up ahead
        if (index == ByteIndex::npos) {
            const QString abs = rootSlash + files::pathFromBytes(e.rel);
            const auto bytes = readFile(abs);
            const auto text = bytes ? decode(abs, *bytes) : std::nullopt;
            if (!text)
                return;
            insertNote(abs, newId(), folder, *bytes, *text, std::nullopt);
            ++report.notesAdded;
            return;
        }
        LastSeen::NoteRow &known = seen.notes[index];
        if (known.folder != folder) {
            write();
            db.exec(QStringLiteral("UPDATE notes SET folder_id = ?, updated_at = ? WHERE id = ?"),
                    seen.folderIdOf(folder), nowMs(), seen.idOf(known));
            known.folder = folder;
            ++report.notesMoved;
        }
        if (known.trashed)
            return;
        if (known.hasStamp && known.stamp == e.stamp && e.stamp.mtimeNs < known.seenNs - kRacyNs)
            return; // unchanged since it was last seen
        refresh(index, e.rel);
    };

    try {
        listed->replay(visit, [&](const files::WalkProblem &p) { skip(rootSlash + p.rel, p.reason); });

        rebuildTrashRows(trashDir(), report, seen, insertNote, readFile, decode);

        // Folder rows whose directory the walk did not meet: hidden ones go, and so do those
        // whose directory is gone. Rows the walk met are left as they are, and most rescans
        // meet them all.
        const bool allVisited = std::all_of(seen.folders.begin(), seen.folders.end(),
                                            [](const LastSeen::FolderRow &f) { return f.visited; });
        if (!allVisited) {
            std::vector<Folder> all = folders_.listAll();
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                const uint32_t f = seen.folderById.find(LastSeen::view(it->id.toUtf8()));
                if (f != ByteIndex::npos && seen.folders[f].visited)
                    continue;
                QString unreadable;
                if (hasHiddenComponent(it->path) || directoryGone(rootSlash + it->path, &unreadable)) {
                    write();
                    folders_.deleteById(it->id);
                    ++report.foldersRemoved;
                } else if (!unreadable.isEmpty()) {
                    skip(rootSlash + it->path, unreadable);
                }
            }
        }
    } catch (...) {
        commitBatch();
        throw;
    }
    commitBatch();
    return report;
}

} // namespace quillon
