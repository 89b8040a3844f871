#pragma once
// The user's login-shell search path, learned once per launch. A desktop launcher starts the
// application with a minimal PATH; the user's shell knows where their tools live.
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace quillon {

class ShellEnv {
public:
    // The merged search path ("a:b:c"): computed once per process, concurrent callers share
    // the one computation.
    static QCoro::Task<QString> path();

    // Directories that commonly hold user tools, in order of preference.
    static QStringList knownDirs(const QString &home);

    // The shell's entries, then the process's, then the known directories: trimmed, empty and
    // repeated entries and paths that are not existing directories dropped.
    static QString merge(const QStringList &knownDirs, const QString &currentPath, const QString &shellPath);

    // The PATH that the shell named by $SHELL (or /bin/sh) reports as a login shell,
    // interactive first, then not; each attempt is limited to 10 seconds. "" when neither
    // yields it.
    static QCoro::Task<QString> askShell();

    // The command that prints the marker followed by the shell's PATH.
    static QString probeCommand(const QString &shell);

    // The value after the marker on the first line that has it, trimmed; "" when none.
    static QString valueFromOutput(const QByteArray &output);

    // Forgets the cached path (tests).
    static void resetForTests();
};

} // namespace quillon
