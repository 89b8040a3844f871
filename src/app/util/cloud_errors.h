#pragma once
// Cloud failures a screen treats apart from the rest: a sign-in the service refused, and one
// the user gave up.
#include <optional>

#include "util/errors.h"

namespace quillon {

// A cloud answered a request with an HTTP error status. The text is the storage's own
// ("Yandex.Disk list: 401 {…}"); status() lets a screen tell a refused sign-in from the rest,
// and cloudId() ("google-drive", "yandex-disk") which service refused it.
class CloudHttpError : public Error {
public:
    // refused: the answer means the credentials are no good (by default 401 or 403; a token
    // endpoint also says so with 400, "invalid_grant").
    CloudHttpError(const QString &cloudId, const QString &message, int status,
                   std::optional<bool> refused = std::nullopt)
        : Error(message), cloudId_(cloudId), status_(status),
          refused_(refused.value_or(status == 401 || status == 403))
    {
    }
    const QString &cloudId() const { return cloudId_; }
    int status() const { return status_; }
    // The service refused the sign-in: revoked, expired or never valid.
    bool refusesSignIn() const { return refused_; }

private:
    QString cloudId_;
    int status_;
    bool refused_;
};

// The user gave up an interactive sign-in. Not a failure to report: the cloud simply stays
// disconnected.
class SignInCancelled : public Error {
public:
    explicit SignInCancelled(const QString &serviceName) : Error(QStringLiteral("Sign-in cancelled: ") + serviceName) {}
};

} // namespace quillon
