#pragma once
// Bringing back an earlier text of a note from the history log's snapshots.
#include <QString>

#include <cstdint>

#include "data/models.h"

namespace quillon {

class HistoryService;
class LibraryStorage;
class NotesRepo;

// Makes the note's text the one its snapshot at ts holds, through the ordinary save: the text
// it replaces is itself kept as a version, and the restore is logged as an "edit" (nothing is
// logged when the texts are already equal). Touches no other note. Refusals (StateError): the
// note is gone or in the trash (restore it from the trash first), it is locked, or it has no
// snapshot at ts. Answers the saved note.
Note restoreNoteVersion(NotesRepo &notes, HistoryService &history, LibraryStorage &library, const QString &noteId,
                        int64_t ts);

} // namespace quillon
