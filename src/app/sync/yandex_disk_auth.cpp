/*
 * Builds the consent address for the Yandex OAuth implicit flow from configuration and takes the
 * access token out of the redirect URL's fragment. tokenFrom accepts a URL only after matching it
 * against the configured redirect. It then hands the fully encoded string to
 * extractYandexAccessToken, which splits the fragment on "&" and decodes each key and value with
 * decode.
 */
#include "sync/yandex_disk_auth.h"

#include "sync/google_drive_auth.h"
#include "util/config.h"

namespace quillon {

YandexOAuthSettings YandexOAuthSettings::fromConfig()
{
    return {config::value(QStringLiteral("yandex_oauth_url"), QStringLiteral("https://oauth.yandex.ru/authorize")),
            config::value(QStringLiteral("yandex_client_id")),
            config::value(QStringLiteral("yandex_redirect_url"), QStringLiteral("https://oauth.yandex.ru/verification_code"))};
}

QString YandexOAuthSettings::notConfiguredText()
{
    return CloudNotConfigured(QStringLiteral("Яндекс.Диск"), QStringLiteral("yandex_client_id")).text();
}

QUrl YandexOAuthSettings::authorizationUrl() const
{
    QUrl url(oauthUrl);
    // Only the client id needs percent-encoding; the other parameters are fixed ASCII.
    url.setQuery(QStringLiteral("response_type=token&client_id=") + QString::fromLatin1(QUrl::toPercentEncoding(clientId)) +
                 QStringLiteral("&force_confirm=yes"));
    return url;
}

std::optional<QString> YandexOAuthSettings::tokenFrom(const QUrl &url) const
{
    const QUrl redirect(redirectUrl);
    // port(-1) gives -1 when no port is written. A default port written explicitly on only one
    // side, such as ":443", therefore makes the URLs differ.
    if (!url.isValid() || !redirect.isValid() || url.scheme() != redirect.scheme() || url.host() != redirect.host() ||
        url.port(-1) != redirect.port(-1) || url.path() != redirect.path())
        return std::nullopt;
    // FullyEncoded keeps the fragment's percent escapes, so decode undoes them exactly once.
    return extractYandexAccessToken(url.toString(QUrl::FullyEncoded));
}

namespace {
// Percent- and form-decoding of one query component; none when it is not valid.
std::optional<QString> decode(QByteArray part)
{
    part.replace('+', ' ');
    for (qsizetype i = part.indexOf('%'); i >= 0; i = part.indexOf('%', i + 1)) {
        // A "%" without two hex digits after it, such as a trailing "%4" or "%zz", rejects the
        // component.
        if (i + 2 >= part.size() || !isxdigit(uchar(part[i + 1])) || !isxdigit(uchar(part[i + 2])))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    const QString text = QString::fromUtf8(bytes);
    // The round trip detects invalid UTF-8, which fromUtf8 would silently replace rather than
    // report.
    if (text.toUtf8() != bytes)
        return std::nullopt; // not UTF-8
    return text;
}
} // namespace

std::optional<QString> extractYandexAccessToken(const QString &url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    // A URL that ends in "#" has an empty fragment and therefore no token.
    if (hash < 0 || hash == url.size() - 1)
        return std::nullopt;
    const QByteArray fragment = url.mid(hash + 1).toUtf8();
    std::optional<QString> token;
    for (const QByteArray &pair : fragment.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const auto key = decode(eq < 0 ? pair : pair.left(eq));
        const auto value = decode(eq < 0 ? QByteArray() : pair.mid(eq + 1));
        if (!key || !value)
            return std::nullopt;
        // Only the first access_token counts and a later duplicate is ignored. Any undecodable
        // pair anywhere still rejects the whole fragment.
        if (*key == QLatin1String("access_token") && !token)
            token = *value;
    }
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

} // namespace quillon
