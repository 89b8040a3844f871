#include "fakes/fake_http_server.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>

namespace quillon::test {

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &FakeHttpServer::onConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::start(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 FakeHttpServer::port() const { return server_->serverPort(); }

QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port()); }

void FakeHttpServer::injectFault(Fault fault, int count) { queued_.append({fault, count}); }

// Reseeding here makes the sequence of random draws repeat for the same seed, so a randomized run
// can be replayed.
void FakeHttpServer::setRandomFaults(double rate, QList<Fault> faults, quint32 seed)
{
    rate_ = rate;
    randomFaults_ = std::move(faults);
    random_.seed(seed);
}

// A zero rate is enough to stop random draws (nextFault checks rate_ > 0). The random fault list
// and the filter are kept.
void FakeHttpServer::clearFaults()
{
    queued_.clear();
    rate_ = 0;
}

// A trailing "*" turns path into a prefix: "/drive/v3/files*" counts "/drive/v3/files" and
// "/drive/v3/files/abc". The method must match exactly, case included.
int FakeHttpServer::count(const QByteArray &method, const QString &path) const
{
    int n = 0;
    const bool prefix = path.endsWith(QLatin1Char('*'));
    const QString stem = prefix ? path.chopped(1) : path;
    for (const FakeRequest &r : requests_)
        if (r.method == method && (prefix ? r.path.startsWith(stem) : r.path == stem))
            ++n;
    return n;
}

// Each socket gets its own byte buffer. Both the buffer and the socket go away when the peer
// disconnects.
void FakeHttpServer::onConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

// Loops so several requests arriving in one read are all answered. An incomplete head or body
// returns and leaves the bytes in the buffer, and the next readyRead appends to them.
void FakeHttpServer::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting on '\n' and trimming each line also drops the '\r' of CRLF.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        FakeRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Without Content-Length the body is taken as empty. Chunked bodies are not decoded.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return; // the body is still coming
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // A scheme and host are prefixed so QUrl can parse an origin-form target such as
        // "/token?x=1".
        const QUrl url = QUrl::fromEncoded("http://fake" + request.target);
        request.path = url.path(QUrl::FullyDecoded);
        // The query stays fully encoded here; FakeRequest::param decodes each value on lookup.
        request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
        requests_.append(request);
        respond(socket, request);
        Q_EMIT requestReceived();
        // A Truncate fault closes the socket, and after that no further request is parsed from
        // this buffer.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

std::optional<Fault> FakeHttpServer::nextFault(const FakeRequest &request)
{
    // A request the filter rejects uses up no queued count and no random draw.
    if (faultFilter_ && !faultFilter_(request))
        return std::nullopt;
    // The front entry serves its count, then the next entry follows. For example,
    // injectFault(ServerError, 2) then injectFault(Hang) gives two 500s, then one hang. A count of
    // zero or less still fires once.
    if (!queued_.isEmpty()) {
        auto &[fault, left] = queued_.front();
        const Fault f = fault;
        if (--left <= 0)
            queued_.removeFirst();
        return f;
    }
    // Random faults are considered only while the queue is empty.
    if (rate_ > 0 && !randomFaults_.isEmpty() && random_.generateDouble() < rate_)
        return randomFaults_.at(int(random_.bounded(quint32(randomFaults_.size()))));
    return std::nullopt;
}

void FakeHttpServer::respond(QTcpSocket *socket, const FakeRequest &request)
{
    const std::optional<Fault> fault = nextFault(request);
    // Every fault, Hang included, is counted.
    if (fault)
        ++faultsInjected_;
    // A hanging request is still recorded and signalled, but never reaches handle.
    if (fault == Fault::Hang)
        return; // never answered; the client gives up by its own timeout
    FakeResponse response;
    // With no fault the value_or falls through to default, as do BadJson and Truncate. In those
    // cases handle still runs and its side effects on the fake's state happen.
    switch (fault.value_or(Fault::BadJson)) {
    case Fault::TooManyRequests:
        response = FakeResponse::json(429, R"({"error":{"code":429,"message":"Rate limit exceeded"}})");
        break;
    case Fault::Forbidden:
        response = FakeResponse::json(403, R"({"error":{"code":403,"message":"User rate limit exceeded"}})");
        break;
    case Fault::ServerError:
        response = FakeResponse::json(500, R"({"error":{"code":500,"message":"Internal error"}})");
        break;
    case Fault::Unavailable:
        response = FakeResponse::json(503, R"({"error":{"code":503,"message":"Service unavailable"}})");
        break;
    default:
        response = handle(request);
        break;
    }
    // Malformed JSON only where JSON is answered: a file's bytes have no syntax to break.
    if (fault == Fault::BadJson && response.contentType.startsWith("application/json"))
        response = FakeResponse::json(200, "{\"files\": [ {\"id\": ");
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Announces 64 bytes more than the body and writes only half of it. For a 20-byte body,
    // Content-Length is 84 and 10 bytes are sent. An empty body is padded first so some bytes go
    // out.
    if (fault == Fault::Truncate) {
        const QByteArray body = response.body.isEmpty() ? QByteArray("{\"pad\": \"0123456789\"}") : response.body;
        head += "Content-Length: " + QByteArray::number(body.size() + 64) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + body.left(body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    socket->write(head + response.body);
}

QByteArray rfc3339(int64_t ms, bool utcZ)
{
    // With utcZ, 0 gives "1970-01-01T00:00:00.000Z". Without it the milliseconds are dropped:
    // "1970-01-01T00:00:00+00:00".
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    if (utcZ)
        return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1();
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "+00:00";
}

QByteArray reasonPhrase(int status)
{
    // Any status not listed gets the phrase "Status".
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace quillon::test
