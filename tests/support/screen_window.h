#pragma once
// What the screen tests stand on: the application state launched over a library in a
// temporary directory, the theme, and a shown window holding a navigation stack that screens
// are pushed on. A fixture derives from it and calls open() from SetUp. The stack, and with it
// every screen, goes before the state the screens use.
#include <QApplication>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "state/app_state.h"
#include "support/temp_home.h"
#include "theme/material_theme.h"
#include "widgets/navigation_stack.h"

namespace quillon::test {

class ScreenWindow {
public:
    ScreenWindow() = default;
    ScreenWindow(const ScreenWindow &) = delete;
    ScreenWindow &operator=(const ScreenWindow &) = delete;
    ~ScreenWindow()
    {
        delete stack;
        QApplication::processEvents();
    }

    // Launches the state, then shows the window at size with an empty stack filling it.
    void open(QSize size = QSize(1000, 760))
    {
        run(state.bootstrap());
        ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
        window.resize(size);
        stack = new NavigationStack(new QWidget, &window);
        stack->resize(window.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QTemporaryDir dir;
    AppDb db{dir.path() + QStringLiteral("/lib")};
    AppState state{db};
    MaterialTheme theme{AppState::kDefaultThemeSeed};
    QWidget window;
    NavigationStack *stack = nullptr;
};

// The first shown widget of type T (with that object name, when given) among the top-level
// windows and their children, waited for up to timeoutMs; null when none showed up.
template <typename T> T *waitForShown(const char *name = nullptr, int timeoutMs = 2000)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            found = name ? w->findChild<T *>(QString::fromLatin1(name)) : w->findChild<T *>();
            if (!found)
                found = qobject_cast<T *>(w);
            if (found && found->isVisible())
                return true;
        }
        found = nullptr;
        return false;
    }, timeoutMs);
    return found;
}

} // namespace quillon::test
