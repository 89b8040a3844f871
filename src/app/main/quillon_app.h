#pragma once
// The root application: the splash screen while the launch runs, then Root. It owns the
// Material theme and regenerates it only when the state's seed colour changes.
#include <QStackedWidget>

#include <QCoro/QCoroTask>

namespace quillon {

class AppState;
class MaterialTheme;
class Root;

class QuillonApp : public QStackedWidget {
    Q_OBJECT
public:
    QuillonApp(AppState &state, QCoro::Task<void> &&launch, QWidget *parent = nullptr);

    AppState &state() const { return state_; }
    Root *root() const { return root_; }
    bool launchCompleted() const { return root_ != nullptr; }
    MaterialTheme &theme() const { return *theme_; }

Q_SIGNALS:
    void launchFinished();

private:
    QCoro::Task<void> awaitLaunch(QCoro::Task<void> launch);

    AppState &state_;
    MaterialTheme *theme_;
    Root *root_ = nullptr;
};

} // namespace quillon
