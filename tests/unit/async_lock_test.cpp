// The FIFO lock: tasks run one at a time in the order they were queued, each caller gets its
// own task's result or error, and a failing task never blocks the ones behind it.
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "util/async_lock.h"
#include "util/errors.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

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
}
