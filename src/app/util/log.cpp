#include "util/log.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>

namespace quillon::log {

// The category names are the bracketed prefixes themselves.
Q_LOGGING_CATEGORY(bootstrap, "bootstrap")
Q_LOGGING_CATEGORY(keychain, "keychain")
Q_LOGGING_CATEGORY(sync, "sync")
Q_LOGGING_CATEGORY(history, "history")
Q_LOGGING_CATEGORY(search, "search")
Q_LOGGING_CATEGORY(editor, "editor")
Q_LOGGING_CATEGORY(import, "import")
Q_LOGGING_CATEGORY(l10n, "l10n")
Q_LOGGING_CATEGORY(task, "task")

namespace {

QtMessageHandler previous = nullptr;

bool ours(const char *category)
{
    // "yandex": the request queue of the Yandex Disk storage, which declares its own category.
    static const char *const names[] = {"bootstrap", "keychain", "sync",   "history", "search",
                                        "editor",    "import",   "l10n",   "task",   "yandex"};
    if (!category)
        return false;
    for (const char *name : names)
        if (qstrcmp(category, name) == 0)
            return true;
    return false;
}

// Our lines go to standard output, one at a time and flushed, so a line is never split or
// held back when the process dies; everything else (Qt's own categories) goes where it did.
void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!ours(context.category)) {
        if (previous)
            previous(type, context, message);
        return;
    }
    static std::mutex lock;
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    std::lock_guard guard(lock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qSetMessagePattern(QStringLiteral("%{if-category}[%{category}] %{endif}%{message}"));
        previous = qInstallMessageHandler(handler);
    });
}

} // namespace quillon::log

namespace {
void installLogging() { quillon::log::install(); }
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installLogging)
