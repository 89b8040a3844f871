/*
 * Reads and writes rows of the attachments table over the connection that AppDb::open() answers,
 * which opens the database on first use. Every reader appends a WHERE condition to kSelect and
 * turns the result rows into Attachment values through collect.
 */
#include "data/attachments_repo.h"

namespace quillon {

namespace {
// Ends in "WHERE " so callers add only the condition; collect reads the columns by index, so this
// order and collect's must change together.
const QString kSelect =
    QStringLiteral("SELECT id, note_id, file_name, last_accessed_at, deleted_at FROM attachments WHERE ");

std::vector<Attachment> collect(Statement &st)
{
    std::vector<Attachment> out;
    while (st.step())
        out.push_back(Attachment{st.text(0), st.text(1), st.text(2), st.int64(3), st.optInt64(4)});
    return out;
}
} // namespace

// Binds arg as parameter 1 only, so where must hold exactly one "?".
std::vector<Attachment> AttachmentsRepo::query(const QString &where, const QString &arg)
{
    Statement st(db_.open(), kSelect + where);
    st.bind(1, arg);
    return collect(st);
}

Attachment AttachmentsRepo::create(const QString &fileName, const QString &noteId, int64_t accessedAt)
{
    // A new row is live (deleted_at NULL), and the value returned is the row as inserted.
    Attachment a{newId(), noteId, fileName, accessedAt, std::nullopt};
    db_.open().exec(QStringLiteral("INSERT INTO attachments (id, note_id, file_name, last_accessed_at, deleted_at) "
                                   "VALUES (?, ?, ?, ?, NULL)"),
                    a.id, a.noteId, a.fileName, a.lastAccessedAt);
    return a;
}

std::vector<Attachment> AttachmentsRepo::forNote(const QString &noteId)
{
    return query(QStringLiteral("note_id = ?"), noteId);
}

std::vector<Attachment> AttachmentsRepo::byFileName(const QString &fileName)
{
    return query(QStringLiteral("file_name = ?"), fileName);
}

void AttachmentsRepo::touch(const QString &id, int64_t time)
{
    db_.open().exec(QStringLiteral("UPDATE attachments SET last_accessed_at = ? WHERE id = ?"), time, id);
}

std::vector<Attachment> AttachmentsRepo::olderThan(int64_t time)
{
    // The comparison is strict: with time 1000, a row accessed at 999 is returned and one at 1000
    // is not.
    Statement st(db_.open(), kSelect + QStringLiteral("deleted_at IS NULL AND last_accessed_at < ?"));
    st.bind(1, time);
    return collect(st);
}

std::vector<Attachment> AttachmentsRepo::live()
{
    Statement st(db_.open(), kSelect + QStringLiteral("deleted_at IS NULL"));
    return collect(st);
}

} // namespace quillon
