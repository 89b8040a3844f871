#pragma once
// Single flight: concurrent callers asking for the same key share one running call instead of
// each starting their own. The first caller runs the work; callers arriving while it runs wait
// for it and receive the same value or the same exception. A key is free again as soon as its
// call has finished, so a later caller starts a fresh call.
#include <QHash>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "util/async_lock.h"

namespace quillon {

template <typename Key, typename T> class SingleFlight {
public:
    // make() is called only when no call for key is running.
    QCoro::Task<T> run(Key key, std::function<QCoro::Task<T>()> make)
    {
        if (auto it = flights_.find(key); it != flights_.end()) {
            const std::shared_ptr<Flight> flight = it.value();
            co_await flight->gate.wait();
            if (flight->error)
                std::rethrow_exception(flight->error);
            co_return T(*flight->value); // a copy for each caller (co_return would move it away)
        }
        const auto flight = std::make_shared<Flight>();
        flights_.insert(key, flight);
        try {
            flight->value.emplace(co_await make());
        } catch (...) {
            flight->error = std::current_exception();
        }
        flights_.remove(key);
        flight->gate.open();
        if (flight->error)
            std::rethrow_exception(flight->error);
        co_return T(*flight->value);
    }

    bool inFlight(const Key &key) const { return flights_.contains(key); }

private:
    struct Flight {
        AsyncLock::Gate gate;
        std::optional<T> value;
        std::exception_ptr error;
    };
    QHash<Key, std::shared_ptr<Flight>> flights_;
};

} // namespace quillon
