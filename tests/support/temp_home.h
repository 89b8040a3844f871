#pragma once
// Temporary HOME and XDG directories for tests.
#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace quillon::test {

class TempHome {
public:
    // Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and
    // XDG_DOCUMENTS_DIR at a fresh directory for the whole process (called once, before
    // QApplication exists).
    static void installProcessHome();
    // The process's temporary home.
    static QString home();
    // The library directory the application would use under that home.
    static QString libraryRoot();
};

namespace detail {
// QCoro::waitFor never returns when the task throws: the error is caught here and rethrown
// by run() after the nested loop ended.
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}
inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}
} // namespace detail

// Runs a task to completion on a nested event loop; its error is rethrown.
template <typename T> T run(QCoro::Task<T> &&task)
{
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), value, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
inline void run(QCoro::Task<void> &&task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace quillon::test
