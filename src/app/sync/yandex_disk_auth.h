#pragma once
// Yandex's OAuth implicit flow: the consent page is shown in an embedded web view, and Yandex
// sends the browser to the registered redirect address with the token in the fragment
// ("#access_token=…&token_type=bearer&expires_in=…").
#include <QString>
#include <QUrl>

#include <optional>

namespace quillon {

struct YandexOAuthSettings {
    QString oauthUrl;    // the full authorisation endpoint (setting yandex_oauth_url)
    QString clientId;    // yandex_client_id
    QString redirectUrl; // the callback registered for the client (yandex_redirect_url)

    static YandexOAuthSettings fromConfig();
    bool configured() const { return !clientId.isEmpty(); }
    // What the sign-in shows instead of Yandex's page when no client id is configured.
    static QString notConfiguredText();
    // The consent page: response_type=token, client_id, force_confirm=yes.
    QUrl authorizationUrl() const;
    // The token carried by url, but only when url is on the registered redirect address (same
    // scheme, host, port and path): a page elsewhere cannot hand the application a token.
    std::optional<QString> tokenFrom(const QUrl &url) const;
};

// The access_token of the fragment of url: none when there is no fragment, it is empty, it
// does not parse as a query string, or the token is missing or empty.
std::optional<QString> extractYandexAccessToken(const QString &url);

} // namespace quillon
