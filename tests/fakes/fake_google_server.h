#pragma once
// A fake of Google's OAuth 2.0 endpoints and the Drive v3 REST API, over real HTTP.
//
// OAuth: GET /o/oauth2/v2/auth answers 302 back to the loopback redirect_uri with code and
// state (or error=access_denied when consent is refused); POST /token checks the client, the
// redirect address and the PKCE verifier, and the refresh grant.
// Drive: files with ids, one parent, trash, mime types; the q forms the storage sends
// (name=, 'id' in parents, mimeType=, trashed=false), paging, multipart create, media update,
// alt=media, modifiedTime in RFC 3339 with milliseconds. A request with an unknown bearer
// token is answered 401.
#include <QDateTime>
#include <QMap>
#include <QSet>

#include "fakes/fake_http_server.h"

namespace quillon::test {

class FakeGoogleServer : public FakeHttpServer {
    Q_OBJECT
public:
    static constexpr const char *kFolderMime = "application/vnd.google-apps.folder";
    static constexpr const char *kClientId = "123456789012-fakeclient.apps.googleusercontent.com";
    static constexpr const char *kClientSecret = "GOCSPX-fake-secret";

    struct File {
        QString id;
        QString name;
        QString mimeType;
        QString parent;
        bool trashed = false;
        QByteArray content;
        int64_t modifiedMs = 0;
        qint64 order = 0;
    };

    explicit FakeGoogleServer(QObject *parent = nullptr);

    // Points the settings google_auth_url, google_token_url, google_api_url, google_client_id
    // and google_client_secret of this process at the fake.
    void exportSettings() const;

    // A signed-in account without the browser: an access token (valid for lifetime seconds)
    // and a refresh token.
    QPair<QString, QString> issueTokens(int lifetimeSeconds = 3600);
    void setTokenLifetime(int seconds) { lifetime_ = seconds; }
    void setOmitExpiresIn(bool omit) { omitExpiresIn_ = omit; }
    void setRefuseConsent(bool refuse) { refuseConsent_ = refuse; }
    void revokeAccessTokens() { access_.clear(); }
    int refreshGrants() const { return refreshGrants_; }
    int codeGrants() const { return codeGrants_; }
    // The last PKCE verifier accepted (tests check it never appears in output).
    const QString &lastVerifier() const { return lastVerifier_; }

    // The Drive tree.
    const QMap<QString, File> &files() const { return files_; }
    // Id of the live item at a path of names from My Drive ("Quillon/a/b.md"), or empty.
    QString idAt(const QString &path) const;
    // Creates missing folders and the file (or replaces its content); answers its id.
    QString put(const QString &path, const QByteArray &content, std::optional<int64_t> modifiedMs = {});
    QString mkdirs(const QString &path);
    // Deletes for good (no trash): ids cached by a client become stale.
    void purge(const QString &id);
    void setTrashed(const QString &id, bool trashed);
    void setModified(const QString &id, int64_t ms) { files_[id].modifiedMs = ms; }
    // Live items named name (duplicates show up here).
    int countNamed(const QString &name) const;
    void setPageSizeCap(int cap) { pageSizeCap_ = cap; }

protected:
    FakeResponse handle(const FakeRequest &request) override;

private:
    FakeResponse authorize(const FakeRequest &r);
    FakeResponse token(const FakeRequest &r);
    FakeResponse listFiles(const FakeRequest &r);
    FakeResponse createMeta(const FakeRequest &r);
    FakeResponse uploadMultipart(const FakeRequest &r);
    FakeResponse mediaUpdate(const FakeRequest &r, const QString &id);
    // PATCH /upload/drive/v3/files/<id>?uploadType=multipart: new metadata and content at once.
    FakeResponse multipartUpdate(const FakeRequest &r, const QString &id);
    FakeResponse patchMeta(const FakeRequest &r, const QString &id);
    FakeResponse getFile(const FakeRequest &r, const QString &id);
    bool live(const File &f) const; // not trashed, nor inside a trashed folder
    QString newId();
    QString add(const QString &name, const QString &mime, const QString &parent, const QByteArray &content);
    QByteArray fileJson(const File &f) const;
    // The file's JSON cut down to the request's `fields` (all of it without that parameter).
    FakeResponse fileAnswer(const FakeRequest &r, const File &f) const;

    QMap<QString, File> files_;
    struct Code {
        QString challenge;
        QString redirectUri;
    };
    QHash<QString, Code> codes_;
    QHash<QString, int64_t> access_; // token → expiry ms
    QSet<QString> refresh_;
    int lifetime_ = 3599;
    bool omitExpiresIn_ = false;
    bool refuseConsent_ = false;
    int refreshGrants_ = 0;
    int codeGrants_ = 0;
    int pageSizeCap_ = 1000;
    qint64 counter_ = 0;
    QString lastVerifier_;
};

} // namespace quillon::test
