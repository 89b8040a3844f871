/*
 * Keeps exactly one screen in the stack, chosen from the state's boot error and agreement flag,
 * and replaces it only when that pair changes.
 */
#include "main/root.h"

#include "main/boot_error_screen.h"
#include "screens/agreement_screen.h"
#include "screens/home_shell.h"
#include "state/app_state.h"

namespace quillon {

Root::Root(AppState &state, QWidget *parent) : QStackedWidget(parent), state_(state)
{
    connect(&state_, &AppState::changed, this, &Root::rebuild);
    rebuild();
}

void Root::rebuild()
{
    const auto key = std::make_pair(state_.agreementAccepted(), state_.bootError());
    // shown_ is empty before the first call, so the constructor always builds a screen.
    if (shown_ && *shown_ == key)
        return;
    shown_ = key;
    QWidget *next;
    // A boot error takes precedence over the agreement.
    if (state_.bootError()) {
        screen_ = Screen::BootError;
        next = new BootErrorScreen(*state_.bootError(), this);
    } else if (state_.agreementAccepted()) {
        screen_ = Screen::Home;
        next = new HomeShell(state_, SectionScreens::defaults(), this);
    } else {
        screen_ = Screen::Agreement;
        next = new AgreementScreen(state_, this);
    }
    while (count() > 0) {
        QWidget *old = widget(0);
        removeWidget(old);
        // deleteLater rather than delete, so a screen whose own handler changed the state is not
        // destroyed while that handler still runs.
        old->deleteLater();
    }
    addWidget(next);
    setCurrentWidget(next);
}

} // namespace quillon
