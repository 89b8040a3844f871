/*
 * Fills SectionScreens with the application's own screens. Each factory lambda builds the concrete
 * screen from the given state, callbacks and parent and returns it as a plain QWidget, so the
 * shell only ever sees the struct. The conflict picker is bound directly to ConflictDialog's
 * static function. afterFirstFrame starts one detached coroutine that first offers texts a crash
 * left unsaved and only afterwards may show the what's-new dialog.
 */
#include "screens/section_screens.h"

#include <QPointer>

#include "screens/history_screen.h"
#include "screens/note_editor_screen.h"
#include "screens/notes_list_screen.h"
#include "screens/profile_screen.h"
#include "widgets/conflict_dialog.h"
#include "util/detached.h"
#include "util/log.h"
#include "widgets/unsaved_text_dialog.h"
#include "widgets/whats_new_dialog.h"

namespace quillon {

SectionScreens SectionScreens::defaults()
{
    SectionScreens s;
    s.notesList = [](AppState &state, const NotesListContext &context, QWidget *parent) -> QWidget * {
        return new NotesListScreen(state, context, parent);
    };
    s.noteEditor = [](AppState &state, const QString &noteId, std::function<void()> onClosed,
                      std::function<void()> onChanged, QWidget *parent) -> QWidget * {
        return new NoteEditorScreen(state, noteId, std::move(onClosed), std::move(onChanged), parent);
    };
    s.history = [](AppState &state, std::function<void(const Note &)> onOpenNote, QWidget *parent) -> QWidget * {
        return new HistoryScreen(state, std::move(onOpenNote), parent);
    };
    s.profile = [](AppState &state, QWidget *parent) -> QWidget * { return new ProfileScreen(state, parent); };
    s.pickConflictVersion = &ConflictDialog::pickConflictVersion;
    s.afterFirstFrame = [](AppState &state, QWidget *context) {
        // Text a crash left unsaved comes first; what changed in this version after it.
        auto launch = [](AppState &state, QPointer<QWidget> context) -> QCoro::Task<void> {
            auto offering = offerUnsavedTexts(state, context);
            co_await std::move(offering);
            // What's-new is skipped when the context was destroyed or hidden while the unsaved
            // texts were offered.
            if (context && context->isVisible())
                maybeShowWhatsNew(state, context);
        };
        // The task is handed to startDetached with a log category and a name rather than awaited,
        // so afterFirstFrame itself stays a plain void call.
        startDetached(launch(state, context), log::task, "afterLaunch");
    };
    return s;
}

} // namespace quillon
