/*
 * Keeps the speech model's install state, and finds, installs and uses the model file. modelPath
 * looks first at the stored preference, then at the standard file name in the home directory, then
 * at any ggml-*.bin there. install downloads the standard file when nothing is found, and
 * installFromFile copies a file in; both write through a .part file that is renamed into place
 * only when whole. Both then record the path and move phase_ to ready or failed, emitting changed
 * on each step. transcribe pads the recording, hands it to the library layer and removes the
 * padded copy.
 */
#include "services/whisper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <algorithm>

#include "services/shell_env.h"
#include "services/wav_pad.h"
#include "services/whisper_native_io.h"
#include "state/preferences.h"
#include "util/config.h"

namespace quillon {

namespace {

// The model file's first four bytes: "ggml" read as a little-endian 32-bit number.
constexpr char kModelMagic[4] = {'l', 'm', 'g', 'g'};

// Used only as the default for the kUrlSetting setting, which can replace the whole address.
QString defaultModelUrl()
{
    // Pinned to one revision of the repository, so the file always matches kModelSha256.
    return QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/") +
           QString::fromLatin1(Whisper::kModelFileName);
}

} // namespace

Whisper &Whisper::instance()
{
    static Whisper *whisper = new Whisper();
    return *whisper;
}

Whisper::Whisper(QString homeDir, Preferences *prefs, QObject *parent)
    : QObject(parent), home_(std::move(homeDir)), prefs_(prefs)
{
}

Whisper::~Whisper() = default;

QString Whisper::join(const QString &dir, const QString &name)
{
    // Adds a slash only when dir lacks one: "a/" and "a" with "b" both give "a/b".
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

QString Whisper::homeDir()
{
    if (home_.isEmpty())
        home_ = join(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QStringLiteral("whisper"));
    return home_;
}

Preferences *Whisper::prefs()
{
    // Without an injected store, the default store is opened here and owned through ownPrefs_.
    if (!prefs_) {
        ownPrefs_ = Preferences::openDefault();
        prefs_ = ownPrefs_.get();
    }
    return prefs_;
}

QString Whisper::modelPath()
{
    // Starts the warm-up without awaiting it. Its homeDir() and prefs() calls fill home_ and
    // prefs_, which the lookups below read directly instead of creating them.
    if (!warmRunning_ && !warmDone_)
        warmUp(); // runs on by itself
    // A stored path wins only while it still names an existing file; a deleted model falls through
    // to the directory search.
    if (prefs_) {
        const QString stored = prefs_->getString(QString::fromLatin1(kPrefKey)).value_or(QString());
        if (!stored.isEmpty() && QFileInfo(stored).isFile())
            return stored;
    }
    if (home_.isEmpty())
        return {};
    const QString standard = join(home_, QString::fromLatin1(kModelFileName));
    if (QFileInfo(standard).isFile())
        return standard;
    // Any other model of the same format the user put there, in the file system's order.
    QDirIterator it(home_, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = info.fileName();
        if (info.isFile() && !info.isSymLink() && name.startsWith(QStringLiteral("ggml-")) &&
            name.endsWith(QStringLiteral(".bin")))
            return info.filePath();
    }
    return {};
}

QCoro::Task<void> Whisper::warmUp()
{
    if (warmRunning_ || warmDone_)
        co_return;
    warmRunning_ = true;
    // The object may be destroyed while ShellEnv::path() is awaited; this guard keeps the code
    // below from touching it then.
    const QPointer<Whisper> self(this);
    try {
        homeDir();
        prefs();
        co_await ShellEnv::path();
    } catch (...) {
        // The warm-up only speeds up the first look; whatever failed is met again, and
        // reported, where it matters.
    }
    if (!self)
        co_return;
    warmRunning_ = false;
    warmDone_ = true;
    Q_EMIT changed();
}

void Whisper::set(WhisperPhase phase, double progress)
{
    phase_ = phase;
    progress_ = progress;
    message_.clear();
    Q_EMIT changed();
}

bool Whisper::fail(const QString &text)
{
    phase_ = WhisperPhase::failed;
    progress_ = 0;
    message_ = text;
    Q_EMIT changed();
    return false;
}

void Whisper::setPref(const QString &path) { prefs()->setString(QString::fromLatin1(kPrefKey), path); }

QCoro::Task<bool> Whisper::install()
{
    // A second install, or one started while installFromFile runs, is refused without changing the
    // state.
    if (busy())
        co_return false;
    set(WhisperPhase::installing, -1);
    try {
        const QString home = homeDir();
        if (!QDir().mkpath(home))
            co_return fail(QStringLiteral("cannot create %1").arg(home));
        // The standard file is downloaded only when no model is found at all. An existing model is
        // kept, even one with a different name.
        if (modelPath().isEmpty()) {
            set(WhisperPhase::downloadingModel, -1);
            // Made before it is awaited: temporaries inside a co_await expression are
            // destroyed twice by this compiler.
            auto downloading = download(join(home, QString::fromLatin1(kModelFileName)));
            if (!co_await std::move(downloading))
                co_return false;
        }
        // Looked up again because the download placed the file under the standard name, which
        // modelPath now finds.
        const QString model = modelPath();
        if (model.isEmpty())
            co_return fail(QStringLiteral("no model file"));
        setPref(model);
        set(WhisperPhase::ready, 1);
        co_return true;
    } catch (const std::exception &e) {
        co_return fail(errorText(e));
    }
}

void Whisper::cancelInstall()
{
    // Does nothing when no install runs. abortDownload_ is set only while download waits on its
    // reply; at other times only the flag is raised.
    if (!busy())
        return;
    cancelRequested_ = true;
    if (abortDownload_)
        abortDownload_();
}

QCoro::Task<bool> Whisper::download(QString target)
{
    // A stale partial file from an earlier attempt is removed before anything is written.
    const QString partPath = target + QStringLiteral(".part");
    QFile::remove(partPath);
    QFile part(partPath);
    bool sizeOk = false;
    // When the size setting is not a number, sizeOk stays false and every expected-size check
    // below is skipped.
    const qint64 expectedSize =
        config::value(QString::fromLatin1(kSizeSetting), QString::number(kExpectedModelSize)).toLongLong(&sizeOk);
    // Trimmed and lowercased to match the lowercase output of toHex; an empty setting turns the
    // digest check off.
    const QByteArray expectedSha256 =
        config::value(QString::fromLatin1(kSha256Setting), QString::fromLatin1(kModelSha256)).trimmed().toLower().toLatin1();
    // The manager lives only for this download: its end drops every open connection.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(config::value(QString::fromLatin1(kUrlSetting), defaultModelUrl())));
    request.setRawHeader("user-agent", "Quillon");
    // Redirects are followed except from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer timeout aborts the reply after 30 s with no data moving, not after 30 s in
    // total.
    request.setTransferTimeout(kConnectTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Cleared here so that a cancel from an earlier run does not stop this one.
    cancelRequested_ = false;
    // Aborted from the event loop, never inside one of the reply's own signals: the end of
    // the reply resumes this coroutine, which deletes the reply.
    auto abortLater = [r = reply.get()] { QTimer::singleShot(0, r, &QNetworkReply::abort); };
    abortDownload_ = abortLater;

    qint64 received = 0;
    qint64 lastReport = 0;
    QString writeError;
    // Hashed as it arrives, so the check after the last byte costs nothing.
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto length = [&]() -> qint64 {
        const qint64 n = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        return n > 0 ? n : -1;
    };
    auto stopWith = [&](const QString &text) {
        writeError = text;
        abortLater();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, this, [&] {
        const QByteArray chunk = reply->readAll();
        if (status() != 200 || !writeError.isEmpty() || cancelRequested_)
            return; // another status: its body is read and dropped
        if (!part.isOpen()) {
            // Half a gigabyte that does not fit would fail late with a bare write error.
            const qint64 needed = length() > 0 ? length() : (sizeOk ? expectedSize : 0);
            const QStorageInfo disk(QFileInfo(partPath).absolutePath());
            if (needed > 0 && disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < needed) {
                // Sizes are shown in millions of bytes, with the need rounded up: 574041195 bytes
                // needed reads as 575 MB.
                stopWith(QStringLiteral("not enough disk space: %1 MB needed, %2 MB free in %3")
                             .arg(needed / 1000000 + 1)
                             .arg(disk.bytesAvailable() / 1000000)
                             .arg(QFileInfo(partPath).absolutePath()));
                return;
            }
            if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                stopWith(part.errorString());
                return;
            }
        }
        if (part.write(chunk) != chunk.size()) {
            stopWith(part.errorString());
            return;
        }
        // Hashed only after a successful write, so the digest covers exactly what the part file
        // holds.
        sha256.addData(chunk);
        received += chunk.size();
        // Progress is reported every 102400 bytes. With no Content-Length, the total falls back to
        // the expected size; for example, 102400 of 574041195 bytes is about 0.0002.
        if (received - lastReport >= kProgressStep) {
            lastReport = received;
            const qint64 total = length() > 0 ? length() : (sizeOk && expectedSize > 0 ? expectedSize : kExpectedModelSize);
            set(phase_, std::clamp(double(received) / double(total), 0.0, 1.0));
        }
    });
    const QPointer<Whisper> self(this);
    co_await qCoro(reply.get()).waitForFinished();
    if (!self)
        co_return false;
    // Cleared first, so that a later cancelInstall cannot abort a reply that is about to be
    // deleted.
    abortDownload_ = nullptr;

    auto dropPart = [&] {
        part.close();
        QFile::remove(partPath);
    };
    // The checks run in this order so the most specific reason wins: a cancel, then a non-200
    // status (its body was dropped), then a local write or disk error, then the network error.
    if (cancelRequested_) {
        dropPart();
        co_return fail(QStringLiteral("download cancelled"));
    }
    const int code = status();
    if (code != 0 && code != 200) {
        dropPart();
        co_return fail(QStringLiteral("HTTP %1").arg(code));
    }
    if (!writeError.isEmpty()) {
        dropPart();
        co_return fail(writeError);
    }
    // Code 0 means no HTTP status arrived, as with a failed connection, so the reply's own error
    // text is reported.
    if (reply->error() != QNetworkReply::NoError || code == 0) {
        const QString text = reply->errorString();
        dropPart();
        co_return fail(text);
    }
    // The body must be whole (the announced length), and must be the model this build
    // expects: its size and its digest. A file that differs is never put in place.
    const qint64 total = length() > 0 ? length() : (sizeOk && expectedSize > 0 ? expectedSize : -1);
    // A body shorter than the announced length is a cut-off transfer, reported as received / total
    // bytes.
    if (total > 0 && total != received) {
        dropPart();
        co_return fail(QStringLiteral("%1 / %2 bytes").arg(received).arg(total));
    }
    if (sizeOk && expectedSize > 0 && received != expectedSize) {
        dropPart();
        co_return fail(QStringLiteral("%1 / %2 bytes").arg(received).arg(expectedSize));
    }
    const QByteArray digest = sha256.result().toHex();
    if (!expectedSha256.isEmpty() && digest != expectedSha256) {
        dropPart();
        co_return fail(QStringLiteral("the downloaded model is damaged (SHA-256 %1, expected %2)")
                           .arg(QString::fromLatin1(digest), QString::fromLatin1(expectedSha256)));
    }
    // A 200 reply with an empty body never opened the part file; it is created here so that flush
    // and rename have a file to work on.
    if (!part.isOpen() && !part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString text = part.errorString();
        dropPart();
        co_return fail(text);
    }
    if (!part.flush()) {
        const QString text = part.errorString();
        dropPart();
        co_return fail(text);
    }
    part.close();
    // QFile::rename does not replace an existing file, so an older target is removed first.
    QFile::remove(target);
    if (!QFile::rename(partPath, target)) {
        QFile::remove(partPath);
        co_return fail(QStringLiteral("cannot rename %1 to %2").arg(partPath, target));
    }
    co_return true;
}

QCoro::Task<bool> Whisper::installFromFile(QString source)
{
    if (busy())
        co_return false;
    set(WhisperPhase::installing, -1);
    const QString home = homeDir();
    if (!QDir().mkpath(home))
        co_return fail(QStringLiteral("cannot create %1").arg(home));
    QString name = QFileInfo(source).fileName();
    // Other names are stored under the standard name, so modelPath's lookups find the copy.
    if (!name.startsWith(QStringLiteral("ggml-")) || !name.endsWith(QStringLiteral(".bin")))
        name = QString::fromLatin1(kModelFileName);
    const QString target = join(home, name);
    // canonicalFilePath is empty for a missing file, so the exists test keeps two missing paths
    // from matching. When the user picked the installed file itself, its path is only recorded.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath() && QFileInfo::exists(target)) {
        setPref(target);
        set(WhisperPhase::ready, 1);
        co_return true;
    }
    const QString partPath = target + QStringLiteral(".part");
    // Copied on a worker (the file is about half a gigabyte), through a partial file renamed
    // into place, so an interrupted copy never looks like a model.
    QFuture<QString> copy = QtConcurrent::run([source, partPath]() -> QString {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return in.errorString();
        // peek reads the four magic bytes without consuming them, so the copy below still starts
        // at byte 0.
        if (in.peek(4) != QByteArray(kModelMagic, 4))
            return QStringLiteral("%1 is not a GGML Whisper model file").arg(source);
        QFile::remove(partPath);
        QFile out(partPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return out.errorString();
        QByteArray buffer;
        while (!in.atEnd()) {
            // Copied 4 MiB (4 << 20 bytes) at a time, which bounds memory use.
            buffer = in.read(4 << 20);
            if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
                return in.errorString();
            if (out.write(buffer) != buffer.size())
                return out.errorString();
        }
        if (!out.flush())
            return out.errorString();
        return {};
    });
    const QString error = co_await copy;
    if (!error.isEmpty()) {
        QFile::remove(partPath);
        co_return fail(error);
    }
    QFile::remove(target);
    if (!QFile::rename(partPath, target)) {
        QFile::remove(partPath);
        co_return fail(QStringLiteral("cannot rename %1 to %2").arg(partPath, target));
    }
    // If recording the preference fails, the copied model stays in place and the install ends as
    // failed.
    try {
        setPref(target);
    } catch (const std::exception &e) {
        co_return fail(errorText(e));
    }
    set(WhisperPhase::ready, 1);
    co_return true;
}

QCoro::Task<QString> Whisper::transcribe(QString recording, std::function<void(double)> onProgress)
{
    const QString model = modelPath();
    if (model.isEmpty())
        throw WhisperException(QStringLiteral("whisper is not installed"));
    if (!QFileInfo::exists(recording))
        throw WhisperException(QStringLiteral("no such recording: ") + recording);
    // When padding is not possible (for example, a WAV whose data chunk is not last), the original
    // file is transcribed instead.
    const std::optional<QString> padded = wavWithTrailingSilence(recording);
    QString text;
    try {
        auto work = transcribeWithLibrary(model, onProgress, padded.value_or(recording));
        text = co_await std::move(work);
    } catch (const std::exception &e) {
        // The padded copy is removed before rethrowing, and any error is rewrapped as
        // WhisperException with its message.
        if (padded)
            QFile::remove(*padded);
        throw WhisperException(errorText(e));
    }
    if (padded)
        QFile::remove(*padded);
    co_return text;
}

} // namespace quillon
