#include "data/note_versions.h"

#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "util/errors.h"

namespace quillon {

Note restoreNoteVersion(NotesRepo &notes, HistoryService &history, LibraryStorage &library, const QString &noteId,
                        int64_t ts)
{
    // The row as it is now, not as a screen last saw it: the lock may have changed since.
    const std::optional<Note> note = notes.byId(noteId);
    if (!note)
        throw StateError(QStringLiteral("note is gone"));
    if (note->isTrashed())
        throw StateError(QStringLiteral("note is in the trash"));
    if (note->locked)
        throw StateError(QStringLiteral("note is locked"));
    const std::optional<QString> text = history.snapshot(noteId, ts);
    if (!text)
        throw StateError(QStringLiteral("the note has no version at %1").arg(ts));
    return library.saveBody(*note, *text);
}

} // namespace quillon
