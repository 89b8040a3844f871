#include "main/app_entry.h"

#include <QMainWindow>

#include "l10n/app_localizations.h"
#include "main/quillon_app.h"
#include "state/app_state.h"

namespace quillon {

AppState *startApp(QMainWindow &window)
{
    AppL10n::install();
    auto *state = new AppState(AppDb::instance(), &window);
    auto *app = new QuillonApp(*state, state->bootstrap(), &window);
    window.setCentralWidget(app);
    return state;
}

} // namespace quillon
