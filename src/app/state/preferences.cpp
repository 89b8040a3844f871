/*
 * Keeps plain settings in an INI file through QSettings and the cloud credentials in the system
 * keychain through QtKeychain jobs. Every Preferences setter writes to disk at once and throws
 * when that fails. CredentialStore runs one keychain job per call, waits at most kKeychainTimeout
 * for it, and maps the result to found, missing or failed. The Preferences object it is given
 * serves only as the old plain store: reads move a value out of it, and removals clear it too.
 */
#include "state/preferences.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>

#include "util/errors.h"
#include "util/log.h"

namespace quillon {

using namespace std::chrono_literals;

std::unique_ptr<Preferences> Preferences::openDefault()
{
    // A non-empty QUILLON_PREFS_FILE replaces the default path. When it is unset or empty, the
    // file is preferences.ini in a quillon folder under the generic config location.
    QString path = qEnvironmentVariable("QUILLON_PREFS_FILE");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/quillon/preferences.ini");
    return std::make_unique<Preferences>(path);
}

Preferences::Preferences(const QString &iniPath) : settings_(iniPath, QSettings::IniFormat) {}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const QVariant v = settings_.value(key);
    // An invalid QVariant means the key was never written. Any stored value otherwise goes through
    // QVariant::toBool.
    if (!v.isValid())
        return std::nullopt;
    return v.toBool();
}

std::optional<int64_t> Preferences::getInt(const QString &key) const
{
    const QVariant v = settings_.value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt; // a hand-edited value that is not a number reads as absent
    return int64_t(n);
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant v = settings_.value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool Preferences::contains(const QString &key) const { return settings_.contains(key); }

void Preferences::flush()
{
    // sync() writes pending changes to the file, so status() afterwards tells whether this write
    // reached disk. The error names the file.
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        throw Error(QStringLiteral("cannot write preferences to %1").arg(settings_.fileName()));
}

void Preferences::setBool(const QString &key, bool value)
{
    settings_.setValue(key, value);
    flush();
}

void Preferences::setInt(const QString &key, int64_t value)
{
    settings_.setValue(key, qlonglong(value));
    flush();
}

void Preferences::setString(const QString &key, const QString &value)
{
    settings_.setValue(key, value);
    flush();
}

void Preferences::remove(const QString &key)
{
    settings_.remove(key);
    flush();
}

// ---------------------------------------------------------------------------------------

namespace {
// Longest wait for the Secret Service; a hung daemon must not hang the launch.
constexpr auto kKeychainTimeout = 8s;
} // namespace

bool CredentialStore::isCredentialKey(const QString &key)
{
    // Matches exactly these four names; any other key, including one that differs only in case,
    // answers false.
    return key == QLatin1String("yandex_disk_token") || key == QLatin1String("gdrive_access") ||
           key == QLatin1String("gdrive_refresh") || key == QLatin1String("gdrive_expiry");
}

CredentialStore::CredentialStore(Preferences *legacy, QString service)
    : legacy_(legacy), service_(std::move(service))
{
}

void CredentialStore::reportUnavailable(const QString &reason)
{
    // The latest reason is always kept for unavailableReason, but the warning is printed only on
    // the first failure, however many follow.
    unavailable_ = reason;
    if (reported_)
        return;
    reported_ = true;
    qCWarning(log::keychain, "secure credential store unavailable, clouds stay disconnected: %s",
              qUtf8Printable(reason));
}

QCoro::Task<CredentialStore::ReadResult> CredentialStore::readSecure(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(service_);
    // Auto-deletion is off so the job still exists to be asked for its error and text after
    // finished; it is freed with deleteLater once read.
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    // Resumes on finished or after kKeychainTimeout, whichever comes first; done is empty on a
    // timeout.
    auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    ReadResult result;
    if (!done) {
        result = {Outcome::Failed, {}, QStringLiteral("no answer from the Secret Service")};
        // The job may still finish later; it deletes itself then.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return result;
    }
    if (job->error() == QKeychain::NoError)
        result = {Outcome::Found, job->textData(), {}};
    else if (job->error() == QKeychain::EntryNotFound)
        result = {Outcome::Missing, {}, {}};
    else
        result = {Outcome::Failed, {}, job->errorString()};
    job->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key)
{
    const ReadResult r = co_await readSecure(key);
    // An unreachable store answers none without looking at the legacy file, so no migration
    // happens while the keychain fails.
    if (r.outcome == Outcome::Failed) {
        reportUnavailable(r.error);
        co_return std::nullopt;
    }
    if (r.outcome == Outcome::Found)
        co_return r.value;
    // One-time migration of a credential kept in the clear by an earlier installation.
    if (legacy_ && legacy_->contains(key)) {
        // The keychain write comes first and the plain copy is removed only after it succeeds. If
        // the write throws, the plain value stays and this read answers none.
        const QString value = legacy_->getString(key).value_or(QString());
        try {
            co_await write(key, value);
        } catch (const std::exception &e) {
            // Leave the old value where it is; the next launch tries again.
            co_return std::nullopt;
        }
        legacy_->remove(key);
        co_return value;
    }
    co_return std::nullopt;
}

QCoro::Task<void> CredentialStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    if (!done) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        // A timeout and a keychain error both record the reason before throwing, so the next
        // unavailableReason shows it.
        reportUnavailable(QStringLiteral("no answer from the Secret Service"));
        throw Error(QStringLiteral("Secure credential store unavailable: no answer from the Secret Service"));
    }
    const auto err = job->error();
    const QString text = job->errorString();
    job->deleteLater();
    if (err != QKeychain::NoError) {
        reportUnavailable(text);
        throw Error(QStringLiteral("Secure credential store unavailable: ") + text);
    }
}

QCoro::Task<void> CredentialStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    if (legacy_)
        legacy_->remove(key); // never leave a copy in the clear
    // The plain copy is already gone here, even when the keychain timed out or failed. Unlike read
    // and write, a failure here does not call reportUnavailable.
    if (!done) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        throw Error(QStringLiteral("Secure credential store unavailable: no answer from the Secret Service"));
    }
    const auto err = job->error();
    const QString text = job->errorString();
    job->deleteLater();
    // EntryNotFound counts as success, so removing a key that was never stored does not throw.
    if (err != QKeychain::NoError && err != QKeychain::EntryNotFound)
        throw Error(QStringLiteral("Secure credential store unavailable: ") + text);
}

} // namespace quillon
