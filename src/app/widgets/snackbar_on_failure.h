#pragma once
// Work a screen starts on a worker and waits for, whose failure the user must see: it is
// awaited, and an error is shown as a snackbar over the screen (when the screen is still
// there). The answer holds the result only when the work succeeded and the screen is still
// there to go on with it, so a caller never reports a failure as done nor touches a screen
// that went away meanwhile.
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

#include "util/errors.h"
#include "widgets/snackbar.h"

namespace quillon {

namespace detail {
// Task and QFuture alike: awaited, the result taken, the error shown. The awaited object is a
// named local: GCC 12 destroys temporaries of a co_await full-expression twice.
template <typename T, typename Work>
QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> awaitOrSnackbar(QWidget *screen, Work work)
{
    const QPointer<QWidget> self(screen);
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(work);
        } catch (...) {
            if (self)
                Snackbar::showMessage(self, currentExceptionText());
            co_return false;
        }
        co_return !self.isNull();
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(work));
        } catch (...) {
            if (self)
                Snackbar::showMessage(self, currentExceptionText());
            co_return std::nullopt;
        }
        if (!self)
            co_return std::nullopt;
        co_return value;
    }
}
} // namespace detail

// Answers the value, or none when the work failed (shown) or the screen went away.
template <typename T> QCoro::Task<std::optional<T>> snackbarOnFailure(QWidget *screen, QCoro::Task<T> work)
{
    return detail::awaitOrSnackbar<T>(screen, std::move(work));
}
template <typename T> QCoro::Task<std::optional<T>> snackbarOnFailure(QWidget *screen, QFuture<T> work)
{
    return detail::awaitOrSnackbar<T>(screen, std::move(work));
}
// Answers true when the work succeeded and the screen is still there.
inline QCoro::Task<bool> snackbarOnFailure(QWidget *screen, QCoro::Task<void> work)
{
    return detail::awaitOrSnackbar<void>(screen, std::move(work));
}
inline QCoro::Task<bool> snackbarOnFailure(QWidget *screen, QFuture<void> work)
{
    return detail::awaitOrSnackbar<void>(screen, std::move(work));
}

} // namespace quillon
