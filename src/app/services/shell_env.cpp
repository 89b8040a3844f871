/*
 * Learns the user's search path by running their login shell and merging its PATH with the
 * process's own PATH and a fixed list of tool directories. path() is the entry point: it answers
 * from a process-wide cache, joins a computation already running, or starts one. computeInto()
 * does the work through compute() and askShell(), stores the result, clears the in-flight future
 * and completes the shared promise. askShell() runs the shell in each probe mode with a
 * marker-prefixed echo and reads back the text after the marker.
 */
#include "services/shell_env.h"

#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>

#include <chrono>
#include <memory>
#include <optional>

namespace quillon {

namespace {

// Lets valueFromOutput pick out the PATH line among whatever else the shell's start-up files print
// to standard output.
const QString kMarker = QStringLiteral("__QLNPATH__");
constexpr auto kProbeLimit = std::chrono::seconds(10);

// Set when the computation ends and kept for the rest of the process, until resetForTests().
std::optional<QString> &cachedPath()
{
    static std::optional<QString> path;
    return path;
}
// Present only while a computation runs, so path() callers that arrive meanwhile await this future
// instead of starting another shell.
std::optional<QFuture<QString>> &inFlight()
{
    static std::optional<QFuture<QString>> future;
    return future;
}

QString loginShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

// Login and interactive first (where most users set PATH), then login only.
QStringList probeModes() { return {QStringLiteral("-lic"), QStringLiteral("-lc")}; }

QCoro::Task<QString> compute()
{
    const QString current = qEnvironmentVariable("PATH");
    const QString home = qEnvironmentVariable("HOME");
    auto asking = ShellEnv::askShell();
    const QString shell = co_await std::move(asking);
    co_return ShellEnv::merge(ShellEnv::knownDirs(home), current, shell);
}

QCoro::Task<void> computeInto(std::shared_ptr<QPromise<QString>> promise)
{
    QString result;
    try {
        auto computing = compute();
        result = co_await std::move(computing);
    } catch (...) {
        // Any exception from the computation still yields a path: the process's PATH and the known
        // directories, with no shell entries.
        result = ShellEnv::merge(ShellEnv::knownDirs(qEnvironmentVariable("HOME")), qEnvironmentVariable("PATH"), {});
    }
    // The cache is filled and the in-flight future cleared before the promise finishes, so a
    // path() call made once the awaiters resume finds the cached value.
    cachedPath() = result;
    inFlight().reset();
    promise->addResult(result);
    promise->finish();
}

} // namespace

QCoro::Task<QString> ShellEnv::path()
{
    if (cachedPath())
        co_return *cachedPath();
    if (!inFlight()) {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        inFlight() = promise->future();
        // Copied before computeInto starts: when the shell is not executable, computeInto can run
        // to its end without suspending and reset inFlight() before returning, leaving nothing to
        // dereference afterwards.
        QFuture<QString> future = *inFlight();
        computeInto(promise); // runs on by itself; every caller awaits the shared future
        co_return co_await future;
    }
    QFuture<QString> future = *inFlight();
    co_return co_await future;
}

QStringList ShellEnv::knownDirs(const QString &home)
{
    return {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/opt/homebrew/sbin"),
            QStringLiteral("/usr/local/bin"),    QStringLiteral("/usr/local/sbin"),
            home + QStringLiteral("/.local/bin"), home + QStringLiteral("/.cargo/bin"),
            QStringLiteral("/snap/bin")};
}

QString ShellEnv::merge(const QStringList &knownDirs, const QString &currentPath, const QString &shellPath)
{
    QStringList out;
    auto add = [&](const QString &raw) {
        const QString entry = raw.trimmed();
        // For example, a shell path "/usr/bin: /usr/bin" and a current path "/usr/bin:/nope" give
        // "/usr/bin" when /nope is not a directory.
        if (entry.isEmpty() || out.contains(entry) || !QFileInfo(entry).isDir())
            return;
        out << entry;
    };
    for (const QString &e : shellPath.split(QLatin1Char(':')))
        add(e);
    for (const QString &e : currentPath.split(QLatin1Char(':')))
        add(e);
    for (const QString &e : knownDirs)
        add(e);
    return out.join(QLatin1Char(':'));
}

QString ShellEnv::probeCommand(const QString &shell)
{
    // fish keeps PATH as a list.
    if (shell.endsWith(QStringLiteral("/fish")))
        return QStringLiteral("echo \"") + kMarker + QStringLiteral("\"(string join : $PATH)");
    return QStringLiteral("echo \"") + kMarker + QStringLiteral("$PATH\"");
}

QString ShellEnv::valueFromOutput(const QByteArray &output)
{
    // Only the first line that holds the marker counts, and any text before the marker on that
    // line is dropped, so "x__QLNPATH__/a:/b " gives "/a:/b".
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype at = text.indexOf(kMarker);
        if (at >= 0)
            return text.mid(at + kMarker.size()).trimmed();
    }
    return {};
}

QCoro::Task<QString> ShellEnv::askShell()
{
    const QString shell = loginShell();
    // QCoro's start() waits out its whole start timeout for a program that cannot start:
    // a shell that is not there is not tried.
    if (!QFileInfo(shell).isExecutable())
        co_return QString();
    const QString command = probeCommand(shell);
    // A mode whose process fails to start, runs past the limit or prints no marker falls through
    // to the next mode.
    for (const QString &mode : probeModes()) {
        QProcess process;
        // No terminal and no input: an interactive shell must not wait for the user.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        const QStringList args{mode, command};
        if (!co_await qCoro(process).start(shell, args))
            continue;
        const bool finished = co_await qCoro(process).waitForFinished(kProbeLimit);
        if (!finished) {
            // A shell stuck in its start-up files is not left behind.
            process.kill();
            // Waits up to one second, blocking, for the killed process to exit before the QProcess
            // goes out of scope.
            process.waitForFinished(1000);
            continue;
        }
        const QString value = valueFromOutput(process.readAllStandardOutput());
        if (!value.isEmpty())
            co_return value;
    }
    co_return QString();
}

void ShellEnv::resetForTests()
{
    cachedPath().reset();
    inFlight().reset();
}

} // namespace quillon
