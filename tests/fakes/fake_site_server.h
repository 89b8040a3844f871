#pragma once
// A download site on 127.0.0.1 for the update tests: serves fixed answers by path over plain
// HTTP/1.1, and can leave out the length, cut a body short, stall, trickle, or redirect.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace quillon::test {

class FakeSiteServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool sendLength = true;   // false: no Content-Length, the connection's end ends the body
        qint64 cutAfter = -1;     // >= 0: announce the whole length but close after this many bytes
        bool stall = false;       // never answer
        QString location;         // a redirect target (use with status 301/302)
        bool keepOpen = false;    // send what there is, then hold the connection open
        int trickleMs = 0;        // > 0: the body one byte at a time, this many ms apart
    };

    FakeSiteServer();
    // The base address, "http://127.0.0.1:PORT".
    QString url() const;
    void set(const QString &path, Answer answer);
    void set(const QString &path, const QByteArray &body) { set(path, Answer{200, body}); }
    int hits(const QString &path) const { return hits_.value(path); }

private:
    void serve(class QTcpSocket *socket);

    QTcpServer server_;
    QHash<QString, Answer> answers_;
    QHash<QString, int> hits_;
};

} // namespace quillon::test
