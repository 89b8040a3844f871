#include "sync/cloud_http.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <memory>

#include "util/errors.h"

namespace quillon::http {

QString Response::statusAndBody() const { return QString::number(status) + QLatin1Char(' ') + QString::fromUtf8(body); }

std::chrono::milliseconds timeoutForBytes(qint64 bytes, std::chrono::milliseconds base)
{
    return base + std::chrono::milliseconds(std::max<qint64>(bytes, 0) / 16);
}

namespace {

// Network-layer failures: the connection, the proxy or the protocol broke, whatever status
// line may already have arrived. A body cut short lands here even after a "200".
bool isTransportFailure(QNetworkReply::NetworkError e)
{
    // (ProtocolInvalidOperationError is how Qt reports a plain HTTP 400: an answer, not a
    // broken transport.)
    return (e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied) ||
           e == QNetworkReply::ProtocolUnknownError || e == QNetworkReply::ProtocolFailure ||
           e == QNetworkReply::UnknownNetworkError || e == QNetworkReply::UnknownProxyError;
}

QString transportReason(QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("no answer within the time limit");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the connection was closed before the answer was complete");
    default:
        break;
    }
    // Qt's texts may quote the address, which can carry pre-signed parameters.
    static const QRegularExpression url(QStringLiteral("\\b[a-zA-Z][a-zA-Z0-9+.-]*://\\S+"));
    QString text = reply->errorString();
    text.replace(url, QStringLiteral("<address>"));
    return text;
}

} // namespace

QCoro::Task<Response> send(QNetworkAccessManager &nam, QNetworkRequest request, QByteArray verb, QByteArray body,
                           QString what)
{
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(int(kTransferTimeout.count()));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        nam.sendCustomRequest(request, verb, body), [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid())
        throw Error(what + QStringLiteral(": ") + transportReason(reply.get()));
    QByteArray received = reply->readAll();
    // A body shorter than its announced length is a cut transfer even when Qt lets the reply
    // end without an error: a note's text must never arrive shortened. (Only where the length
    // counts the bytes we read: not for HEAD, and not for a body Qt decompressed.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && verb != "HEAD" && reply->rawHeader("Content-Encoding").isEmpty() &&
        announced.toLongLong() != received.size())
        throw Error(what + QStringLiteral(": the connection was closed before the answer was complete"));
    co_return Response{status.toInt(), std::move(received)};
}

QJsonObject jsonObject(const Response &response, const QString &what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(what + QStringLiteral(": malformed answer (status ") + QString::number(response.status) +
                    QLatin1Char(')'));
    return doc.object();
}

QByteArray formEncode(const QList<QPair<QString, QString>> &pairs)
{
    QByteArray out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

std::optional<int64_t> parseTimestamp(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return int64_t(t.toMSecsSinceEpoch());
}

} // namespace quillon::http
