/*
 * Generates record ids and builds changed copies of notes.
 */
#include "data/models.h"

#include <QUuid>

namespace quillon {

QString newId()
{
    // QUuid::createUuid() draws a random (version 4) UUID from the system generator.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Note Note::copyWith(const Changes &c) const
{
    Note n = *this;
    if (c.title)
        n.title = *c.title;
    if (c.firstLine)
        n.firstLine = *c.firstLine;
    if (c.filePath)
        n.filePath = *c.filePath;
    if (c.updatedAt)
        n.updatedAt = *c.updatedAt;
    if (c.openedAt)
        n.openedAt = *c.openedAt;
    if (c.locked)
        n.locked = *c.locked;
    // clearDeletedAt wins over deletedAt: given both, the copy leaves the trash; given only
    // deletedAt, it replaces the stored time.
    if (c.clearDeletedAt)
        n.deletedAt.reset();
    else if (c.deletedAt)
        n.deletedAt = c.deletedAt;
    return n;
}

} // namespace quillon
