#pragma once
// The two cloud accounts, Google Drive first and Yandex Disk second, with their credentials in
// the secure store: installed from the store at launch, persisted when the Google tokens are
// renewed, written when a cloud is connected and removed when it is disconnected. The
// application state and the command line use the same object, so both see one account.
#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

#include "sync/google_drive_storage.h"
#include "sync/yandex_disk_storage.h"
#include "util/async_lock.h"

namespace quillon {

class CredentialStore;

class CloudAccounts {
public:
    // Both storages from the settings; neither is connected yet.
    CloudAccounts();
    ~CloudAccounts();

    GoogleDriveStorage &googleDrive() const { return *google_; }
    YandexDiskStorage &yandexDisk() const { return *yandex_; }
    // Google Drive, then Yandex Disk.
    std::vector<CloudStorage *> clouds() const { return {google_.get(), yandex_.get()}; }

    // Installs the stored credentials (a Yandex token that is not empty; the Google access and
    // refresh tokens with their expiry, 0 when none was stored) and the callback that stores
    // renewed Google tokens. store: not owned, outlives this object.
    QCoro::Task<void> load(CredentialStore *store);

    // The interactive Google sign-in, then the root folder; on failure the storage is
    // disconnected again and the error propagates. Refuses at once when no OAuth client is
    // configured.
    QCoro::Task<void> connectGoogleDrive();
    // Stops the Google sign-in under way, if any: it ends with SignInCancelled and leaves no
    // credentials, in memory or stored.
    void cancelGoogleSignIn();
    bool googleSignInRunning() const { return googleSignIn_ != nullptr; }
    QCoro::Task<void> disconnectGoogleDrive();
    // Installs the token, makes sure of the root folder, and only then stores the token; on
    // failure nothing is stored and the storage is disconnected again.
    QCoro::Task<void> connectYandexDisk(QString token);
    QCoro::Task<void> disconnectYandexDisk();

    // Waits until every credential write started so far has finished (a short-lived process
    // calls it before it exits).
    QCoro::Task<void> flush();

private:
    void storeGoogleTokens(const GoogleTokens &tokens);
    QCoro::Task<void> writeGoogleTokens(GoogleTokens tokens);
    // Removes the stored Google tokens once the writes started before have landed.
    QCoro::Task<void> forgetGoogleTokens();

    std::unique_ptr<GoogleDriveStorage> google_;
    std::unique_ptr<YandexDiskStorage> yandex_;
    CredentialStore *store_ = nullptr;
    AsyncLock writes_; // credential writes, one after another in the order started
    std::shared_ptr<GoogleAuthCancel> googleSignIn_; // the sign-in under way, if any
};

} // namespace quillon
