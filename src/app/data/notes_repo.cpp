/*
 * Maps rows of the notes table to Note records and back, and answers the app's lookups and
 * listings of notes over the connection AppDb::open gives. The private query helper assembles
 * "SELECT kColumns FROM notes WHERE …", binds its arguments as texts in order from position 1, and
 * hands each row to readNote, so every read shares one column list and one row layout. Writes go
 * through upsert, which tries UPDATE first and INSERT only when nothing matched, and through
 * rebasePaths and deleteRow. A live note is one whose deleted_at is NULL; a trashed one has a
 * deletion time there.
 */
#include "data/notes_repo.h"

#include <QHash>

namespace quillon {

namespace {

// readNote reads by position, so this order and the indices in readNote must change together; the
// INSERT in upsert reuses the list too.
const QString kColumns = QStringLiteral(
    "id, folder_id, title, first_line, file_path, created_at, updated_at, opened_at, locked, deleted_at");

Note readNote(const Statement &st)
{
    Note n;
    n.id = st.text(0);
    n.folderId = st.optText(1);
    n.title = st.text(2);
    n.firstLine = st.text(3);
    n.filePath = st.text(4);
    n.createdAt = st.int64(5);
    n.updatedAt = st.int64(6);
    n.openedAt = st.int64(7);
    // locked is stored as an integer; any non-zero value reads as locked, and upsert writes back 1
    // or 0.
    n.locked = st.int64(8) != 0;
    n.deletedAt = st.optInt64(9);
    return n;
}

std::vector<Note> collect(Statement &st)
{
    std::vector<Note> out;
    while (st.step())
        out.push_back(readNote(st));
    return out;
}

} // namespace

std::vector<Note> NotesRepo::query(const QString &where, const QStringList &args)
{
    // where is pasted into the SQL as given; only args are bound, so callers put user input in
    // args, never in where.
    Statement st(db_.open(), QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM notes WHERE ") + where);
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args[i]);
    return collect(st);
}

void NotesRepo::upsert(const Note &in)
{
    // A null QString binds NULL; the text columns are NOT NULL, and "" is what an empty
    // title or first line means.
    Note n = in;
    // Only null strings are replaced; an empty but non-null string is already "" and stays as it
    // is.
    for (QString *s : {&n.title, &n.firstLine, &n.filePath})
        if (s->isNull())
            *s = QLatin1String("");
    Database &db = db_.open();
    Statement up(db, QStringLiteral("UPDATE notes SET folder_id = ?, title = ?, first_line = ?, file_path = ?, "
                                    "created_at = ?, updated_at = ?, opened_at = ?, locked = ?, deleted_at = ? "
                                    "WHERE id = ?"));
    up.bindAll(n.folderId, n.title, n.firstLine, n.filePath, n.createdAt, n.updatedAt, n.openedAt,
               int64_t(n.locked ? 1 : 0), n.deletedAt, n.id);
    up.exec();
    // A positive count means the id exists and was updated; zero means there is no row with this
    // id yet, so it is inserted with the same values.
    if (db.changes() > 0)
        return;
    Statement ins(db, QStringLiteral("INSERT INTO notes (") + kColumns +
                          QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    ins.bindAll(n.id, n.folderId, n.title, n.firstLine, n.filePath, n.createdAt, n.updatedAt, n.openedAt,
                int64_t(n.locked ? 1 : 0), n.deletedAt);
    ins.exec();
}

std::optional<Note> NotesRepo::byId(const QString &id)
{
    auto rows = query(QStringLiteral("id = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<Note> NotesRepo::byFilePath(const QString &path)
{
    // file_path is not assumed unique here: when several rows share the path, LIMIT 1 answers one
    // of them.
    auto rows = query(QStringLiteral("file_path = ? LIMIT 1"), {path});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<Note> NotesRepo::listActive(const QString &q)
{
    // With no query, every live note is listed; there is no LIMIT.
    if (q.isEmpty())
        return query(QStringLiteral("deleted_at IS NULL ORDER BY opened_at DESC"), {});
    // Example: "#Work" matches titles and first lines against "%#Work%", but tag names against
    // "%work%": only the tag pattern drops the "#" and is lower-cased.
    QString tag = q.startsWith(QLatin1Char('#')) ? q.mid(1) : q;
    tag = tag.toLower();
    const QString like = QStringLiteral("%") + q + QStringLiteral("%");
    return query(QStringLiteral("deleted_at IS NULL AND (title LIKE ? OR first_line LIKE ? OR id IN "
                                "(SELECT nt.note_id FROM note_tags nt JOIN tags t ON t.id = nt.tag_id "
                                "WHERE t.name LIKE ?)) ORDER BY opened_at DESC"),
                 {like, like, QStringLiteral("%") + tag + QStringLiteral("%")});
}

// In the queries below "+deleted_at" keeps SQLite from answering them through
// idx_notes_deleted: nearly every row is live, so that index narrows nothing, and the
// primary key or idx_notes_folder is the one that finds the few rows asked for.
std::vector<Note> NotesRepo::listByIds(const QStringList &ids)
{
    if (ids.isEmpty())
        return {};
    // The IN list comes back in whatever order SQLite picks; the hash below restores the caller's
    // order.
    auto rows = query(QStringLiteral("+deleted_at IS NULL AND id IN (") + placeholders(ids.size()) + QStringLiteral(")"),
                      ids);
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
        byId.insert(rows[i].id, i);
    std::vector<Note> out;
    out.reserve(rows.size());
    // Each occurrence in ids yields a note, so an id listed twice appears twice in the result.
    for (const QString &id : ids) {
        auto it = byId.find(id);
        if (it != byId.end())
            out.push_back(rows[*it]);
    }
    return out;
}

std::vector<Note> NotesRepo::listInFolder(const std::optional<QString> &folderId)
{
    // A missing folderId selects notes at the top level, whose folder_id is NULL; "folder_id =
    // NULL" would match nothing.
    if (!folderId)
        return query(QStringLiteral("+deleted_at IS NULL AND folder_id IS NULL ORDER BY opened_at DESC"), {});
    return query(QStringLiteral("+deleted_at IS NULL AND folder_id = ? ORDER BY opened_at DESC"), {*folderId});
}

std::vector<Note> NotesRepo::listInFolderIds(const QStringList &folderIds)
{
    if (folderIds.isEmpty())
        return {};
    // Unlike listInFolder, this keeps no ordering clause, so the rows come in SQLite's order.
    return query(QStringLiteral("+deleted_at IS NULL AND folder_id IN (") + placeholders(folderIds.size()) +
                     QStringLiteral(")"),
                 folderIds);
}

std::vector<Note> NotesRepo::listTrashed()
{
    // Most recently trashed first.
    return query(QStringLiteral("deleted_at IS NOT NULL ORDER BY deleted_at DESC"), {});
}

QSet<QString> NotesRepo::idsWithAttachments(const QStringList &noteIds)
{
    QSet<QString> out;
    if (noteIds.isEmpty())
        return out;
    // Attachments with a deletion time do not count; a note appears once however many live
    // attachments it has.
    Statement st(db_.open(), QStringLiteral("SELECT DISTINCT note_id FROM attachments WHERE deleted_at IS NULL "
                                            "AND note_id IN (") +
                                 placeholders(noteIds.size()) + QStringLiteral(")"));
    for (int i = 0; i < noteIds.size(); ++i)
        st.bind(i + 1, noteIds[i]);
    while (st.step())
        out.insert(st.text(0));
    return out;
}

void NotesRepo::rebasePaths(const QString &oldPrefix, const QString &newPrefix)
{
    // A LIKE pattern would treat "_" and "%" in folder names as wildcards and ignore ASCII
    // case, rewriting paths of unrelated folders ("/L/a_b" would match "/L/aXb/n.md").
    // Compare the leading characters exactly instead.
    const QString prefix = oldPrefix + QLatin1Char('/');
    Statement st(db_.open(), QStringLiteral("UPDATE notes SET file_path = ? || substr(file_path, ?) "
                                            "WHERE substr(file_path, 1, ?) = ?"));
    // Example: oldPrefix "/L/a", newPrefix "/L/b": prefix "/L/a/" has length 5, so "/L/a/n.md"
    // matches and keeps substr from position 5, "/n.md", giving "/L/b/n.md"; "/L/ab/n.md" starts
    // "/L/ab" and is left alone.
    st.bindAll(newPrefix, sqlLength(oldPrefix) + 1, sqlLength(prefix), prefix);
    st.exec();
}

void NotesRepo::deleteRow(const QString &id)
{
    // Only the notes row goes; rows of other tables that refer to the id are not touched here.
    db_.open().exec(QStringLiteral("DELETE FROM notes WHERE id = ?"), id);
}

} // namespace quillon
