#pragma once
// The user's key-value preferences (QSettings, INI under the XDG config directory) and the
// OAuth credentials, which live in the Secret Service instead.
#include <QSettings>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillon {

// Plain preferences. Reads answer none when the key was never written.
class Preferences {
public:
    // The application's store. QUILLON_PREFS_FILE names another INI file (tests, tools).
    static std::unique_ptr<Preferences> openDefault();
    explicit Preferences(const QString &iniPath);

    std::optional<bool> getBool(const QString &key) const;
    std::optional<int64_t> getInt(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    bool contains(const QString &key) const;

    // Writes are flushed to disk at once; a failed flush throws Error with the reason.
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, int64_t value);
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);

    QString fileName() const { return settings_.fileName(); }

private:
    void flush();
    mutable QSettings settings_;
};

// The OAuth credentials ("yandex_disk_token", "gdrive_access", "gdrive_refresh",
// "gdrive_expiry") in the system's secure store, under those same key names. A value that an
// earlier installation left in the plain preferences is moved into the secure store on first
// read. When the secure store cannot be reached, reads answer none (the cloud stays
// disconnected, the reason is printed once), writes fail, and nothing is ever kept in the
// clear instead.
class CredentialStore {
public:
    static bool isCredentialKey(const QString &key);

    // service: the Secret Service "service" attribute, a setting ("keychain_service").
    CredentialStore(Preferences *legacy, QString service);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);

    // Why the store was last found unreachable, or empty.
    const QString &unavailableReason() const { return unavailable_; }

private:
    enum class Outcome { Found, Missing, Failed };
    struct ReadResult {
        Outcome outcome;
        QString value;
        QString error;
    };
    QCoro::Task<ReadResult> readSecure(const QString &key);
    void reportUnavailable(const QString &reason);

    Preferences *legacy_;
    QString service_;
    QString unavailable_;
    bool reported_ = false;
};

} // namespace quillon
