#pragma once
// CloudStorage over the Google Drive v3 REST API. Drive addresses items by id, so
// library-relative paths are turned into ids by walking folder names down from the cloud root
// folder; every id learnt is cached (in memory, until disconnect).
//
// Guarantees beyond the plain walk:
// - A lookup that is not answered 200 is an error, never "missing": only a 200 without files
//   means missing, so a passing failure never makes a duplicate folder.
// - Concurrent lookups of one path and concurrent token refreshes share one request.
// - A cached id that Drive answers with 404 is dropped and looked up once more.
// - Every request has a transfer timeout.
#include <QHash>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "sync/cloud_http.h"
#include "sync/cloud_storage.h"
#include "sync/google_drive_auth.h"
#include "util/single_flight.h"

namespace quillon {

class GoogleDriveStorage : public CloudStorage {
public:
    static constexpr const char *kId = "google-drive";
    static constexpr const char *kFolderMime = "application/vnd.google-apps.folder";
    static QString displayName() { return QStringLiteral("Google Drive"); }

    // apiUrl: the base under which /drive/v3 and /upload/drive/v3 lie (setting google_api_url).
    GoogleDriveStorage(QString rootName, QString apiUrl, GoogleOAuthSettings oauth);
    // From the settings cloud_root_folder, google_api_url and the OAuth settings.
    static std::unique_ptr<GoogleDriveStorage> fromConfig();

    using TokensCallback = std::function<void(const GoogleTokens &)>;
    // Called after connect() and after every refresh, so the owner can persist the tokens.
    void setOnTokens(TokensCallback callback) { onTokens_ = std::move(callback); }
    // Installs stored tokens; calls nothing.
    void setTokens(QString access, std::optional<QString> refresh, int64_t expiresAtMs);
    // How connect() opens the browser (the desktop's handler in the application, xdg-open or a
    // printed address on the command line, a scripted browser in tests).
    void setAuthOptions(GoogleAuthOptions options) { authOptions_ = std::move(options); }
    // Runs the interactive authorisation; no tokens → CloudAuthRequired("Google Drive"), a
    // cancel through `cancel` → SignInCancelled with the tokens held before left as they were.
    QCoro::Task<void> connect(std::shared_ptr<GoogleAuthCancel> cancel = {});

    // Ends every request under way at once; each fails as a transport failure.
    void abortRequests();
    void setRequestTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    const GoogleOAuthSettings &oauth() const { return oauth_; }
    const QString &rootName() const { return rootName_; }
    // Requests sent so far (benchmarks and tests).
    int requestCount() const { return requests_; }

    QString id() const override { return QString::fromLatin1(kId); }
    bool isConnected() const override { return !access_.isEmpty(); }
    QCoro::Task<QString> ensureRootFolder() override;
    QCoro::Task<void> ensureDir(QString path) override;
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override;
    QCoro::Task<QByteArray> readFile(QString path) override;
    QCoro::Task<void> writeFile(QString path, QByteArray bytes) override;
    // Keeps the note's edit time on Drive (modifiedTime is writable) and answers the time Drive
    // holds afterwards, so no lastModified request follows an upload.
    QCoro::Task<std::optional<int64_t>> writeFileAt(QString path, QByteArray bytes,
                                                    std::optional<int64_t> modifiedMs) override;
    QCoro::Task<void> deleteFile(QString path) override;
    QCoro::Task<std::optional<int64_t>> lastModified(QString path) override;
    void disconnect() override;

    // q(value): the value quoted for a Drive query, every ' escaped as \'.
    static QString quote(const QString &value);

private:
    QCoro::Task<QString> token();
    QCoro::Task<GoogleTokens> refresh(QString refreshToken, quint64 generation);
    QCoro::Task<void> requireConnection();
    QCoro::Task<void> ensureRoot();
    QCoro::Task<QString> lookupRoot();
    QCoro::Task<QString> createFolder(QString name, QString parentId);
    // Path → id, or none when missing. createDirs creates missing folders on the way.
    QCoro::Task<std::optional<QString>> resolve(QString path, bool createDirs = false);
    QCoro::Task<std::optional<int64_t>> write(QString path, QByteArray bytes, std::optional<int64_t> modifiedMs);
    QCoro::Task<std::optional<QString>> lookup(QString path, bool createDirs);
    // Drops the cached ids of path and everything below it (the root's too when path is "").
    void forget(const QString &path);
    QCoro::Task<http::Response> request(QByteArray verb, QString pathAndQuery, QByteArray body = {},
                                        QByteArray contentType = {}, QString what = {},
                                        std::optional<std::chrono::milliseconds> timeout = {});
    QString url(const QString &path, const QList<QPair<QString, QString>> &query) const;
    QCoro::Task<std::vector<RemoteEntry>> listOnce(QString path, bool &stale);

    QNetworkAccessManager nam_;
    QString rootName_;
    QString apiUrl_;
    GoogleOAuthSettings oauth_;
    GoogleAuthOptions authOptions_;
    TokensCallback onTokens_;
    std::chrono::milliseconds timeout_ = http::kTransferTimeout;

    QString access_;
    std::optional<QString> refresh_;
    int64_t expiresAtMs_ = 0;
    // Bumped by every change of credentials: a refresh that finishes after a disconnect or a new
    // sign-in installs nothing.
    quint64 generation_ = 0;
    std::optional<QString> rootId_;
    QHash<QString, QString> idCache_;
    SingleFlight<QString, std::optional<QString>> lookups_;
    SingleFlight<quint64, GoogleTokens> refreshes_;
    SingleFlight<quint64, QString> rootLookups_;
    int requests_ = 0;
};

} // namespace quillon
