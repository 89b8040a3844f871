#include "sync/google_drive_auth.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

#include "sync/cloud_http.h"
#include "util/async_lock.h"
#include "util/config.h"

namespace quillon {

// The two endpoints have defaults here, while the client id and secret are read without one, so
// configured() holds only when the settings supply both.
GoogleOAuthSettings GoogleOAuthSettings::fromConfig()
{
    return {config::value(QStringLiteral("google_auth_url"), QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
            config::value(QStringLiteral("google_token_url"), QStringLiteral("https://oauth2.googleapis.com/token")),
            config::value(QStringLiteral("google_client_id")), config::value(QStringLiteral("google_client_secret"))};
}

CloudNotConfigured::CloudNotConfigured(const QString &serviceName, const QString &keys)
    : Error(serviceName + QStringLiteral(" is not configured in this build: set ") + keys +
            QStringLiteral(" (see \"Cloud client ids\" in the README)"))
{
}

QString randomVerifier(int length)
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    QString out;
    out.reserve(length);
    QRandomGenerator *random = QRandomGenerator::system();
    // bounded draws an index in 0..65 over the 66-character alphabet, so each character is one of
    // the URL-safe unreserved characters and needs no escaping in a query.
    for (int i = 0; i < length; ++i)
        out += alphabet.at(int(random->bounded(quint32(alphabet.size()))));
    return out;
}

QString codeChallenge(const QString &verifier)
{
    // The verifier is pure ASCII, so toLatin1 loses nothing, and the hash covers exactly the
    // characters later sent as code_verifier.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    // The 32-byte digest gives 44 base64url characters ending in one "=", which is dropped, so
    // every challenge is 43 characters long.
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl googleAuthUrl(const GoogleOAuthSettings &settings, const QString &redirectUri, const QString &challenge,
                   const QString &state)
{
    QUrl url(settings.authUrl);
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("client_id"), settings.clientId},
                         {QStringLiteral("redirect_uri"), redirectUri},
                         {QStringLiteral("response_type"), QStringLiteral("code")},
                         {QStringLiteral("scope"), QStringLiteral("https://www.googleapis.com/auth/drive.file")},
                         {QStringLiteral("code_challenge"), challenge},
                         {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                         {QStringLiteral("access_type"), QStringLiteral("offline")},
                         {QStringLiteral("prompt"), QStringLiteral("consent")},
                         {QStringLiteral("state"), state}});
    // ":" and "/" of the redirect address and the scope are encoded too, as a form would.
    QString encoded;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    // Every escape in the string came from toPercentEncoding, so the strict parse accepts the
    // query without re-encoding it.
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

QByteArray googleAuthDonePage()
{
    return QStringLiteral("<html><body style=\"font-family:sans-serif;text-align:center;padding-top:60px\">"
                          "<h2>Quillon</h2><p>Готово. Можно вернуться в приложение.</p></body></html>")
        .toUtf8();
}

namespace {

// What the loopback listener has seen so far.
struct Redirect {
    // Opened once, by whichever of the redirect, the timer or the cancel hook first sets done.
    AsyncLock::Gate arrived;
    bool done = false;
    bool timedOut = false;
    bool cancelled = false;
    // Stays empty when the matching redirect carried no code, and the flow then answers none.
    std::optional<QString> code;
};

void answer(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &type, const QByteArray &body)
{
    // Content-Length and "Connection: close" tell the browser where the answer ends; no-store
    // keeps the response out of caches.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
    socket->write(head + body);
    // The answer outlives the listener, which closes right after: the socket goes away once
    // its bytes are out.
    socket->setParent(nullptr);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(10000, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

// Reads one request head from the socket and judges it.
void serve(QTcpSocket *socket, const std::shared_ptr<Redirect> &redirect, const QString &state)
{
    auto buffer = std::make_shared<QByteArray>();
    // The head may arrive in several pieces, so bytes gather in a buffer shared by the lambda's
    // captures until the blank line that ends the head.
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, buffer, redirect, state] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            // A head that grows past 64 KiB without ending is dropped, which bounds the buffer.
            if (buffer->size() > 64 * 1024)
                socket->abort();
            return;
        }
        // A request line such as "GET /?state=…&code=… HTTP/1.1" splits into three parts; any
        // other shape gives an empty URL, whose missing state never equals the 32-character state.
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QUrl target = requestLine.size() == 3 ? QUrl(QString::fromLatin1(requestLine[1])) : QUrl();
        const QUrlQuery query(target);
        // Once done is set by an earlier redirect, the timer or a cancel, even a matching request
        // gets 404.
        const bool ours = !redirect->done && requestLine.value(0) == "GET" &&
                          (target.path() == QLatin1String("/") || target.path().isEmpty()) &&
                          query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state;
        if (!ours) {
            answer(socket, 404, "Not Found", "text/plain; charset=utf-8", "Not found\n");
            return;
        }
        const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        // A redirect with the right state but no code still ends the wait.
        if (!code.isEmpty())
            redirect->code = code;
        // answer has already detached the socket from the server, so the server's destruction
        // after the gate opens does not take the answer with it.
        answer(socket, 200, "OK", "text/html; charset=utf-8", googleAuthDonePage());
        redirect->done = true;
        redirect->arrived.open();
    });
}

// expires_in defaults to 3600 seconds; an answer with expires_in 3599 gives expiresAtMs = now +
// 3,599,000. A missing refresh_token keeps previousRefresh, which is none for the code exchange.
GoogleTokens parseTokens(const http::Response &r, const QString &what, const std::optional<QString> &previousRefresh)
{
    const QJsonObject o = http::jsonObject(r, what);
    if (!o.value(QStringLiteral("access_token")).isString())
        throw Error(what + QStringLiteral(": the answer holds no access_token"));
    GoogleTokens t;
    t.accessToken = o.value(QStringLiteral("access_token")).toString();
    const QJsonValue refresh = o.value(QStringLiteral("refresh_token"));
    t.refreshToken = refresh.isString() ? std::optional<QString>(refresh.toString()) : previousRefresh;
    const QJsonValue expires = o.value(QStringLiteral("expires_in"));
    const int64_t seconds = expires.isDouble() ? int64_t(expires.toDouble()) : 3600;
    t.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + seconds * 1000;
    return t;
}

QNetworkRequest formRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    return request;
}

} // namespace

QCoro::Task<std::optional<GoogleTokens>> runGoogleAuth(QNetworkAccessManager &nam, GoogleOAuthSettings settings,
                                                       GoogleAuthOptions options)
{
    // Checked before any listener or browser, so an unconfigured build opens nothing.
    if (!settings.configured())
        throw CloudNotConfigured(QStringLiteral("Google Drive"),
                                 QStringLiteral("google_client_id and google_client_secret"));
    const QString verifier = randomVerifier();
    const QString state = randomVerifier(32);

    auto server = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port, and redirectUri is built from whatever port it
    // chose.
    if (!server->listen(QHostAddress::LocalHost, 0))
        throw Error(QStringLiteral("Google sign-in: cannot listen on 127.0.0.1: ") + server->errorString());
    const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(server->serverPort());

    auto redirect = std::make_shared<Redirect>();
    // Drains every pending connection; each one is served on its own and judged against the same
    // state.
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [s = server.get(), redirect, state] {
        while (QTcpSocket *socket = s->nextPendingConnection())
            serve(socket, redirect, state);
    });
    QTimer timer;
    timer.setSingleShot(true);
    // The timer is started only after the browser opened, so options.wait counts from that moment.
    QObject::connect(&timer, &QTimer::timeout, [redirect] {
        if (redirect->done)
            return;
        redirect->done = true;
        redirect->timedOut = true;
        redirect->arrived.open();
    });

    const std::shared_ptr<GoogleAuthCancel> cancel = options.cancel;
    const QString service = QStringLiteral("Google Drive");
    // A cancel that came before the call ends it before the listener is used or the browser opens.
    if (cancel && cancel->cancelled())
        throw SignInCancelled(service);
    const QUrl url = googleAuthUrl(settings, redirectUri, codeChallenge(verifier), state);
    // A missing or failing opener answers none; the unique_ptr closes the listener on that return.
    if (!options.openBrowser || !options.openBrowser(url))
        co_return std::nullopt;
    if (cancel) {
        if (cancel->cancelled()) // the opener may run an event loop of its own
            throw SignInCancelled(service);
        // Replaces any earlier hook; it ends the wait only while nothing else has ended it.
        cancel->setOnCancel([redirect] {
            if (redirect->done)
                return;
            redirect->done = true;
            redirect->cancelled = true;
            redirect->arrived.open();
        });
    }
    timer.start(options.wait);
    co_await redirect->arrived.wait();
    server.reset(); // the listener closes on every way out; pending connections go with it
    // Cleared so a cancel during the exchange only sets the flag, which is checked after the
    // answer.
    if (cancel)
        cancel->setOnCancel({});
    if (redirect->cancelled)
        throw SignInCancelled(service);
    // A timeout, or a redirect without a code, answers none rather than raising.
    if (redirect->timedOut || !redirect->code)
        co_return std::nullopt;

    // The verifier proves that the client that asked for the challenge is the one trading the
    // code, and redirect_uri repeats the address sent to the consent page.
    const QByteArray body = http::formEncode({{QStringLiteral("code"), *redirect->code},
                                              {QStringLiteral("client_id"), settings.clientId},
                                              {QStringLiteral("client_secret"), settings.clientSecret},
                                              {QStringLiteral("redirect_uri"), redirectUri},
                                              {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                              {QStringLiteral("code_verifier"), verifier}});
    const QString what = QStringLiteral("Google token exchange");
    const QNetworkRequest request = formRequest(settings.tokenUrl);
    const QByteArray post("POST");
    const http::Response r = co_await http::send(nam, request, post, body, what);
    if (cancel && cancel->cancelled()) // the tokens that came are dropped unseen
        throw SignInCancelled(service);
    // Any status but 200 is an error, even another 2xx; 400, 401 and 403 set the error's last
    // flag, other statuses leave it false.
    if (r.status != 200)
        throw CloudHttpError(QStringLiteral("google-drive"), what + QStringLiteral(": ") + r.statusAndBody(), r.status,
                             r.status == 400 || r.status == 401 || r.status == 403);
    co_return parseTokens(r, what, std::nullopt);
}

// No listener and no cancel here: one POST of the refresh grant, judged like the exchange, with
// the given refresh token kept when the answer names none.
QCoro::Task<GoogleTokens> refreshGoogleToken(QNetworkAccessManager &nam, GoogleOAuthSettings settings,
                                             QString refreshToken)
{
    const QByteArray body = http::formEncode({{QStringLiteral("client_id"), settings.clientId},
                                              {QStringLiteral("client_secret"), settings.clientSecret},
                                              {QStringLiteral("refresh_token"), refreshToken},
                                              {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}});
    const QString what = QStringLiteral("Google token refresh");
    const QNetworkRequest request = formRequest(settings.tokenUrl);
    const QByteArray post("POST");
    const http::Response r = co_await http::send(nam, request, post, body, what);
    if (r.status != 200)
        throw CloudHttpError(QStringLiteral("google-drive"), what + QStringLiteral(": ") + r.statusAndBody(), r.status,
                             r.status == 400 || r.status == 401 || r.status == 403);
    co_return parseTokens(r, what, refreshToken);
}

} // namespace quillon
