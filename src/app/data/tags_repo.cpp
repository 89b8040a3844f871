/*
 * Turns note text into a set of lower-cased tag names and keeps each note's links to them.
 * writeLinks swaps a note's links for a new set, either inside its caller's transaction or wrapped
 * in one by replaceForNote, and tagsOf reads them back; each name is stored once and reused when
 * found.
 */
#include "data/tags_repo.h"

#include <QRegularExpression>
#include <QStringList>

#include "data/models.h"

namespace quillon {

QSet<QString> TagsRepo::parseTags(const QString &text)
{
    // \w in the look-behind is ASCII only on purpose: "x#no" is not a tag, "д#yes" is.
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_/])#([\\p{L}\\p{N}_-]+)"));
    QSet<QString> out;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        out.insert(it.next().captured(1).toLower());
    return out;
}

void TagsRepo::replaceForNote(const QString &noteId, const QSet<QString> &tags)
{
    Database &db = db_.open();
    Transaction tx(db);
    writeLinks(noteId, tags);
    tx.commit();
}

void TagsRepo::writeLinks(const QString &noteId, const QSet<QString> &tags)
{
    Database &db = db_.open();
    // Every old link goes first, so an empty set leaves the note with no tags, and a tag gone from
    // the text loses its link.
    db.exec(QStringLiteral("DELETE FROM note_tags WHERE note_id = ?"), noteId);
    Statement find(db, QStringLiteral("SELECT id FROM tags WHERE name = ? LIMIT 1"));
    Statement addTag(db, QStringLiteral("INSERT INTO tags (id, name) VALUES (?, ?)"));
    Statement link(db, QStringLiteral("INSERT OR IGNORE INTO note_tags (note_id, tag_id) VALUES (?, ?)"));
    for (const QString &tag : tags) {
        find.reset();
        find.bind(1, tag);
        QString tagId;
        if (find.step()) {
            tagId = find.text(0);
        } else {
            tagId = newId();
            addTag.reset();
            addTag.bindAll(tagId, tag).exec();
        }
        // Reset here too: after a found row the lookup is still mid-result.
        find.reset();
        link.reset();
        link.bindAll(noteId, tagId).exec();
    }
}

QStringList TagsRepo::tagsOf(const QString &noteId)
{
    Statement st(db_.open(), QStringLiteral("SELECT t.name FROM note_tags nt JOIN tags t ON t.id = nt.tag_id "
                                            "WHERE nt.note_id = ? ORDER BY t.name"));
    st.bind(1, noteId);
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

} // namespace quillon
