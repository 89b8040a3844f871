#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the fake cloud services: keep-alive connections,
// Content-Length bodies, one request answered at a time per connection. Subclasses answer
// requests; this class records them and injects faults.
//
// Faults: the next N requests (that the filter accepts) are answered 429/403/500/503, never
// answered (the client's timeout must fire), cut short (a Content-Length larger than the bytes
// sent, then the connection closes), or given a malformed JSON body. A random fault rate
// injects the chosen faults into a share of the requests.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace quillon::test {

struct FakeRequest {
    QByteArray method;
    QString path;      // decoded path
    QUrlQuery query;   // use queryItemValue(key, QUrl::FullyDecoded)
    QByteArray target; // the raw request target as received
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QString param(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    bool has(const QString &key) const { return query.hasQueryItem(key); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> headers;

    static FakeResponse json(int status, const QByteArray &body) { return {status, body, "application/json; charset=UTF-8", {}}; }
};

enum class Fault { TooManyRequests, Forbidden, ServerError, Unavailable, Hang, Truncate, BadJson };

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 (port 0: one the system chooses). False when it cannot.
    bool start(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;

    // The next count requests that the filter accepts get this fault.
    void injectFault(Fault fault, int count = 1);
    // A share (0..1) of the requests that the filter accepts gets one of faults, drawn by a
    // generator with this seed.
    void setRandomFaults(double rate, QList<Fault> faults, quint32 seed = 1);
    void clearFaults();
    // Which requests faults apply to (default: all).
    void setFaultFilter(std::function<bool(const FakeRequest &)> filter) { faultFilter_ = std::move(filter); }
    int faultsInjected() const { return faultsInjected_; }

    const QList<FakeRequest> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // Requests whose method and path match (path: exact or, ending in "*", a prefix).
    int count(const QByteArray &method, const QString &path) const;

Q_SIGNALS:
    void requestReceived();

protected:
    virtual FakeResponse handle(const FakeRequest &request) = 0;

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const FakeRequest &request);
    std::optional<Fault> nextFault(const FakeRequest &request);

    QTcpServer *server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QList<FakeRequest> requests_;
    QList<QPair<Fault, int>> queued_;
    double rate_ = 0;
    QList<Fault> randomFaults_;
    QRandomGenerator random_;
    std::function<bool(const FakeRequest &)> faultFilter_;
    int faultsInjected_ = 0;
};

// Helpers shared by the fakes.
QByteArray rfc3339(int64_t ms, bool utcZ = true);
QByteArray reasonPhrase(int status);

} // namespace quillon::test
