#pragma once
// Temporary HOME and XDG directories for tests.
#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

namespace quillon::test {

class TempHome {
public:
    // Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_DOCUMENTS_DIR at a
    // fresh directory for the whole process (called once, before QApplication exists).
    static void installProcessHome();
    // The process's temporary home.
    static QString home();
    // The library directory the application would use under that home.
    static QString libraryRoot();
};

// Runs a task to completion on a nested event loop.
template <typename T> T run(QCoro::Task<T> &&task) { return QCoro::waitFor(std::move(task)); }
inline void run(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }

} // namespace quillon::test
