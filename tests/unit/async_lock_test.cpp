<<<<<<< HEAD
// The FIFO lock: tasks run one at a time in the order they were queued, each caller gets its
// own task's result or error, and a failing task never blocks the ones behind it.
#include <QCoro/QCoroTimer>

=======
// The FIFO lock: order, results, errors, and that a failure never blocks the queue.
#include <QTimer>

#include <QCoro/QCoroTimer>
>>>>>>> d325ed0 (AsyncLock awaits its gate through a pointer so no waiter is left on a copy; tests for the lock, repositories, settings, credential migration and failed launches; repository benchmark)
#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "util/async_lock.h"
#include "util/errors.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {
<<<<<<< HEAD

QCoro::Task<int> step(std::vector<int> *log, int id, std::chrono::milliseconds delay, bool fail)
{
    log->push_back(id);
    co_await QCoro::sleepFor(delay);
    log->push_back(-id);
    if (fail)
        throw Error(QStringLiteral("task %1 failed").arg(id));
    co_return id * 10;
}

} // namespace

TEST(AsyncLockTest, QueuedTasksRunOneAtATimeInOrderAndFailuresDoNotBlock)
{
    AsyncLock lock;
    std::vector<int> log;
    EXPECT_FALSE(lock.isBusy());
    // The first task is slower than the later ones: they must still wait for it.
    auto a = lock.synchronized([&] { return step(&log, 1, 30ms, false); });
    auto b = lock.synchronized([&] { return step(&log, 2, 1ms, true); });
    auto c = lock.synchronized([&] { return step(&log, 3, 1ms, false); });
    auto d = lock.synchronized([&] { return 4; }); // a plain callable runs under the lock too
    EXPECT_TRUE(lock.isBusy());
    EXPECT_EQ(test::run(std::move(a)), 10);
    try {
        test::run(std::move(b));
        ADD_FAILURE() << "the caller must get its task's error";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("task 2 failed"));
    }
    EXPECT_EQ(test::run(std::move(c)), 30);
    EXPECT_EQ(test::run(std::move(d)), 4);
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2, 3, -3}));
    EXPECT_FALSE(lock.isBusy());
}

TEST(AsyncLockTest, ALongQueueDrainsWithoutGrowingTheStack)
{
    AsyncLock lock;
    int ran = 0;
    auto first = lock.synchronized([&]() -> QCoro::Task<void> { co_await QCoro::sleepFor(5ms); });
    std::vector<QCoro::Task<void>> queued;
    for (int i = 0; i < 20000; ++i)
        queued.push_back(lock.synchronized([&ran] { ++ran; }));
    test::run(std::move(first));
    test::run(std::move(queued.back()));
    EXPECT_EQ(ran, 20000);
=======
QCoro::Task<void> sleepMs(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}
} // namespace

TEST(AsyncLock, RunsTasksInQueueOrderOneAtATime)
{
    AsyncLock lock;
    QStringList log;
    int inside = 0, maxInside = 0;
    auto job = [&](QString name, int ms) {
        return lock.synchronized([&, name, ms]() -> QCoro::Task<QString> {
            maxInside = std::max(maxInside, ++inside);
            log << name + QStringLiteral("+");
            co_await sleepMs(ms);
            log << name + QStringLiteral("-");
            --inside;
            co_return name;
        });
    };
    auto a = job(QStringLiteral("a"), 30);
    auto b = job(QStringLiteral("b"), 1);
    auto c = job(QStringLiteral("c"), 10);
    EXPECT_EQ(test::run(std::move(c)), QStringLiteral("c"));
    EXPECT_EQ(test::run(std::move(a)), QStringLiteral("a"));
    EXPECT_EQ(test::run(std::move(b)), QStringLiteral("b"));
    EXPECT_EQ(log, (QStringList{"a+", "a-", "b+", "b-", "c+", "c-"}));
    EXPECT_EQ(maxInside, 1);
    EXPECT_FALSE(lock.isBusy());
}

TEST(AsyncLock, FailingTaskPropagatesAndDoesNotBlockTheNext)
{
    AsyncLock lock;
    auto bad = lock.synchronized([]() -> QCoro::Task<int> {
        co_await sleepMs(5);
        throw StateError(QStringLiteral("boom"));
    });
    auto syncBad = lock.synchronized([]() -> int { throw StateError(QStringLiteral("sync boom")); });
    bool ran = false;
    auto good = lock.synchronized([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    });
    test::run(std::move(good));
    EXPECT_TRUE(ran);
    EXPECT_THROW(test::run(std::move(bad)), StateError);
    EXPECT_THROW(test::run(std::move(syncBad)), StateError);
}

TEST(AsyncLock, LongQueueDoesNotRecurse)
{
    AsyncLock lock;
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < 20000; ++i)
        tasks.push_back(lock.synchronized([i]() -> int { return i; }));
    int last = -1;
    for (auto &t : tasks)
        last = test::run(std::move(t));
    EXPECT_EQ(last, 19999);
>>>>>>> d325ed0 (AsyncLock awaits its gate through a pointer so no waiter is left on a copy; tests for the lock, repositories, settings, credential migration and failed launches; repository benchmark)
}
