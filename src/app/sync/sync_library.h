#pragma once
// What the sync engine needs from the note library: where it lives, how a note the cloud
// deleted goes to the trash, and the rescan that brings the database in step with folders
// the engine created or deleted.
#include <QString>

namespace quillon {

class SyncLibrary {
public:
    virtual ~SyncLibrary() = default;
    // Absolute path of the library directory.
    virtual QString libraryRoot() const = 0;
    // Moves the note (or, with no note row, the plain file) at the library-relative path to
    // the library trash.
    virtual void trashByRelPath(const QString &relPath) = 0;
    virtual void rescan() = 0;
};

} // namespace quillon
