#pragma once
// The shared yes/no question. Over a window it is a Material 3 dialog card on a scrim that
// covers the window; a tap on the scrim, Escape and the cancel button all answer false.
#include "widgets/dialog_frame.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace quillon {

// Asks `message`. destructive: the confirming button reads "Delete" in the error colours,
// otherwise "OK" in the primary colours. True only when the confirming button was pressed.
QCoro::Task<bool> confirmAction(QWidget *context, QString message, bool destructive = true);

class ConfirmDialog : public DialogFrame {
    Q_OBJECT
public:
    // With a context the dialog covers the context's window; without one it is a window of
    // its own.
    ConfirmDialog(QWidget *context, const QString &message, bool destructive);

    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }

protected:
    int cardWidth(int room) const override;
    QWidget *initialFocus() const override;

private:
    QPushButton *cancel_;
    QPushButton *confirm_;
};

} // namespace quillon
