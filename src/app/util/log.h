#pragma once
// Log categories. Every line the application logs goes through one of these, and the
// message pattern installed by the core library prints it to standard output as
// "[name] message" — the bracketed prefixes scripts and tests look for ("[sync] ",
// "[keychain] ", "[bootstrap] FATAL: ", ...). A category can be switched off like any Qt
// category, e.g. QT_LOGGING_RULES="sync.info=false". Tokens and secrets are never logged.
#include <QLoggingCategory>

namespace quillon::log {
Q_DECLARE_LOGGING_CATEGORY(bootstrap)
Q_DECLARE_LOGGING_CATEGORY(keychain)
Q_DECLARE_LOGGING_CATEGORY(sync)
Q_DECLARE_LOGGING_CATEGORY(history)
Q_DECLARE_LOGGING_CATEGORY(search)
Q_DECLARE_LOGGING_CATEGORY(editor)
Q_DECLARE_LOGGING_CATEGORY(import)
Q_DECLARE_LOGGING_CATEGORY(l10n)
Q_DECLARE_LOGGING_CATEGORY(task)

// Installed automatically when a QCoreApplication starts; callable earlier (idempotent).
void install();
} // namespace quillon::log
