#pragma once
// Awaiting a dialog from a coroutine without a nested event loop. The dialog is opened
// window-modal; the task answers its result code once it finishes, or QDialog::Rejected when
// it is destroyed first (its parent screen went away), so an awaiting screen never hangs.
#include <QDialog>

#include <QCoro/QCoroTask>

namespace quillon {

QCoro::Task<int> awaitDialog(QDialog *dialog);

} // namespace quillon
