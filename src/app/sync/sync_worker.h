#pragma once
// The thread on which the sync engine does its file and SQLite work: walking the library,
// reading and writing note files, hashing, storing baselines. One thread, so the engine's
// work items run one after another in the order they were started; the event loop only
// waits for them (co_await), it never blocks on them.
//
// The worker has its own SQLite connections, one per database file (WAL lets them write
// beside the interface thread's connection).
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace quillon {

class Database;
class LibraryServices;

namespace syncworker {

QThreadPool &pool();

// The worker thread's connection to the database file at path. Call it only on the worker.
Database &connection(const QString &path);

// The worker thread's own data layer over the library directory root: the rows, tags,
// history and search entries of what a pass writes are made here, never on the interface
// thread. Call it only on the worker.
LibraryServices &library(const QString &root);

template <typename R> struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};
template <> struct Outcome<void> {
    std::exception_ptr error;
};

// Runs f() on the worker and answers its result; an exception of f reaches the awaiting
// coroutine unchanged.
template <typename F> auto run(F f) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    QFuture<Outcome<R>> future = QtConcurrent::run(&pool(), [f = std::move(f)]() mutable {
        Outcome<R> out;
        try {
            if constexpr (std::is_void_v<R>)
                f();
            else
                out.value.emplace(f());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    Outcome<R> out = co_await future;
    if (out.error)
        std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*out.value);
}

} // namespace syncworker
} // namespace quillon
