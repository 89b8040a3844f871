// Log lines: each category prints its bracketed prefix on standard output and can be switched
// off by the usual Qt rules; a coroutine nobody awaits reports what escapes it.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <functional>

#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"

using namespace quillon;

namespace {

// Captures everything the callback prints to standard output, which is where the log categories
// write.
std::string captured(const std::function<void()> &emit)
{
    ::testing::internal::CaptureStdout();
    emit();
    return ::testing::internal::GetCapturedStdout();
}

QCoro::Task<void> failLater(bool &started)
{
    // Set before the first suspension, so the caller sees it true as soon as the task starts.
    started = true;
    QTimer timer;
    timer.start(1);
    co_await timer;
    // The throw happens only after the timer, once startDetached has already returned, so the
    // exception can only reach the detached reporter.
    throw StateError(QStringLiteral("the disk went away"));
}

} // namespace

TEST(Log, CategoriesPrintTheirPrefixAndCanBeSwitchedOff)
{
    EXPECT_EQ(captured([] { qCInfo(log::sync, "pass done"); }), "[sync] pass done\n");
    // The format string's own "\n" plus the line terminator give two newlines.
    EXPECT_EQ(captured([] { qCCritical(log::bootstrap, "FATAL: %s\n", "no disk"); }), "[bootstrap] FATAL: no disk\n\n");
    EXPECT_EQ(captured([] { qCWarning(log::keychain) << "unavailable"; }), "[keychain] unavailable\n");

    // The rule switches off only info for the "sync" category. Warnings from it still print.
    QLoggingCategory::setFilterRules(QStringLiteral("sync.info=false"));
    EXPECT_EQ(captured([] { qCInfo(log::sync, "quiet"); }), "");
    EXPECT_EQ(captured([] { qCWarning(log::sync, "still shown"); }), "[sync] still shown\n");
    // An empty rule set restores the default, so later tests see info lines again.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(captured([] { qCInfo(log::sync, "back"); }), "[sync] back\n");
}

TEST(Log, DetachedTasksReportWhatEscapesThem)
{
    bool started = false;
    const std::string out = captured([&] {
        startDetached(failLater(started), log::task, "saving on close");
        EXPECT_TRUE(started) << "the task runs at once";
        // Events are pumped for about 200 ms so the 1 ms timer fires and the escaping error is
        // reported inside the capture.
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(200);
        while (wait.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    });
    // The report is the given context, then the error's text with StateError's "Bad state: "
    // prefix.
    EXPECT_EQ(out, "[task] saving on close: Bad state: the disk went away\n");
}
