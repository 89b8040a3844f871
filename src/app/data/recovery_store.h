#pragma once
// Unsaved editor text kept outside the library, so a crash, a power cut or a killed process
// never loses more than the last moments of typing. The editor writes a copy a short while
// after typing stops and drops it once the text is saved; what is left at the next launch was
// never saved and is offered back to the user.
//
// The copies live in the user's state directory ($XDG_STATE_HOME, else ~/.local/state, then
// quillon/recovery), never inside the library, so sync passes and rescans never see them.
// The directory is private to the user (0700) and so is every copy (0600): they hold note text.
// One file per note, named by a hash of the library directory and the note id, so libraries
// never share a copy; each file names its library, and a store only lists its own library's.
#include <QByteArray>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include "data/recovered_text.h"

#include <vector>

namespace quillon {

class RecoveryStore {
public:
    // The copies of the library at libraryRoot, kept in directory.
    RecoveryStore(QString directory, QString libraryRoot);
    // Waits for the writes and drops still queued: a copy asked for before quitting is on disk.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore &) = delete;
    RecoveryStore &operator=(const RecoveryStore &) = delete;

    // $XDG_STATE_HOME/quillon/recovery, or ~/.local/state/quillon/recovery when it is unset or
    // not absolute.
    static QString defaultDirectory();
    // The hex SHA-256 of a text's UTF-8 bytes, as baseSha256 holds it.
    static QByteArray sha256(const QString &text);
    static QByteArray sha256(const QByteArray &bytes);

    const QString &directory() const { return directory_; }
    const QString &libraryRoot() const { return libraryRoot_; }
    // The file that holds (or would hold) the note's copy.
    QString pathFor(const QString &noteId) const;

    // Writes the note's copy atomically, replacing the one before; the copy's libraryRoot is
    // this store's. Throws Error when it cannot be written.
    void write(RecoveryCopy copy) const;
    // Removes the note's copy; nothing when there is none. Throws Error when it stays.
    void drop(const QString &noteId) const;
    // This library's copies, oldest first. A file of another library is left alone; a file that
    // cannot be read or is not a copy is skipped (and logged), never removed. Throws Error when
    // the directory exists but cannot be listed.
    std::vector<RecoveryCopy> list() const;

    // write and drop on the store's own thread, one at a time in the order asked, so a drop
    // asked after a write always lands after it. Errors are logged.
    void writeLater(RecoveryCopy copy);
    void dropLater(QString noteId);
    // Completes once everything asked before has been done.
    QCoro::Task<void> flushed();

private:
    QString directory_;
    QString libraryRoot_;
    mutable QThreadPool queue_; // one thread: the order of writes and drops is kept
};

} // namespace quillon
