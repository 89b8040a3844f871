#pragma once
// Queries on the notes table. Rows become immutable Note records; nothing here touches files.
// Every operation opens the database on first use (AppDb::open answers at once afterwards).
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

#include "data/app_db.h"
#include "data/models.h"

namespace quillon {

class NotesRepo {
public:
    explicit NotesRepo(AppDb &db) : db_(db) {}

    // Update by id; insert when no row changed. Never delete-and-insert, so tag links and
    // attachment rows of an existing note survive.
    void upsert(const Note &note);
    std::optional<Note> byId(const QString &id);
    std::optional<Note> byFilePath(const QString &path);
    // Live notes, most recently opened first; a non-empty query matches title, first line
    // (SQLite LIKE, case-insensitive for ASCII) or a tag containing the query without "#".
    std::vector<Note> listActive(const QString &query = {});
    // Live notes among ids, in the order of ids; unknown or trashed ids are skipped.
    std::vector<Note> listByIds(const QStringList &ids);
    std::vector<Note> listInFolder(const std::optional<QString> &folderId);
    std::vector<Note> listInFolderIds(const QStringList &folderIds);
    std::vector<Note> listTrashed();
    QSet<QString> idsWithAttachments(const QStringList &noteIds);
    // Rewrites file_path of every note (live or trashed) below oldPrefix to lie below
    // newPrefix. Only whole path components match: /L/a never touches /L/ab.
    void rebasePaths(const QString &oldPrefix, const QString &newPrefix);
    void deleteRow(const QString &id);

private:
    std::vector<Note> query(const QString &where, const QStringList &args);
    AppDb &db_;
};

} // namespace quillon
