#include "fakes/fake_model_server.h"

#include <QCryptographicHash>
#include <QTcpSocket>

namespace quillon::test {

FakeModelServer::FakeModelServer()
{
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            // The per-connection buffer lives on the heap and is freed when the socket
            // disconnects.
            auto *request = new QByteArray;
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, request] {
                delete request;
                s->deleteLater();
            });
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
                request->append(s->readAll());
                // The "ANSWERED" marker appended below makes later reads on the same connection
                // produce no second reply.
                if (!request->contains("\r\n\r\n") || request->contains("ANSWERED"))
                    return;
                request->append("ANSWERED");
                ++hits;
                // Only these two header spellings are recognized.
                userAgent = request->contains("user-agent: Quillon") || request->contains("User-Agent: Quillon");
                QByteArray out = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
                if (withLength)
                    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
                out += "\r\n" + (sendOnly >= 0 ? body.left(sendOnly) : body);
                s->write(out);
                // With stall set the socket stays open after the bytes written, so the client must
                // time out.
                if (!stall)
                    s->disconnectFromHost();
            });
        }
    });
    qputenv("QUILLON_WHISPER_MODEL_URL", url().toUtf8());
}

QString FakeModelServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/model.bin").arg(server_.serverPort());
}

// By default the size is the body's length and the digest is the hex SHA-256 of the body. Passing
// either lets a test make a good download fail verification.
void expectModel(const QByteArray &body, std::optional<qint64> size, std::optional<QByteArray> sha256)
{
    qputenv("QUILLON_WHISPER_MODEL_SIZE", QByteArray::number(size.value_or(body.size())));
    qputenv("QUILLON_WHISPER_MODEL_SHA256",
            sha256.value_or(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
}

} // namespace quillon::test
