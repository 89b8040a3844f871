#pragma once
// Where the home shell gets the screens of its sections. Each factory builds one screen; the
// shell decides where it goes and when it is rebuilt. A screen drops into the shell by filling
// its factory in SectionScreens::defaults() (section_screens.cpp) — the shell itself never
// names a section screen. Tests pass their own factories.
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "data/models.h"
#include "sync/conflict_choice.h"

namespace quillon {

class AppState;
class NotesSplitView;

// Asks the notes list to show the folder of a note; the sequence number makes two requests
// for the same note different.
struct RevealRequest {
    QString noteId;
    int sequence = 0;
    bool operator==(const RevealRequest &) const = default;
};

// How the notes list is embedded.
struct NotesListContext {
    // Split view: opens a note in the right pane. Empty in the single-pane layout, where the
    // list opens notes itself.
    std::function<void(const Note &)> onOpenNote;
    // Split view: the observable split state the list follows — listSelection() (the note to
    // highlight), listRefreshTick() (reload when it grows), revealRequest() (navigate to the
    // note's folder when it changes), each re-read on NotesSplitView::changed(). nullptr in
    // the single-pane layout (no selection, tick 0, no reveal request).
    NotesSplitView *split = nullptr;
};

struct SectionScreens {
    std::function<QWidget *(AppState &, const NotesListContext &, QWidget *parent)> notesList;
    // onClosed: the note is missing or went to the trash; onChanged: a save wrote the file or
    // the note went to the trash.
    std::function<QWidget *(AppState &, const QString &noteId, std::function<void()> onClosed,
                            std::function<void()> onChanged, QWidget *parent)>
        noteEditor;
    // onOpenNote is empty in the single-pane layout.
    std::function<QWidget *(AppState &, std::function<void(const Note &)> onOpenNote, QWidget *parent)> history;
    std::function<QWidget *(AppState &, QWidget *parent)> profile;
    // The sync conflict dialog, shown over `context`.
    std::function<QCoro::Task<ConflictChoice>(QWidget *context, QString path, int64_t localMs, int64_t remoteMs,
                                              std::optional<QString> localText, std::optional<QString> remoteText)>
        pickConflictVersion;
    // Run once after the shell's first frame while it is still shown (the what's-new dialog).
    std::function<void(AppState &, QWidget *context)> afterFirstFrame;

    // The application's screens.
    static SectionScreens defaults();
};

} // namespace quillon
