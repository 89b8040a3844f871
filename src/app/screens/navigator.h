#pragma once
// The one place where a screen opens another. A screen names the page it wants; the navigator
// builds it and shows it over `from`: pushed on the navigation stack that holds `from` (or on
// the one given), or, outside any stack, as a window of its own that is deleted when closed.
// The home shell's sections come from SectionScreens; every page pushed over them comes from
// here, so no screen includes another screen's header (cmake/check_layers.cmake checks it).
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace quillon {

class AppState;
class NavigationStack;
struct Note;

namespace navigator {

// Shows `page` over `from` as above and answers it.
QWidget *show(QWidget *from, QWidget *page, NavigationStack *stack = nullptr);
// Takes `page` away: popped when it is the top of its stack, closed when it is a window of
// its own, left alone otherwise (it is not on top: something else is over it).
void close(QWidget *page);

// The editor of one note.
QWidget *noteEditor(QWidget *from, AppState &state, const QString &noteId, NavigationStack *stack = nullptr);
QWidget *trash(QWidget *from, AppState &state);
QWidget *sync(QWidget *from, AppState &state);
// The versions of one note, at once showing the one stored at `openTs` when given. Pushed like
// any page; outside a stack in a window-modal dialog of its own. `onRestored` hears of each
// version put back (the note as saved) while `from` lives.
QWidget *versions(QWidget *from, AppState &state, const QString &noteId, std::optional<int64_t> openTs,
                  std::function<void(const Note &)> onRestored);
QWidget *licenses(QWidget *from, const QString &versionText);
QWidget *update(QWidget *from);
// Yandex's sign-in page, taken away again when it is done: the token, or none when the user
// went back or the page went away.
QCoro::Task<std::optional<QString>> yandexSignIn(QWidget *from);
// The drawing sheet over `svg` (none: a blank sheet); `onDone` gets the drawing as SVG text when
// it is saved and nothing otherwise, once.
QWidget *drawing(QWidget *from, std::optional<QString> svg, std::function<void(std::optional<QString>)> onDone);
// The diagram builder over `source`; `onDone` gets the fenced block when inserted and nothing
// otherwise, once.
QWidget *diagramBuilder(QWidget *from, std::optional<QString> source,
                        std::function<void(std::optional<QString>)> onDone);

} // namespace navigator
} // namespace quillon
