#pragma once
// Carries out an update that UpdateService found: downloads the package with progress into
// the cache directory, checks its SHA-256 digest (and, when the setting "update_public_key"
// holds an Ed25519 key, its signature), then hands it to the system to open. Observable:
// every state change and every received chunk emits changed().
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "services/update_service.h"

class QNetworkAccessManager;

namespace quillon {

enum class UpdatePhase { idle, downloading, verifying, launching, ready, error };

class UpdateManager : public QObject {
    Q_OBJECT
public:
    // Opens a downloaded file with the system's application for its type; false when the
    // system did not take it. The interface passes QDesktopServices; tests pass a recorder.
    using Opener = std::function<bool(const QString &path)>;

    explicit UpdateManager(Opener opener, QObject *parent = nullptr);
    ~UpdateManager() override;

    UpdatePhase phase() const { return phase_; }
    // Downloaded fraction 0–1; −1 while the answer gives no total size.
    double progress() const { return progress_; }
    const std::optional<QString> &err() const { return err_; }

    // True when the file was handed to the system. Never throws.
    QCoro::Task<bool> downloadAndApply(UpdateInfo info);
    // Closes the HTTP client and stops notifying.
    void dispose();

    // Where downloads are kept (created on demand).
    static QString downloadDir();
    // The last segment of the URL's path; "quillon-update" when there is none.
    static QString fileName(const QString &url);
    // Lower-case hex SHA-256 of a file; throws Error when it cannot be read.
    static QString sha256Of(const QString &path);
    // Checks a base64 Ed25519 signature of the file against a base64 raw public key
    // (32 bytes). Answers "" when valid, otherwise the reason.
    static QString verifySignature(const QString &path, const QString &publicKeyBase64,
                                   const QString &signatureBase64);

Q_SIGNALS:
    void changed();

private:
    void set(UpdatePhase phase, std::optional<QString> err = std::nullopt,
             std::optional<double> progress = std::nullopt);
    QCoro::Task<std::optional<QString>> download(const UpdateInfo &info);

    Opener opener_;
    QNetworkAccessManager *client_;
    UpdatePhase phase_ = UpdatePhase::idle;
    double progress_ = 0;
    std::optional<QString> err_;
    bool disposed_ = false;
};

} // namespace quillon
