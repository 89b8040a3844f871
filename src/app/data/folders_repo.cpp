/*
 * Reads and writes rows of the folders table over the connection AppDb::open() answers. Most
 * readers go through query, which puts the SELECT of kColumns before a caller's condition and
 * binds its texts in order; subtree builds its own statement because it binds a number as well.
 * Each row becomes a Folder with parent_id read as optional.
 */
#include "data/folders_repo.h"

#include <QStringList>

namespace quillon {

namespace {
const QString kColumns = QStringLiteral("id, parent_id, name, path, created_at, updated_at");
}

// args bind as texts to placeholders 1..n in order, so their count must match the "?" in where.
std::vector<Folder> FoldersRepo::query(const QString &where, const QStringList &args)
{
    Statement st(db_.open(), QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM folders WHERE ") + where);
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args[i]);
    std::vector<Folder> out;
    while (st.step())
        out.push_back(Folder{st.text(0), st.optText(1), st.text(2), st.text(3), st.int64(4), st.int64(5)});
    return out;
}

void FoldersRepo::upsert(const Folder &f)
{
    Database &db = db_.open();
    Statement up(db, QStringLiteral("UPDATE folders SET parent_id = ?, name = ?, path = ?, created_at = ?, "
                                    "updated_at = ? WHERE id = ?"));
    up.bindAll(f.parentId, f.name, f.path, f.createdAt, f.updatedAt, f.id);
    up.exec();
    // changes() counts the rows of the UPDATE just run; zero means no row holds this id, so the
    // folder is inserted.
    if (db.changes() > 0)
        return;
    // The INSERT takes kColumns' order, id first, while the UPDATE above binds id last.
    Statement ins(db, QStringLiteral("INSERT INTO folders (") + kColumns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)"));
    ins.bindAll(f.id, f.parentId, f.name, f.path, f.createdAt, f.updatedAt);
    ins.exec();
}

std::optional<Folder> FoldersRepo::byId(const QString &id)
{
    // id is the primary key, so at most one row comes back.
    auto rows = query(QStringLiteral("id = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<Folder> FoldersRepo::byPath(const QString &path)
{
    // path is UNIQUE in the schema, so at most one row comes back.
    auto rows = query(QStringLiteral("path = ?"), {path});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<Folder> FoldersRepo::childrenOf(const std::optional<QString> &parentId)
{
    // A missing parent needs IS NULL, since "= NULL" matches no row in SQL.
    if (!parentId)
        return query(QStringLiteral("parent_id IS NULL AND name NOT LIKE '.%' ORDER BY name COLLATE NOCASE ASC"), {});
    return query(QStringLiteral("parent_id = ? AND name NOT LIKE '.%' ORDER BY name COLLATE NOCASE ASC"), {*parentId});
}

std::vector<Folder> FoldersRepo::listAll()
{
    // "1" matches every row and keeps the SQL valid after query's "WHERE ".
    return query(QStringLiteral("1 ORDER BY path ASC"), {});
}

std::vector<Folder> FoldersRepo::subtree(const QString &path)
{
    // Exact prefix comparison instead of LIKE: "_" and "%" are legal in folder names and
    // LIKE would treat them as wildcards (and ignore ASCII case).
    const QString prefix = path + QLatin1Char('/');
    // For path "a/b" the prefix is "a/b/": "a/b" matches by equality, "a/b/c" by its first
    // characters, and "a/bc" matches neither.
    Statement st(db_.open(), QStringLiteral("SELECT ") + kColumns +
                                 QStringLiteral(" FROM folders WHERE path = ? OR substr(path, 1, ?) = ? "
                                                "ORDER BY path ASC"));
    st.bindAll(path, sqlLength(prefix), prefix);
    std::vector<Folder> out;
    while (st.step())
        out.push_back(Folder{st.text(0), st.optText(1), st.text(2), st.text(3), st.int64(4), st.int64(5)});
    return out;
}

void FoldersRepo::deleteById(const QString &id)
{
    // With foreign keys on, the schema's ON DELETE SET NULL clears parent_id of child folders and
    // folder_id of notes in this folder.
    db_.open().exec(QStringLiteral("DELETE FROM folders WHERE id = ?"), id);
}

} // namespace quillon
