// The operations of AppState on unsaved editor text: keeping and dropping the editor's copies,
// and what the launch finds of them. Reading and restoring run on the library worker; the
// restore's writes go through LibraryStorage under the sync lock, like every change.
#include "state/app_state.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "data/folders_repo.h"
#include "data/library_services.h"
#include "data/library_storage.h"
#include "data/library_worker.h"
#include "data/note_text.h"
#include "data/notes_repo.h"
#include "data/recovery_store.h"
#include "sync/sync_manager.h"
#include "util/async_lock.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/log.h"

namespace quillon {

namespace {

struct Found {
    RecoveredText::Kind kind = RecoveredText::overNote;
    std::optional<Note> note; // the live, unlocked note when the kind is overNote or changedOnDisk
    bool sameText = false;    // the file already holds the copy's text
};

// Where the copy's text stands against the library now.
Found classify(LibraryServices &s, const RecoveryCopy &copy)
{
    Found f;
    std::optional<Note> note = s.notes.byId(copy.noteId);
    if (!note || note->deletedAt || !QFileInfo(note->filePath).isFile()) {
        f.kind = RecoveredText::noteGone;
        return f;
    }
    f.note = note;
    QByteArray bytes;
    try {
        bytes = files::readAll(note->filePath);
    } catch (...) {
        // A file that cannot be read now is never written over: the text goes beside it.
        f.kind = RecoveredText::changedOnDisk;
        return f;
    }
    f.sameText = bytes == copy.text.toUtf8();
    // A locked note is not written by the editor either.
    const bool asBegun = !note->locked && RecoveryStore::sha256(bytes) == copy.baseSha256;
    f.kind = asBegun ? RecoveredText::overNote : RecoveredText::changedOnDisk;
    return f;
}

QString titleFor(const RecoveryCopy &copy, const Found &found)
{
    if (found.note)
        return found.note->title;
    const QString name = QFileInfo(copy.relativePath).completeBaseName();
    return name.isEmpty() ? copy.noteId : name;
}

} // namespace

RecoveryStore &AppState::recovery() const
{
    if (!recovery_)
        qFatal("AppState: the recovery store was read before the launch created it");
    return *recovery_;
}

void AppState::keepUnsavedText(const Note &note, const QString &savedText, const QString &text)
{
    RecoveryCopy copy;
    copy.noteId = note.id;
    copy.relativePath = libraryRelativePath(note.filePath);
    copy.baseSha256 = RecoveryStore::sha256(savedText);
    copy.text = text;
    copy.writtenAtMs = QDateTime::currentMSecsSinceEpoch();
    recovery().writeLater(std::move(copy));
}

void AppState::dropUnsavedText(const QString &noteId) { recovery().dropLater(noteId); }

QCoro::Task<std::vector<RecoveredText>> AppState::unsavedTexts()
{
    // Writes asked before (an editor of this run) land first, so none is read half-way.
    auto flushing = recovery().flushed();
    co_await std::move(flushing);
    RecoveryStore *store = recovery_.get();
    auto reading = worker().run([store](LibraryServices &s) {
        std::vector<RecoveredText> out;
        for (RecoveryCopy &copy : store->list()) {
            const Found found = classify(s, copy);
            if (found.sameText) {
                // The text reached the file after all: nothing to offer.
                try {
                    store->drop(copy.noteId);
                } catch (...) {
                    qCWarning(log::editor, "%s", qUtf8Printable(currentExceptionText()));
                }
                continue;
            }
            RecoveredText r;
            r.kind = found.kind;
            r.title = titleFor(copy, found);
            r.copy = std::move(copy);
            out.push_back(std::move(r));
        }
        return out;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<Note> AppState::restoreUnsavedText(RecoveryCopy copy)
{
    RecoveryStore *store = recovery_.get();
    LibraryWorker &w = worker();
    auto restore = [&w, store, copy]() -> QCoro::Task<Note> {
        auto job = w.run([store, copy](LibraryServices &s) {
            const Found found = classify(s, copy);
            Note written;
            switch (found.kind) {
            case RecoveredText::overNote:
                written = s.storage.saveBody(*found.note, copy.text);
                break;
            case RecoveredText::changedOnDisk: {
                const QString path = s.storage.addConflictCopy(found.note->filePath, copy.text.toUtf8(),
                                                               QDateTime::currentMSecsSinceEpoch());
                const std::optional<Note> note = s.notes.byFilePath(path);
                if (!note)
                    throw Error(QStringLiteral("the restored text in %1 has no note").arg(path));
                written = *note;
                break;
            }
            case RecoveredText::noteGone: {
                // Back in its folder when that is still there, else in the library directory.
                QString dir = QFileInfo(copy.relativePath).path();
                if (dir == QLatin1String("."))
                    dir.clear();
                std::optional<QString> folderId;
                if (!dir.isEmpty())
                    if (const std::optional<Folder> folder = s.folders.byPath(dir))
                        folderId = folder->id;
                written = s.storage.createNote(folderId, copy.text);
                break;
            }
            }
            // The text is in the library now; a copy that cannot be removed is offered again
            // at the next launch (where it matches its file and goes quietly).
            try {
                store->drop(copy.noteId);
            } catch (...) {
                qCWarning(log::editor, "%s", qUtf8Printable(currentExceptionText()));
            }
            return written;
        });
        co_return co_await std::move(job);
    };
    auto restoring = syncLock().synchronized(restore);
    const Note note = co_await std::move(restoring);
    Q_EMIT notesRestored();
    co_return note;
}

QCoro::Task<void> AppState::discardUnsavedText(RecoveryCopy copy)
{
    RecoveryStore *store = recovery_.get();
    auto job = worker().run([store, id = copy.noteId](LibraryServices &) { store->drop(id); });
    co_await std::move(job);
}

} // namespace quillon
