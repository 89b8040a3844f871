#include "screens/section_screens.h"

#include "l10n/app_localizations.h"
#include "screens/placeholder_screen.h"
#include "widgets/conflict_dialog.h"

namespace quillon {

SectionScreens SectionScreens::defaults()
{
    SectionScreens s;
    s.notesList = [](AppState &, const NotesListContext &, QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(AppL10n::of().tabNotes(), parent);
    };
    s.noteEditor = [](AppState &, const QString &, std::function<void()>, std::function<void()>,
                      QWidget *parent) -> QWidget * { return new PlaceholderScreen(QString(), parent); };
    s.history = [](AppState &, std::function<void(const Note &)>, QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(AppL10n::of().tabHistory(), parent);
    };
    s.profile = [](AppState &, QWidget *parent) -> QWidget * {
        return new PlaceholderScreen(AppL10n::of().tabProfile(), parent);
    };
    s.pickConflictVersion = &ConflictDialog::pickConflictVersion;
    return s;
}

} // namespace quillon
