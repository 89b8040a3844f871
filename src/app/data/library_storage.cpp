#include "data/library_storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cerrno>
#include <unistd.h>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/note_text.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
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

// dir/base+ext, or the first free dir/base_n+ext for n = 1, 2, ….
QString freePath(const QString &dir, const QString &base, const QString &ext)
{
    QString candidate = dir + QLatin1Char('/') + base + ext;
    for (int n = 1; exists(candidate); ++n)
        candidate = dir + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(n) + ext;
    return candidate;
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

void LibraryStorage::writeNote(const QString &path, const QString &text) { files::writeAtomic(path, text.toUtf8()); }

// ---- note files -----------------------------------------------------------------------

Note LibraryStorage::createNote(const std::optional<QString> &folderId, const QString &initialText)
{
    const QString line = notetext::firstLine(initialText);
    const QString slug = notetext::slugForFile(line.isEmpty() ? QStringLiteral("note") : line);
    const QString stamp = notetext::stamp(nowMs());
    const auto [dir, folder] = placeFor(folderId);
    makeDir(dir);
    const QString path = freePath(dir, slug + QLatin1Char('_') + stamp, QStringLiteral(".md"));
    writeNote(path, initialText);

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
    logEvent(QStringLiteral("create"), note.title, note.id, relDir(path), {}, initialText);
    searchIndex_.upsert(note, initialText);
    return note;
}

Note LibraryStorage::saveBody(const Note &note, const QString &text)
{
    const QString old = readBody(note);
    writeNote(note.filePath, text);

    const int64_t now = nowMs();
    const QString line = notetext::firstLine(text);
    const Note updated = note.copyWith({.title = notetext::titleFor(line), .firstLine = line, .updatedAt = now,
                                        .openedAt = now});
    notes_.upsert(updated);
    tags_.replaceForNote(updated.id, TagsRepo::parseTags(text));
    if (old == text) {
        searchIndex_.upsert(updated, text);
        return updated;
    }
    const QString folderPath = relDir(updated.filePath);
    for (const auto &toggle : notetext::detectToggles(old, text))
        logEvent(toggle.action, updated.title, updated.id, folderPath, toggle.snippet);
    logEvent(QStringLiteral("edit"), updated.title, updated.id, folderPath, notetext::editSnippet(old, text), text);
    searchIndex_.upsert(updated, text);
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

Note LibraryStorage::importMarkdownFile(const QString &sourcePath, const std::optional<QString> &folderId)
{
    // Read and check the source before anything is created or written.
    const QString text = notetext::decodeUtf8(files::readAll(sourcePath), sourcePath);
    const auto [dir, folder] = placeFor(folderId);
    makeDir(dir);
    const QString base = QFileInfo(sourcePath).completeBaseName();
    const QString target = freePath(dir, base, QStringLiteral(".md"));
    writeNote(target, text);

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
    logEvent(QStringLiteral("import"), note.title, note.id, relDir(target), {}, text);
    searchIndex_.upsert(note, text);
    return note;
}

// ---- folders --------------------------------------------------------------------------

Folder LibraryStorage::createFolder(const QString &name, const std::optional<QString> &parentId)
{
    if (!isPlainComponent(name))
        throw StateError(QStringLiteral("\"%1\" is not a valid folder name").arg(name));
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
    if (!isPlainComponent(newName))
        throw StateError(QStringLiteral("\"%1\" is not a valid folder name").arg(newName));
    const QString newPath = files::joinRel(parentRel(folder.path), newName);
    const Folder result = relocateFolder(folder, folder.parentId, newPath, newName);
    logEvent(QStringLiteral("folder_rename"), folder.name + QStringLiteral(" → ") + newName, std::nullopt, newPath);
    return result;
}

Folder LibraryStorage::moveFolder(const Folder &folder, const std::optional<QString> &targetId)
{
    std::optional<Folder> target;
    if (targetId) {
        target = folders_.byId(*targetId);
        if (!target)
            throw StateError(QStringLiteral("target folder is gone"));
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

int LibraryStorage::trashUntrackedNotesUnder(const QString &absDir)
{
    // Markdown files no row knows yet (dropped in by hand or downloaded since the last
    // rescan) are notes to the user: they go to the trash as notes instead of being deleted
    // with the directory.
    std::vector<QString> found;
    files::walkVisible(absDir, [&](const QString &rel, files::EntryKind kind) {
        if (kind == files::EntryKind::File && isMarkdownName(rel))
            found.push_back(absDir + QLatin1Char('/') + rel);
    });
    int count = 0;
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
        ++count;
    }
    return count;
}

int LibraryStorage::deleteFolderToTrash(const Folder &folder)
{
    const std::vector<Folder> sub = folders_.subtree(folder.path);
    QStringList ids;
    for (const Folder &f : sub)
        ids << f.id;
    const std::vector<Note> live = notes_.listInFolderIds(ids);
    int count = 0;
    for (const Note &n : live) {
        moveToTrash(n);
        ++count;
    }
    const QString abs = libraryRoot() + QLatin1Char('/') + folder.path;
    if (QFileInfo(abs).isDir() && !QFileInfo(abs).isSymLink()) {
        count += trashUntrackedNotesUnder(abs);
        if (!QDir(abs).removeRecursively())
            throw Error(QStringLiteral("cannot delete %1").arg(abs));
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
    // A folder deleted meanwhile: back to the library directory, without a folder.
    const auto [dir, folder] = placeFor(note.folderId);
    makeDir(dir);
    const QFileInfo trashed(note.filePath);
    const bool inTrash = trashed.path() == trashDir();
    const QString trashedName = trashed.fileName();
    const qsizetype sep = trashedName.indexOf(QStringLiteral("__"));
    QString target;
    if (inTrash && sep >= 0 && sep + 2 < trashedName.size()) {
        target = freePathFor(dir, trashedName.mid(sep + 2));
    } else {
        // Trashed while its file was missing: the stored path names no trashed file, so the
        // note comes back under a fresh name as createNote would give it.
        const QString slug = notetext::slugForFile(note.firstLine.isEmpty() ? QStringLiteral("note") : note.firstLine);
        target = freePath(dir, slug + QLatin1Char('_') + notetext::stamp(nowMs()), QStringLiteral(".md"));
    }
    if (inTrash && trashed.isFile())
        renameFile(note.filePath, target);
    Note restored = note.copyWith({.filePath = target, .updatedAt = nowMs(), .clearDeletedAt = true});
    restored.folderId = folder;
    notes_.upsert(restored);
    logEvent(QStringLiteral("restore"), restored.title, restored.id, relDir(target));
    searchIndex_.upsert(restored, readBody(restored));
    return restored;
}

void LibraryStorage::destroyNote(const Note &note)
{
    // A note trashed while its file was missing still names its old place, where another
    // note's file may lie by now: only a file inside the trash belongs to a trashed note.
    const bool ownsFile = !note.deletedAt || QFileInfo(note.filePath).path() == trashDir();
    if (ownsFile && QFileInfo(note.filePath).isFile())
        QFile::remove(note.filePath);
    notes_.deleteRow(note.id);
    logEvent(QStringLiteral("destroy"), note.title, note.id, {});
    searchIndex_.remove(note.id);
}

int LibraryStorage::cleanupExpiredTrash()
{
    const int64_t cutoff = nowMs() - kTrashRetentionMs;
    int count = 0;
    for (const Note &n : notes_.listTrashed()) {
        if (n.deletedAt && *n.deletedAt < cutoff) {
            destroyNote(n);
            ++count;
        }
    }
    return count;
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

void LibraryStorage::rescan()
{
    const QString root = libraryRoot();
    if (!QFileInfo(root).isDir())
        return;
    Database &db = db_.open();

    // Everything the walk compares against is read once up front.
    QHash<QString, QString> folderIdByPath;
    for (const Folder &f : folders_.listAll())
        folderIdByPath.insert(f.path, f.id);
    struct Known {
        QString id;
        std::optional<QString> folderId;
    };
    QHash<QString, Known> noteByPath;
    {
        Statement st(db, QStringLiteral("SELECT file_path, id, folder_id FROM notes"));
        while (st.step())
            noteByPath.insert(st.text(0), Known{st.text(1), st.optText(2)});
    }

    // Writes are batched in transactions; a failure commits what was done before it, so rows
    // changed before the error stay changed.
    std::optional<Transaction> tx;
    int pending = 0;
    auto write = [&] {
        if (!tx)
            tx.emplace(db);
        if (++pending >= 5000) {
            tx->commit();
            tx.reset();
            pending = 0;
        }
    };
    try {
        files::walkVisible(root, [&](const QString &rel, files::EntryKind kind) {
            const int64_t now = nowMs();
            if (kind == files::EntryKind::Directory) {
                if (folderIdByPath.contains(rel))
                    return;
                const QString parentPath = parentRel(rel);
                const auto parent = parentPath.isEmpty() ? std::nullopt
                                                         : std::optional<QString>(folderIdByPath.value(parentPath));
                write();
                const Folder folder{newId(), parent && !parent->isEmpty() ? parent : std::nullopt, lastComponent(rel),
                                    rel, now, now};
                folders_.upsert(folder);
                folderIdByPath.insert(rel, folder.id);
                return;
            }
            if (kind != files::EntryKind::File || !isMarkdownName(rel))
                return;
            const QString dirRel = parentRel(rel);
            std::optional<QString> folderId;
            if (!dirRel.isEmpty()) {
                const QString id = folderIdByPath.value(dirRel);
                if (!id.isEmpty())
                    folderId = id;
            }
            const QString abs = root + QLatin1Char('/') + rel;
            const auto known = noteByPath.constFind(abs);
            if (known == noteByPath.constEnd()) {
                const QString text = notetext::decodeUtf8(files::readAll(abs), abs);
                const QString line = notetext::firstLine(text);
                Note note;
                note.id = newId();
                note.folderId = folderId;
                note.title = notetext::titleFor(line);
                note.firstLine = line;
                note.filePath = abs;
                note.createdAt = note.updatedAt = note.openedAt = now;
                write();
                notes_.upsert(note);
                tags_.writeLinks(note.id, TagsRepo::parseTags(text));
                noteByPath.insert(abs, Known{note.id, folderId});
                return;
            }
            if (known->folderId == folderId)
                return;
            if (auto note = notes_.byId(known->id)) {
                Note moved = *note;
                moved.folderId = folderId;
                moved.updatedAt = now;
                write();
                notes_.upsert(moved);
                noteByPath[abs].folderId = folderId;
            }
        });

        std::vector<Folder> all = folders_.listAll();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (hasHiddenComponent(it->path) || !QFileInfo(root + QLatin1Char('/') + it->path).isDir()) {
                write();
                folders_.deleteById(it->id);
            }
        }
    } catch (...) {
        if (tx)
            tx->commit();
        throw;
    }
    if (tx)
        tx->commit();
}

} // namespace quillon
