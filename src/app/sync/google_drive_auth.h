#pragma once
// Google's OAuth 2.0 for installed applications: the authorisation-code flow with PKCE, the
// browser sent to the consent page and the redirect received on a listener of our own on
// 127.0.0.1; and the refresh-token grant.
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "util/cloud_errors.h"
#include "util/errors.h"

class QNetworkAccessManager;

namespace quillon {

struct GoogleTokens {
    QString accessToken;
    std::optional<QString> refreshToken;
    int64_t expiresAtMs = 0;
};

// The OAuth client and Google's addresses, from the settings google_auth_url,
// google_token_url, google_client_id and google_client_secret.
struct GoogleOAuthSettings {
    QString authUrl;  // the full authorisation endpoint
    QString tokenUrl; // the full token endpoint
    QString clientId;
    QString clientSecret;

    static GoogleOAuthSettings fromConfig();
    bool configured() const { return !clientId.isEmpty() && !clientSecret.isEmpty(); }
};

// A cloud whose OAuth client the build or the user has not configured: connecting would send a
// request that cannot work, so it is refused with a text that says where to set it.
class CloudNotConfigured : public Error {
public:
    // serviceName: "Google Drive" or "Яндекс.Диск"; keys: the settings to set.
    CloudNotConfigured(const QString &serviceName, const QString &keys);
};

// 96 characters drawn by the system's secure generator from A–Z a–z 0–9 "-._~".
QString randomVerifier(int length = 96);
// base64url(SHA-256(verifier)) without "=" (the S256 method).
QString codeChallenge(const QString &verifier);
// The consent page's address: client_id, redirect_uri, response_type, scope, code_challenge,
// code_challenge_method, access_type, prompt, then state.
QUrl googleAuthUrl(const GoogleOAuthSettings &settings, const QString &redirectUri, const QString &challenge,
                   const QString &state);

// Lets the user stop one interactive sign-in. cancel() ends the wait for the browser at once
// (the listener closes with it); a cancel that comes first ends the sign-in before anything
// opens, one that comes during the code exchange discards the tokens. Shared between the
// flow and whoever offers the Cancel button; used on the thread that runs the flow.
class GoogleAuthCancel {
public:
    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        if (onCancel_)
            onCancel_();
    }
    bool cancelled() const { return cancelled_; }
    // The flow's own hook, replaced by each wait; empty when nothing waits.
    void setOnCancel(std::function<void()> hook) { onCancel_ = std::move(hook); }

private:
    bool cancelled_ = false;
    std::function<void()> onCancel_;
};

struct GoogleAuthOptions {
    // Opens the address in the user's browser; false when it could not.
    std::function<bool(const QUrl &)> openBrowser;
    // How long the listener waits for the browser's redirect.
    std::chrono::milliseconds wait{std::chrono::seconds(300)};
    // Optional; a cancelled sign-in raises SignInCancelled("Google Drive").
    std::shared_ptr<GoogleAuthCancel> cancel;
};

// The whole interactive flow. None when the user did not complete it: the browser did not
// open, the wait ran out, or the redirect carried no code. SignInCancelled when the user
// cancelled it through options.cancel. Token endpoint failures raise
// "Google token exchange: " + status + " " + body. The listener answers 404 to any request that
// is not the redirect to its own path with the state it sent, and goes on waiting.
QCoro::Task<std::optional<GoogleTokens>> runGoogleAuth(QNetworkAccessManager &nam, GoogleOAuthSettings settings,
                                                       GoogleAuthOptions options);

// The refresh grant; failures raise "Google token refresh: " + status + " " + body. When the
// answer carries no refresh token, the one passed in stays in use.
QCoro::Task<GoogleTokens> refreshGoogleToken(QNetworkAccessManager &nam, GoogleOAuthSettings settings,
                                             QString refreshToken);

// The page the browser shows after the redirect.
QByteArray googleAuthDonePage();

} // namespace quillon
