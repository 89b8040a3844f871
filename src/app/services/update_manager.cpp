/*
 * Downloads an update package, checks it against the expected SHA-256 and, when a public key is
 * configured, an Ed25519 signature, then hands it to the opener. downloadAndApply() drives the
 * phases (downloading, verifying, launching, ready or error) and reports each through set(), which
 * emits changed() unless dispose() has run. download() streams the reply into a ".part" file and
 * renames it into the cache's updates directory only when it is complete. Hashing and the
 * signature check run on a QtConcurrent worker. A failure either sets the error phase and yields
 * no file, or throws Error, which downloadAndApply turns into the error phase.
 */
#include "services/update_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <openssl/evp.h>

#include <memory>

#include "util/config.h"
#include "util/errors.h"

namespace quillon {

namespace {

// No chunk may stall for longer than this; a dead connection must not hang the screen.
constexpr int downloadStallTimeoutMs = 60000;

} // namespace

UpdateManager::UpdateManager(Opener opener, QObject *parent)
    : QObject(parent), opener_(std::move(opener)), client_(new QNetworkAccessManager(this))
{
}

UpdateManager::~UpdateManager() = default;

// Deleting the client also deletes its replies; a running download then sees its reply gone and
// throws, and set() stops emitting.
void UpdateManager::dispose()
{
    disposed_ = true;
    delete client_;
    client_ = nullptr;
}

// Progress is kept when none is given, but the error is replaced on every call: set(verifying)
// keeps the last fraction and clears any earlier error.
void UpdateManager::set(UpdatePhase phase, std::optional<QString> err, std::optional<double> progress)
{
    phase_ = phase;
    if (progress)
        progress_ = *progress;
    err_ = std::move(err);
    if (!disposed_)
        Q_EMIT changed();
}

QString UpdateManager::downloadDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
}

QString UpdateManager::fileName(const QString &url)
{
    const QString path = QUrl(url).path();
    const QString last = path.section(QLatin1Char('/'), -1);
    // A name that could leave the download directory is no name at all.
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QStringLiteral("quillon-update");
    return last;
}

QString UpdateManager::sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Lowercase hex, matching the lowered expected value that downloadAndApply compares it
    // against.
    return QString::fromLatin1(hash.result().toHex());
}

QString UpdateManager::verifySignature(const QString &path, const QString &publicKeyBase64,
                                       const QString &signatureBase64)
{
    const auto decode = [](const QString &text) {
        // With AbortOnBase64DecodingErrors, any invalid character makes the decoding result test
        // false.
        return QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto key = decode(publicKeyBase64);
    // 32 bytes is the size of a raw Ed25519 public key; a 64-byte length is required of the
    // signature below.
    if (!key || key.decoded.size() != 32)
        return QStringLiteral("update_public_key is not a base64 Ed25519 public key");
    if (signatureBase64.isEmpty())
        return QStringLiteral("signature missing");
    const auto signature = decode(signatureBase64);
    if (!signature || signature.decoded.size() != 64)
        return QStringLiteral("signature mismatch");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    // Ed25519 signs the whole message in one piece; the package is mapped, not copied.
    const qint64 size = file.size();
    // An empty file cannot be mapped, so a pointer to an empty literal gives EVP a non-null
    // message of length zero.
    const uchar *data = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!data)
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key.decoded.constData()),
                                    size_t(key.decoded.size())),
        &EVP_PKEY_free);
    if (!pkey)
        return QStringLiteral("update_public_key is not a base64 Ed25519 public key");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 is verified one-shot with no separate digest, hence the null digest arguments; only
    // a return of 1 means the signature is valid.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
                                     size_t(signature.decoded.size()), data, size_t(size)) == 1;
    return ok ? QString() : QStringLiteral("signature mismatch");
}

QCoro::Task<bool> UpdateManager::downloadAndApply(UpdateInfo info)
{
    if (info.url.isEmpty()) {
        set(UpdatePhase::error, QStringLiteral("no download url"));
        co_return false;
    }
    // Tells after each await whether the manager was deleted meanwhile, so no member is touched
    // afterwards.
    QPointer<UpdateManager> self(this);
    try {
        const std::optional<QString> file = co_await download(info);
        if (!self)
            co_return false;
        if (!file)
            co_return false;
        set(UpdatePhase::verifying);
        // A package is tens of megabytes: hashing and the signature check run on a worker.
        // The answer is "" when the file may be opened, else the reason it may not.
        const QString publicKey = config::value(QStringLiteral("update_public_key"));
        // Path, info and key are captured by value, so the worker reads no member of the manager.
        QFuture<QString> verifying = QtConcurrent::run([path = *file, info, publicKey]() -> QString {
            QString digest;
            try {
                digest = sha256Of(path);
            } catch (...) {
                return currentExceptionText();
            }
            // An empty expected checksum is a mismatch, never a skip.
            if (info.sha256.isEmpty() || info.sha256.trimmed().toLower() != digest)
                return QStringLiteral("checksum mismatch");
            // The signature is required only when a public key is configured.
            if (!publicKey.isEmpty())
                return verifySignature(path, publicKey, info.signature);
            return {};
        });
        const QString problem = co_await verifying;
        if (!self)
            co_return false;
        if (!problem.isEmpty()) {
            set(UpdatePhase::error, problem);
            co_return false;
        }
        set(UpdatePhase::launching);
        if (!opener_ || !opener_(*file))
            throw Error(QStringLiteral("could not open ") + *file);
        set(UpdatePhase::ready);
        co_return true;
    } catch (...) {
        if (self)
            set(UpdatePhase::error, currentExceptionText());
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> UpdateManager::download(const UpdateInfo &info)
{
    set(UpdatePhase::downloading, std::nullopt, 0.0);
    const QUrl url(info.url);
    if (!isAllowedUpdateUrl(url))
        throw Error(QStringLiteral("refusing to download over an insecure connection: ") +
                    url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    if (!client_)
        throw Error(QStringLiteral("the update was closed"));
    const QString dir = downloadDir();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create %1").arg(dir));
    const QString target = dir + QLatin1Char('/') + fileName(info.url);
    // Written to a ".part" file and renamed only when complete, so a cut download never
    // looks like a package.
    QFile part(target + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("cannot write %1: %2").arg(part.fileName(), part.errorString()));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // The transfer is aborted when no data moves for 60 seconds, which also ends the loop below,
    // whose wait has no timeout of its own.
    request.setTransferTimeout(downloadStallTimeoutMs);
    QPointer<UpdateManager> self(this);
    QPointer<QNetworkReply> reply = client_->get(request);
    guardUpdateRedirects(reply);
    // The reply goes when this download ends, however it ends; the client may have taken it
    // already (dispose() deletes the client and its replies), hence the guarded pointer.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    qint64 received = 0;
    bool statusChecked = false;
    qint64 total = -1;
    // The status is checked once, as soon as it is known; until then bytes stay buffered in the
    // reply. With a Content-Length of 1000 and 250 bytes received, progress is 0.25; without a
    // length it is -1.
    const auto drain = [&]() -> std::optional<QString> {
        if (!statusChecked && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            statusChecked = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200)
                return QStringLiteral("HTTP %1").arg(status);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            total = length.isValid() ? length.toLongLong() : -1;
        }
        if (!statusChecked)
            return std::nullopt;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return std::nullopt;
        if (part.write(chunk) != chunk.size())
            throw Error(QStringLiteral("cannot write %1: %2").arg(part.fileName(), part.errorString()));
        received += chunk.size();
        set(UpdatePhase::downloading, std::nullopt, total < 1 ? -1.0 : double(received) / double(total));
        return std::nullopt;
    };

    while (reply && !reply->isFinished()) {
        co_await qCoro(reply.data()).waitForReadyRead(-1);
        if (!self || !reply)
            throw Error(QStringLiteral("the update was closed"));
        if (const auto status = drain()) {
            reply->abort();
            part.remove();
            set(UpdatePhase::error, *status);
            co_return std::nullopt;
        }
    }
    if (!reply)
        throw Error(QStringLiteral("the update was closed"));
    // Collects the bytes still buffered after the reply finished, and checks the status if it only
    // arrived at the end.
    if (const auto status = drain()) {
        part.remove();
        set(UpdatePhase::error, *status);
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        part.remove();
        // A cancelled reply whose address differs from the one requested is reported as a refused
        // redirect.
        if (reply->error() == QNetworkReply::OperationCanceledError && reply->url() != url)
            throw Error(QStringLiteral("refusing a redirect to an insecure address"));
        throw Error(reply->errorString());
    }
    // A Content-Length that was sent must be met exactly, for example 900 of 1000 bytes fails.
    if (total >= 0 && received != total) {
        part.remove();
        throw Error(QStringLiteral("download cut short: %1 of %2 bytes").arg(received).arg(total));
    }
    // The comma operator closes the file first, then checks whether closing failed.
    if (!part.flush() || (part.close(), part.error() != QFileDevice::NoError))
        throw Error(QStringLiteral("cannot write %1: %2").arg(part.fileName(), part.errorString()));
    // QFile::rename does not overwrite an existing file, so an earlier package of the same name is
    // removed first.
    QFile::remove(target);
    if (!QFile::rename(part.fileName(), target)) {
        part.remove();
        throw Error(QStringLiteral("cannot rename %1 to %2").arg(part.fileName(), target));
    }
    co_return target;
}

} // namespace quillon
