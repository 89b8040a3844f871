/*
 * Builds each page a screen asks for and puts it on screen over the widget it was opened from.
 * Most builders end in show, which pushes the page onto the given stack or the one holding `from`.
 * Without a stack, show makes the page a top-level window of `from`'s window that is deleted when
 * closed. close takes a page away in either form. versions looks up the stack itself and, outside
 * one, wraps the page in a dialog; yandexSignIn waits for the auth page's result and then takes
 * the page away again.
 */
#include "screens/navigator.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "screens/drawing_screen.h"
#include "screens/licenses_screen.h"
#include "screens/mermaid_builder_screen.h"
#include "screens/note_editor_screen.h"
#include "screens/sync_screen.h"
#include "screens/trash_screen.h"
#include "screens/update_screen.h"
#include "screens/versions_screen.h"
#include "screens/yandex_auth_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/navigation_stack.h"

namespace quillon::navigator {

QWidget *show(QWidget *from, QWidget *page, NavigationStack *stack)
{
    // An explicit stack wins, and only without one is the stack holding `from` looked up; with
    // neither a stack nor `from` the page goes straight to window mode.
    if (!stack && from)
        stack = NavigationStack::of(from);
    if (stack) {
        stack->push(page);
        return page;
    }
    // Outside any navigation stack (a screen on its own): the page becomes a window over the
    // window it was opened from, with that window's size.
    QWidget *window = from ? from->window() : nullptr;
    // Parenting with Qt::Window keeps the page a separate top-level window while tying its
    // lifetime to the opener's window; with no opener it has no parent, and only WA_DeleteOnClose
    // frees it.
    page->setParent(window, Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    // With no window to copy, the page falls back to 800×700.
    page->resize(window ? window->size() : QSize(800, 700));
    page->show();
    return page;
}

void close(QWidget *page)
{
    // Popping happens only when the page is the top of its stack, so a page buried under another
    // never pops the page above it.
    if (NavigationStack *stack = NavigationStack::of(page); stack && stack->top() == page)
        stack->pop();
    else if (page->isWindow())
        page->close();
}

QWidget *noteEditor(QWidget *from, AppState &state, const QString &noteId, NavigationStack *stack)
{
    return show(from, new NoteEditorScreen(state, noteId, {}, {}), stack);
}

QWidget *trash(QWidget *from, AppState &state) { return show(from, new TrashScreen(state)); }

QWidget *sync(QWidget *from, AppState &state)
{
    auto *page = new SyncScreen(state);
    // The sync screen asks to go back through a signal; the connection's context is the page
    // itself, so the connection goes away with the page.
    QObject::connect(page, &SyncScreen::backRequested, page, [page] { close(page); });
    return show(from, page);
}

QWidget *versions(QWidget *from, AppState &state, const QString &noteId, std::optional<int64_t> openTs,
                  std::function<void(const Note &)> onRestored)
{
    VersionsScreen *page = nullptr;
    // versions does not go through show because outside a stack it needs a dialog around the page,
    // so the stack holding `from` is looked up here and no explicit stack can be passed.
    if (NavigationStack *stack = from ? NavigationStack::of(from) : nullptr) {
        page = new VersionsScreen(state, noteId, openTs);
        stack->push(page);
    } else {
        // A dialog rather than a bare window: it keeps the note under it until it is done.
        auto *dialog = new QDialog(from);
        dialog->setObjectName(QStringLiteral("versionsDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(AppL10n::of().versions());
        dialog->resize(900, 640);
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new VersionsScreen(state, noteId, openTs, dialog);
        layout->addWidget(page);
        // open() makes the dialog window-modal and returns at once; WA_DeleteOnClose frees the
        // dialog, and the page as its child, when it closes.
        dialog->open();
    }
    // The callback's context is `from`, so it stops being called once `from` is destroyed; with no
    // `from` it lasts as long as the page.
    if (onRestored)
        QObject::connect(page, &VersionsScreen::restored, from ? static_cast<QObject *>(from) : page,
                         std::move(onRestored));
    return page;
}

QWidget *licenses(QWidget *from, const QString &versionText) { return show(from, new LicensesScreen(versionText)); }

QWidget *update(QWidget *from) { return show(from, new UpdateScreen); }

QCoro::Task<std::optional<QString>> yandexSignIn(QWidget *from)
{
    // A QPointer because the user can close and delete the page while the coroutine waits; after
    // the wait the page is only closed if it still exists.
    QPointer<YandexAuthScreen> page(new YandexAuthScreen);
    show(from, page);
    auto waiting = YandexAuthScreen::result(page);
    std::optional<QString> token = co_await std::move(waiting);
    if (page)
        close(page);
    co_return token;
}

QWidget *drawing(QWidget *from, std::optional<QString> svg, std::function<void(std::optional<QString>)> onDone)
{
    return show(from, new DrawingScreen(std::move(svg), std::move(onDone)));
}

QWidget *diagramBuilder(QWidget *from, std::optional<QString> source,
                        std::function<void(std::optional<QString>)> onDone)
{
    return show(from, new MermaidBuilderScreen(std::move(source), std::move(onDone)));
}

} // namespace quillon::navigator
