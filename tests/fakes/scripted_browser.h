#pragma once
// A browser for sign-in tests: follows an address over real HTTP (redirects included) without
// blocking the event loop, and keeps what the last page answered.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <functional>

namespace quillon::test {

class ScriptedBrowser {
public:
    // Starts loading url; answers true like a browser that opened.
    bool open(const QUrl &url)
    {
        opened.append(url);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = nam.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            ++finished;
            lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            lastBody = reply->readAll();
            lastUrl = reply->url();
            reply->deleteLater();
        });
        return true;
    }
    std::function<bool(const QUrl &)> opener()
    {
        return [this](const QUrl &url) { return open(url); };
    }

    QNetworkAccessManager nam;
    QList<QUrl> opened;
    int finished = 0;
    int lastStatus = 0;
    QByteArray lastBody;
    QUrl lastUrl;
};

} // namespace quillon::test
