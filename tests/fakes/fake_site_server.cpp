/*
 * Serves answers registered per path on 127.0.0.1. Each connection's bytes are collected until the
 * header ends, the request-line path is stored on the socket as a property, and serve looks up the
 * answer and counts the hit. serve then writes the status, an optional Location and
 * Content-Length, and the body. The body goes out at once, or one byte per timer tick when
 * trickling.
 */
#include "fakes/fake_site_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace quillon::test {

FakeSiteServer::FakeSiteServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            auto *buffer = new QByteArray;
            // The buffer is freed when the socket object is destroyed, after deleteLater on
            // disconnect.
            connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
                // Clearing lets a later request on the same connection be parsed from scratch. Any
                // request body is ignored.
                buffer->clear();
                const QList<QByteArray> parts = requestLine.split(' ');
                // Only the path is kept, so a query string never affects the lookup. A request
                // line without a target gives an empty path.
                socket->setProperty("path", parts.size() > 1 ? QUrl(QString::fromLatin1(parts[1])).path() : QString());
                serve(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeSiteServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void FakeSiteServer::set(const QString &path, Answer answer) { answers_.insert(path, std::move(answer)); }

void FakeSiteServer::serve(QTcpSocket *socket)
{
    const QString path = socket->property("path").toString();
    hits_[path] += 1;
    const auto it = answers_.constFind(path);
    // Unregistered paths answer 404 "not found", and the hit still counts.
    const Answer answer = it == answers_.constEnd() ? Answer{404, "not found"} : *it;
    // A stalled answer writes nothing and leaves the connection open.
    if (answer.stall)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nConnection: close\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location.toUtf8() + "\r\n";
    if (answer.sendLength)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "\r\n";
    socket->write(head);
    // With cutAfter, the Content-Length above still announced the full size while fewer bytes
    // follow.
    const QByteArray body = answer.cutAfter >= 0 ? answer.body.left(answer.cutAfter) : answer.body;
    if (answer.trickleMs > 0) {
        // The timer is a child of the socket, so it dies with it. The shared counter keeps the
        // position between ticks. A 3-byte body at 10 ms sends bytes at 10, 20 and 30 ms, and the
        // fourth tick stops the timer and closes.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, keepOpen = answer.keepOpen] {
            if (*sent >= body.size()) {
                timer->stop();
                if (!keepOpen)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, 1));
            *sent += 1;
        });
        timer->start(answer.trickleMs);
        return;
    }
    socket->write(body);
    if (!answer.keepOpen)
        socket->disconnectFromHost();
}

} // namespace quillon::test
