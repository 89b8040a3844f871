#pragma once
// The records of unsaved editor text kept outside the library (see RecoveryStore), shared by
// the store, AppState and the launch's offer to restore them.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace quillon {

// One note's copy.
struct RecoveryCopy {
    QString libraryRoot;   // absolute library directory the note belongs to
    QString noteId;
    QString relativePath;  // the note's file relative to the library directory, as it was
    QByteArray baseSha256; // hex SHA-256 of the UTF-8 text the file held when the edit began
    QString text;          // what the editor held, not yet saved
    int64_t writtenAtMs = 0;
};

// A copy left by an earlier run, and what restoring it does.
struct RecoveredText {
    enum Kind {
        overNote,      // the note's file still holds what the edit began from: saved over it
        changedOnDisk, // the file changed since (a sync pass, another program): kept beside it
        noteGone,      // the note is gone or in the trash: becomes a new note
    } kind = overNote;
    RecoveryCopy copy;
    QString title; // the note's title, or the file name the copy names
};

} // namespace quillon
