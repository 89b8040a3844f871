#pragma once
// The small HTTP layer shared by the cloud back ends and their authorisation: one request,
// answered as a status and a body, with a transfer timeout on every request so a dead
// connection cannot hang a sync pass. Transport failures (no connection, a timeout, a body
// cut short) are errors; HTTP statuses are answers that each operation judges for itself.
//
// Nothing here prints or returns a request's headers or address: they may carry tokens or
// pre-signed addresses.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

class QNetworkAccessManager;

namespace quillon::http {

struct Response {
    int status = 0;
    QByteArray body;

    bool ok() const { return status >= 200 && status <= 299; }
    // status + " " + body, the tail of every cloud error text.
    QString statusAndBody() const;
};

// No byte moving for this long aborts a request.
inline constexpr std::chrono::milliseconds kTransferTimeout{60000};
// For requests that carry a file: the base time plus a second for every 16 KiB.
std::chrono::milliseconds timeoutForBytes(qint64 bytes, std::chrono::milliseconds base = kTransferTimeout);

// Sends one request. what names the operation for transport errors ("Drive list").
// A request without its own transfer timeout gets kTransferTimeout.
QCoro::Task<Response> send(QNetworkAccessManager &nam, QNetworkRequest request, QByteArray verb,
                           QByteArray body, QString what);

// The body as a JSON object; an answer that is not one is an error "<what>: malformed answer".
QJsonObject jsonObject(const Response &response, const QString &what);

// application/x-www-form-urlencoded body or query from ordered pairs.
QByteArray formEncode(const QList<QPair<QString, QString>> &pairs);

// An ISO-8601 / RFC 3339 timestamp (with or without milliseconds, "Z" or an offset) in ms
// since the epoch; none when the value is not text or does not parse.
std::optional<int64_t> parseTimestamp(const QJsonValue &value);

} // namespace quillon::http
