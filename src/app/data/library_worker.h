#pragma once
// A thread of its own for the library's long file and SQLite work — rescan, repair, search
// reconciliation, trash expiry, imports — so the interface thread only paints and answers
// input. The thread holds its own connections to quillon.db, history.db and search.db (WAL
// lets them work beside the interface thread's), and its own repositories and library
// storage over the same library directory. Jobs run one at a time, in the order they were
// given; a job's exception is thrown again where it is awaited. A job is a callable taking
// the worker's LibraryServices; it must not keep references to them beyond its return.
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "data/library_services.h"
#include "util/errors.h"

namespace quillon {

class LibraryWorker {
public:
    // onHistoryChanged / onSearchChanged run on the awaiting thread after a job that left
    // history.db or search.db with changes not yet sent to the cloud, so the interface
    // thread's services know to push them.
    LibraryWorker(QString libraryRoot, std::function<void()> onHistoryChanged = {},
                  std::function<void()> onSearchChanged = {});
    // Waits for the running job; jobs not started yet still run first.
    ~LibraryWorker();
    LibraryWorker(const LibraryWorker &) = delete;
    LibraryWorker &operator=(const LibraryWorker &) = delete;

    // Runs job(services) on the worker thread; answers its result.
    template <typename F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F, LibraryServices &>>
    {
        using R = std::invoke_result_t<F, LibraryServices &>;
        struct Outcome {
            std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
            std::exception_ptr error;
            bool historyDirty = false;
            bool searchDirty = false;
        };
        QFuture<Outcome> future = QtConcurrent::run(&pool_, [this, job = std::move(job)]() mutable {
            Outcome out;
            try {
                LibraryServices &s = services();
                if constexpr (std::is_void_v<R>)
                    job(s);
                else
                    out.value.emplace(job(s));
            } catch (...) {
                out.error = std::current_exception();
            }
            if (services_) {
                out.historyDirty = services_->history.takeUploadPending();
                out.searchDirty = services_->search.takeUploadPending();
            }
            return out;
        });
        // The awaiting side may outlive this worker (a screen's task resumed after the
        // application state went away): nothing of it is touched then.
        const std::weak_ptr<int> alive = alive_;
        Outcome out = co_await future;
        if (alive.expired())
            throw Error(QStringLiteral("the library was closed before its work finished"));
        if (out.historyDirty && onHistoryChanged_)
            onHistoryChanged_();
        if (out.searchDirty && onSearchChanged_)
            onSearchChanged_();
        if (out.error)
            std::rethrow_exception(out.error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*out.value);
    }

private:
    LibraryServices &services(); // worker thread only; made by the first job

    QString root_;
    std::function<void()> onHistoryChanged_;
    std::function<void()> onSearchChanged_;
    QThreadPool pool_;
    std::unique_ptr<LibraryServices> services_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace quillon
