#pragma once
// The speech model's download site: one canned HTTP answer for every request (status, body,
// with or without a length, cut short, or stalled after part of the body), on 127.0.0.1.
// Setting QUILLON_WHISPER_MODEL_URL points the application at it.
#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <optional>

namespace quillon::test {

class FakeModelServer {
public:
    FakeModelServer();
    QString url() const;

    QByteArray status = "200 OK";
    QByteArray body;
    bool withLength = true;
    qsizetype sendOnly = -1; // body bytes sent before the connection closes (or stalls)
    bool stall = false;      // after sendOnly bytes the connection stays open, sending nothing
    int hits = 0;
    bool userAgent = false; // the last request said "user-agent: Quillon"

private:
    QTcpServer server_;
};

// The size and digest a download must match (QUILLON_WHISPER_MODEL_SIZE and _SHA256): those
// of `body` unless given.
void expectModel(const QByteArray &body, std::optional<qint64> size = {}, std::optional<QByteArray> sha256 = {});

} // namespace quillon::test
