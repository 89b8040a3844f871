#include "state/cloud_accounts.h"

#include <QProcess>

#include <exception>

#include "state/preferences.h"
#include "util/detached.h"
#include "util/log.h"

namespace quillon {

CloudAccounts::CloudAccounts() : google_(GoogleDriveStorage::fromConfig()), yandex_(YandexDiskStorage::fromConfig())
{
    google_->setOnTokens([this](const GoogleTokens &tokens) { storeGoogleTokens(tokens); });
    // Without a desktop session object (the command line), the desktop's own opener.
    google_->setAuthOptions({[](const QUrl &url) {
        return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    }});
}

CloudAccounts::~CloudAccounts() = default;

QCoro::Task<void> CloudAccounts::load(CredentialStore *store)
{
    store_ = store;
    if (!store_)
        co_return;
    const auto yandex = co_await store_->read(QStringLiteral("yandex_disk_token"));
    if (yandex && !yandex->isEmpty())
        yandex_->setToken(*yandex);
    const auto access = co_await store_->read(QStringLiteral("gdrive_access"));
    const auto refresh = co_await store_->read(QStringLiteral("gdrive_refresh"));
    if (access && !access->isEmpty()) {
        const auto expiry = co_await store_->read(QStringLiteral("gdrive_expiry"));
        bool ok = false;
        const qint64 expiresAt = expiry ? expiry->toLongLong(&ok) : 0;
        google_->setTokens(*access, refresh && !refresh->isEmpty() ? refresh : std::nullopt, ok ? expiresAt : 0);
    }
}

void CloudAccounts::storeGoogleTokens(const GoogleTokens &tokens)
{
    // Started, not awaited: a renewal never waits for the store. The writes queue behind each
    // other so an older set never lands after a newer one.
    startDetached(writes_.synchronized([this, tokens] { return writeGoogleTokens(tokens); }), log::sync,
                  "google-drive: the renewed sign-in could not be stored");
}

QCoro::Task<void> CloudAccounts::writeGoogleTokens(GoogleTokens tokens)
{
    if (!store_)
        co_return;
    co_await store_->write(QStringLiteral("gdrive_access"), tokens.accessToken);
    if (tokens.refreshToken)
        co_await store_->write(QStringLiteral("gdrive_refresh"), *tokens.refreshToken);
    const QString expiry = QString::number(tokens.expiresAtMs);
    co_await store_->write(QStringLiteral("gdrive_expiry"), expiry);
}

QCoro::Task<void> CloudAccounts::flush()
{
    const auto nothing = [] {};
    co_await writes_.synchronized(nothing);
}

QCoro::Task<void> CloudAccounts::connectGoogleDrive()
{
    if (!google_->oauth().configured())
        throw CloudNotConfigured(GoogleDriveStorage::displayName(),
                                 QStringLiteral("google_client_id and google_client_secret"));
    if (googleSignIn_)
        throw Error(QStringLiteral("A Google Drive sign-in is already under way"));
    auto cancel = std::make_shared<GoogleAuthCancel>();
    googleSignIn_ = cancel;
    std::exception_ptr error;
    bool signedIn = false;
    try {
        co_await google_->connect(cancel);
        signedIn = true;
        // A cancel while the root folder is looked up or made ends that request now.
        cancel->setOnCancel([google = google_.get()] { google->abortRequests(); });
        co_await google_->ensureRootFolder();
    } catch (...) {
        error = std::current_exception();
    }
    cancel->setOnCancel({});
    googleSignIn_.reset();
    if (!error && !cancel->cancelled())
        co_return;
    // Cancelled after the tokens came (the root folder was being made), or failed after them:
    // nothing of this sign-in stays, neither in memory nor in the store.
    if (signedIn) {
        google_->disconnect();
        try {
            co_await forgetGoogleTokens();
        } catch (...) {
            qCWarning(log::sync, "google-drive: the abandoned sign-in could not be removed from the store");
        }
    }
    if (cancel->cancelled()) // whatever else went wrong meanwhile, the user asked for this
        throw SignInCancelled(GoogleDriveStorage::displayName());
    std::rethrow_exception(error);
}

void CloudAccounts::cancelGoogleSignIn()
{
    if (googleSignIn_)
        googleSignIn_->cancel();
}

QCoro::Task<void> CloudAccounts::disconnectGoogleDrive()
{
    google_->disconnect();
    co_await forgetGoogleTokens();
}

QCoro::Task<void> CloudAccounts::forgetGoogleTokens()
{
    co_await flush(); // a renewal still being written must not come back after the removal
    if (!store_)
        co_return;
    co_await store_->remove(QStringLiteral("gdrive_access"));
    co_await store_->remove(QStringLiteral("gdrive_refresh"));
    co_await store_->remove(QStringLiteral("gdrive_expiry"));
}

QCoro::Task<void> CloudAccounts::connectYandexDisk(QString token)
{
    token = token.trimmed();
    if (token.isEmpty())
        throw CloudAuthRequired(YandexDiskStorage::displayName());
    yandex_->setToken(token);
    try {
        co_await yandex_->ensureRootFolder();
        if (store_)
            co_await store_->write(QStringLiteral("yandex_disk_token"), token);
    } catch (...) {
        yandex_->disconnect();
        throw;
    }
}

QCoro::Task<void> CloudAccounts::disconnectYandexDisk()
{
    yandex_->disconnect();
    if (store_)
        co_await store_->remove(QStringLiteral("yandex_disk_token"));
}

} // namespace quillon
