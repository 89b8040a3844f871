#pragma once
// Chooses the first screen from the state alone: the boot error, the agreement, or the home
// shell. Rebuilds only when agreementAccepted or bootError changes.
#include <QStackedWidget>

#include <optional>

namespace quillon {

class AppState;

class Root : public QStackedWidget {
    Q_OBJECT
public:
    enum class Screen { BootError, Agreement, Home };

    explicit Root(AppState &state, QWidget *parent = nullptr);
    Screen screen() const { return screen_; }

private:
    void rebuild();

    AppState &state_;
    Screen screen_ = Screen::Agreement;
    std::optional<std::pair<bool, std::optional<QString>>> shown_;
};

} // namespace quillon
