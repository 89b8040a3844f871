#include "main/app_entry.h"

#include <QMainWindow>

#include "main/quillon_app.h"
#include "state/app_state.h"

namespace quillon {

AppState *startApp(QMainWindow &window)
{
    auto *state = new AppState(AppDb::instance(), &window);
    auto *app = new QuillonApp(*state, state->bootstrap(), &window);
    window.setCentralWidget(app);
    return state;
}

} // namespace quillon
