#pragma once
// Tags: parsed from note text, stored once in tags, linked through note_tags.
#include <QSet>
#include <QString>

#include "data/app_db.h"

namespace quillon {

class TagsRepo {
public:
    explicit TagsRepo(AppDb &db) : db_(db) {}

    // Every "#tag" in text, lower-cased, without "#". A tag is letters, digits (any script),
    // "_" or "-", and its "#" must not follow "/" or an ASCII word character.
    static QSet<QString> parseTags(const QString &text);
    // Replaces the note's links in one transaction; rolls back whole on any failure.
    void replaceForNote(const QString &noteId, const QSet<QString> &tags);
    // The same replacement for a caller that already holds a transaction (bulk writers).
    void writeLinks(const QString &noteId, const QSet<QString> &tags);
    // The note's tags, sorted (used by tests and the command-line companion).
    QStringList tagsOf(const QString &noteId);

private:
    AppDb &db_;
};

} // namespace quillon
