/*
 * Shows a splash screen until the launch task completes, then puts Root in its place and emits
 * launchFinished. The theme takes the state's seed colour again on every change of the state.
 */
#include "main/quillon_app.h"

#include "theme/material_theme.h"
#include "main/root.h"
#include "state/app_state.h"
#include "widgets/splash_screen.h"

namespace quillon {

QuillonApp::QuillonApp(AppState &state, QCoro::Task<void> &&launch, QWidget *parent)
    : QStackedWidget(parent), state_(state), theme_(new MaterialTheme(state.themeSeedArgb(), this))
{
    connect(&state_, &AppState::changed, theme_, [this] { theme_->setSeed(state_.themeSeedArgb()); });
    addWidget(new SplashScreen(this));
    // The returned task is not kept; the coroutine runs on by itself after the first time it
    // suspends.
    awaitLaunch(std::move(launch));
}

QCoro::Task<void> QuillonApp::awaitLaunch(QCoro::Task<void> launch)
{
    // bootstrap() never throws; a failure arrives as bootError.
    co_await std::move(launch);
    root_ = new Root(state_, this);
    addWidget(root_);
    setCurrentWidget(root_);
    // The splash was added first and Root after it, so index 0 still holds the splash here.
    if (QWidget *splash = widget(0); splash != root_) {
        removeWidget(splash);
        splash->deleteLater();
    }
    Q_EMIT launchFinished();
}

} // namespace quillon
