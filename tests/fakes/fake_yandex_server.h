#pragma once
// A fake of the Yandex Disk REST API (and of the OAuth implicit flow's authorize page), over
// real HTTP: resources by path under "disk:/", paging by limit and offset, the fields filter,
// download and upload through returned addresses, the trash, 409 on existing folders,
// modification times. API requests without a known "OAuth <token>" are answered 401.
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>

#include "fakes/fake_http_server.h"

namespace quillon::test {

class FakeYandexServer : public FakeHttpServer {
    Q_OBJECT
public:
    static constexpr const char *kClientId = "0123456789abcdef0123456789abcdef";

    struct Resource {
        bool dir = false;
        QByteArray content;
        int64_t modifiedMs = 0;
    };

    explicit FakeYandexServer(QObject *parent = nullptr);

    // Points yandex_api_url, yandex_oauth_url, yandex_client_id and yandex_redirect_url of this
    // process at the fake.
    void exportSettings() const;
    // A token the API accepts.
    QString issueToken();
    // The token the authorize page hands out next (the scripted sign-in's result).
    const QString &nextAuthorizeToken() const { return nextToken_; }
    // Whether the API accepts the tokens the authorize page hands out (a sign-in whose token
    // the service then rejects, when false).
    void setAuthorizeTokensAccepted(bool accepted) { acceptAuthorizeTokens_ = accepted; }

    // Paths are full disk paths without the "disk:" scheme: "/Quillon/a/b.md".
    const QMap<QString, Resource> &resources() const { return resources_; }
    const QStringList &trash() const { return trash_; }
    bool exists(const QString &path) const { return resources_.contains(path); }
    QByteArray content(const QString &path) const { return resources_.value(path).content; }
    void put(const QString &path, const QByteArray &content, std::optional<int64_t> modifiedMs = {});
    void mkdirs(const QString &path);
    void remove(const QString &path); // for good, with everything below
    void setModified(const QString &path, int64_t ms) { resources_[path].modifiedMs = ms; }

protected:
    FakeResponse handle(const FakeRequest &request) override;

private:
    FakeResponse getResource(const FakeRequest &r, const QString &path);
    FakeResponse makeDir(const QString &path);
    FakeResponse deleteResource(const QString &path);
    QJsonObject describe(const QString &path) const;
    static QString diskPath(const QString &param); // "disk:/a" or "/a" → "/a"
    static QString parentOf(const QString &path);
    QStringList children(const QString &path) const;

    QMap<QString, Resource> resources_;
    QStringList trash_;
    QSet<QString> tokens_;
    QHash<QString, QString> downloads_; // address id → path
    QHash<QString, QString> uploads_;
    QString nextToken_;
    bool acceptAuthorizeTokens_ = true;
    qint64 counter_ = 0;
};

} // namespace quillon::test
