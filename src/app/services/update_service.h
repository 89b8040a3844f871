#pragma once
// Is there a newer build of Quillon for Linux, and where is it? Reads the release manifest
// "/downloads/versions.json" from the download site (setting "update_site_url") and compares
// its build number with ours. check() never throws: every failure is the no-update value.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillon {

struct UpdateInfo {
    bool available = false;
    QString version;
    QString url;
    QString sha256;    // expected digest of the download, lower or upper case hex; "" when none
    QString signature; // base64 Ed25519 signature of the download; "" when none
    QString notes;

    bool operator==(const UpdateInfo &) const = default;
};

// The release manifest and the package travel only over https; plain http is accepted for
// loopback hosts alone (a local release site, the tests).
bool isAllowedUpdateUrl(const QUrl &url);

// Makes a reply refuse any redirect to an address isAllowedUpdateUrl rejects. The request
// must have been sent with QNetworkRequest::UserVerifiedRedirectPolicy.
void guardUpdateRedirects(QNetworkReply *reply);

// Aborts the reply when it has not finished within ms: a limit on the whole request, which a
// site that trickles bytes cannot stretch (a transfer timeout alone counts only silence).
void limitUpdateRequest(QNetworkReply *reply, int ms);

class UpdateService {
public:
    // The platform entry read from the manifest ("platforms.linux").
    static constexpr const char *platformKey = "linux";

    // timeoutMs bounds the whole manifest request (tests shorten it).
    explicit UpdateService(int timeoutMs = 15000);
    ~UpdateService();
    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    // The running build compared with the manifest's; 15 s limit on the whole request.
    QCoro::Task<UpdateInfo> check();
    // Closes the HTTP client; check() answers the no-update value afterwards.
    void dispose();

    // The download site, without a trailing slash ("update_site_url").
    static QString siteUrl();
    // Pure: the answer for a manifest text and the running build number.
    static UpdateInfo parseManifest(const QByteArray &text, qint64 currentBuild);
    // Our build number as an integer; 0 when it does not parse.
    static qint64 currentBuild();

private:
    QNetworkAccessManager *client_;
    int timeoutMs_;
};

} // namespace quillon
