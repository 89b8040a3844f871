#include "main/root.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/boot_error_screen.h"
#include "state/app_state.h"

namespace quillon {

namespace {
// Stand-ins until the agreement screen and the home shell exist.
QWidget *placeholderPage(const QString &title, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(title, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}
} // namespace

Root::Root(AppState &state, QWidget *parent) : QStackedWidget(parent), state_(state)
{
    connect(&state_, &AppState::changed, this, &Root::rebuild);
    rebuild();
}

void Root::rebuild()
{
    const auto key = std::make_pair(state_.agreementAccepted(), state_.bootError());
    if (shown_ && *shown_ == key)
        return;
    shown_ = key;
    QWidget *next;
    if (state_.bootError()) {
        screen_ = Screen::BootError;
        next = new BootErrorScreen(*state_.bootError(), this);
    } else if (state_.agreementAccepted()) {
        screen_ = Screen::Home;
        next = placeholderPage(QStringLiteral("Quillon"), this);
    } else {
        screen_ = Screen::Agreement;
        auto *page = placeholderPage(QStringLiteral("User agreement"), this);
        auto *accept = new QPushButton(QStringLiteral("Continue"), page);
        page->layout()->addWidget(accept);
        connect(accept, &QPushButton::clicked, this, [this] { state_.acceptAgreement(); });
        next = page;
    }
    while (count() > 0) {
        QWidget *old = widget(0);
        removeWidget(old);
        old->deleteLater();
    }
    addWidget(next);
    setCurrentWidget(next);
}

} // namespace quillon
