#pragma once
// Coroutines started and not awaited (a sync started by a click, a push after a pass, a
// dialog's follow-up). Whatever escapes such a task would otherwise vanish with it: start
// them through startDetached, which logs the escaped error to a category instead.
#include <QLoggingCategory>
#include <QString>

#include <QCoro/QCoroTask>

namespace quillon {

// Runs `task` to completion without an awaiter. An exception it lets escape is logged as
// "<what>: <error text>" to `category` (a warning); nothing is rethrown.
void startDetached(QCoro::Task<void> task, QMessageLogger::CategoryFunction category, const char *what);

} // namespace quillon
