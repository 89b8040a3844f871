#pragma once
// A first-in, first-out asynchronous lock for coroutines on the GUI event loop.
//
// synchronized(task) queues task behind every task queued before it and runs it once they
// have all finished, successfully or not. The caller gets the task's result or exception.
// A failing task never blocks the tasks queued after it: the gate that releases the next
// task is opened by a destructor, whatever way the task ends.
#include <QCoreApplication>
#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace quillon {

class AsyncLock {
    // The value type a task callable answers: T for QCoro::Task<T> or for a plain T.
    template <typename R> struct IsTask : std::false_type {
        using value = R;
    };
    template <typename X> struct IsTask<QCoro::Task<X>> : std::true_type {
        using value = X;
    };
    template <typename F> struct ResultOf {
        using type = typename IsTask<std::invoke_result_t<F>>::value;
    };

public:
    // Completion signal of one queued task. Waiters are resumed from the event loop, not
    // from inside open(), so a long queue never grows the stack.
    class Gate {
    public:
        Gate() = default;
        // Waiters are held by address: a copy would never be opened.
        Gate(const Gate &) = delete;
        Gate &operator=(const Gate &) = delete;

        bool isOpen() const { return open_; }
        void open()
        {
            open_ = true;
            auto waiters = std::move(waiters_);
            for (auto h : waiters) {
                if (QCoreApplication::instance())
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); },
                                              Qt::QueuedConnection);
                else
                    h.resume();
            }
        }
        // What co_await takes: a small copyable handle on the gate. The coroutine library
        // may copy the awaited object, so the gate itself is never awaited directly.
        struct Wait {
            Gate *gate;
            bool await_ready() const noexcept { return gate->open_; }
            void await_suspend(std::coroutine_handle<> h) { gate->waiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        Wait wait() { return Wait{this}; }

    private:
        bool open_ = false;
        std::vector<std::coroutine_handle<>> waiters_;
    };

    AsyncLock() : tail_(std::make_shared<Gate>()) { tail_->open(); }

    // True while some task holds or waits for the lock.
    bool isBusy() const { return !tail_->isOpen(); }

    // task: a callable answering QCoro::Task<T> (or a plain value, run synchronously under
    // the lock). Answers QCoro::Task<T>.
    template <typename F> auto synchronized(F task) -> QCoro::Task<typename ResultOf<F>::type>
    {
        using T = typename ResultOf<F>::type;
        auto previous = tail_;
        auto mine = std::make_shared<Gate>();
        tail_ = mine;
        co_await previous->wait();
        struct Release {
            std::shared_ptr<Gate> gate;
            ~Release() { gate->open(); }
        } release{mine};
        if constexpr (IsTask<std::invoke_result_t<F>>{}) {
            if constexpr (std::is_void_v<T>) {
                co_await task();
                co_return;
            } else {
                co_return co_await task();
            }
        } else {
            if constexpr (std::is_void_v<T>) {
                task();
                co_return;
            } else {
                co_return task();
            }
        }
    }

private:
    std::shared_ptr<Gate> tail_;
};

} // namespace quillon
