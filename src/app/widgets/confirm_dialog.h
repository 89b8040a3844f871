#pragma once
// The shared yes/no question. Over a window it is a Material 3 dialog card on a scrim that
// covers the window; a tap on the scrim, Escape and the cancel button all answer false.
#include <QDialog>

#include <QCoro/QCoroTask>

#include <memory>

class QLabel;
class QPushButton;

namespace quillon {

// Asks `message`. destructive: the confirming button reads "Delete" in the error colours,
// otherwise "OK" in the primary colours. True only when the confirming button was pressed.
QCoro::Task<bool> confirmAction(QWidget *context, QString message, bool destructive = true);

class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    // With a context the dialog covers the context's window; without one it is a window of
    // its own.
    ConfirmDialog(QWidget *context, const QString &message, bool destructive);
    ~ConfirmDialog() override;

    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }
    QWidget *card() const { return card_; }
    // Cleared when the dialog is destroyed before it answered.
    std::shared_ptr<bool> alive() const { return alive_; }

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    bool overlay_;
    QWidget *card_;
    QLabel *title_;
    QPushButton *cancel_;
    QPushButton *confirm_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool answered_ = false;
};

} // namespace quillon
