#pragma once
// Transient messages: a Material 3 snackbar at the bottom of the window that hides itself
// after a few seconds. Any screen calls Snackbar::showMessage with a widget of its window; a newer
// message replaces the one on screen.
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace quillon {

class Snackbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 4000;

    // Shows `message` in the window of `context`; with an action label, a text button that
    // calls `action` and closes the snackbar. Answers the snackbar (owned by the window).
    static Snackbar *showMessage(QWidget *context, const QString &message, const QString &actionLabel = {},
                                 std::function<void()> action = {});
    // The snackbar currently shown in the window of `context`, or nullptr.
    static Snackbar *current(QWidget *context);

    QString message() const;
    void dismiss();
    // How long the snackbar stays from now on, in ms (kDurationMs unless a caller asks for
    // longer, e.g. a failure text people need time to read).
    void setDurationMs(int ms);
    int durationMs() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Snackbar(QWidget *window, const QString &message, const QString &actionLabel, std::function<void()> action);
    void place();

    QLabel *label_;
    QPushButton *actionButton_ = nullptr;
    QTimer *hideTimer_ = nullptr;
    std::function<void()> action_;
};

} // namespace quillon
