#include "util/detached.h"

#include "util/errors.h"

namespace quillon {

namespace {
QCoro::Task<void> reporting(QCoro::Task<void> task, QMessageLogger::CategoryFunction category, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCWarning(category, "%s: %s", qUtf8Printable(what), qUtf8Printable(currentExceptionText()));
    }
}
} // namespace

void startDetached(QCoro::Task<void> task, QMessageLogger::CategoryFunction category, const char *what)
{
    // The handle is dropped at once: the frame lives on until the task finishes.
    auto running = reporting(std::move(task), category, QString::fromUtf8(what));
}

} // namespace quillon
