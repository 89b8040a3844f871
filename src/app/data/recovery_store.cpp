/*
 * Stores one JSON file per note holding editor text that has not been saved, in a private
 * directory outside the library, and reads them back at launch. write and drop work synchronously;
 * writeLater and dropLater queue them on a pool limited to one thread, so they run in the order
 * asked, and flushed waits for that queue. pathFor derives each file name from the store's cleaned
 * library root and the note id, and list keeps only files whose contents name this library and
 * whose name matches that key. encode and decode fix the file's JSON shape, tagged with a format
 * number that decode insists on.
 */
#include "data/recovery_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "util/errors.h"
#include "util/files.h"
#include "util/log.h"

namespace quillon {

namespace {

// decode rejects any file whose "format" differs, so a change to the JSON layout must change this
// number.
constexpr int kFormat = 1;
const QString kSuffix = QStringLiteral(".json");

// Creates the directory (with its parents) and makes it private to the user.
void ensurePrivateDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create directory %1").arg(dir));
    // Only the last directory is made 0700; parents that mkpath created keep the default mode.
    if (::chmod(QFile::encodeName(dir).constData(), 0700) != 0)
        throw Error(QStringLiteral("cannot make %1 private: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
}

QByteArray encode(const RecoveryCopy &c)
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), kFormat);
    o.insert(QStringLiteral("library"), c.libraryRoot);
    o.insert(QStringLiteral("noteId"), c.noteId);
    o.insert(QStringLiteral("path"), c.relativePath);
    o.insert(QStringLiteral("baseSha256"), QString::fromLatin1(c.baseSha256));
    // JSON numbers are doubles; millisecond times stay exact up to 2^53, far beyond any current
    // time.
    o.insert(QStringLiteral("writtenAt"), double(c.writtenAtMs));
    o.insert(QStringLiteral("text"), c.text);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<RecoveryCopy> decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A copy needs a text and a non-empty note id; other fields missing from the JSON come back
    // empty or zero.
    if (o.value(QStringLiteral("format")).toInt() != kFormat || !o.value(QStringLiteral("text")).isString() ||
        o.value(QStringLiteral("noteId")).toString().isEmpty())
        return std::nullopt;
    RecoveryCopy c;
    c.libraryRoot = o.value(QStringLiteral("library")).toString();
    c.noteId = o.value(QStringLiteral("noteId")).toString();
    c.relativePath = o.value(QStringLiteral("path")).toString();
    c.baseSha256 = o.value(QStringLiteral("baseSha256")).toString().toLatin1();
    c.writtenAtMs = int64_t(o.value(QStringLiteral("writtenAt")).toDouble());
    c.text = o.value(QStringLiteral("text")).toString();
    return c;
}

} // namespace

RecoveryStore::RecoveryStore(QString directory, QString libraryRoot)
    : directory_(QDir::cleanPath(directory)), libraryRoot_(QDir::cleanPath(libraryRoot))
{
    queue_.setMaxThreadCount(1);
    // An idle thread stays: a copy written every few seconds should not start a thread each time.
    queue_.setExpiryTimeout(-1);
}

// The queued jobs capture this; waiting here keeps the store alive until the last one has run.
RecoveryStore::~RecoveryStore() { queue_.waitForDone(); }

QString RecoveryStore::defaultDirectory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification: a relative path is invalid and is ignored.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/quillon/recovery"));
}

QByteArray RecoveryStore::sha256(const QByteArray &bytes)
{
    // The hex form is 64 ASCII characters, which is how baseSha256 and the file names hold it.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray RecoveryStore::sha256(const QString &text) { return sha256(text.toUtf8()); }

QString RecoveryStore::pathFor(const QString &noteId) const
{
    // The library and the id are separated by a character neither can hold, so two different
    // pairs never make the same key.
    const QByteArray key = sha256(libraryRoot_.toUtf8() + '\0' + noteId.toUtf8());
    return directory_ + QLatin1Char('/') + QString::fromLatin1(key) + kSuffix;
}

void RecoveryStore::write(RecoveryCopy copy) const
{
    copy.libraryRoot = libraryRoot_;
    // A caller may set its own time; zero means "now".
    if (copy.writtenAtMs == 0)
        copy.writtenAtMs = QDateTime::currentMSecsSinceEpoch();
    // Checked on every write, so a directory removed since the last one is created again.
    ensurePrivateDir(directory_);
    files::writeAtomicPrivate(pathFor(copy.noteId), encode(copy));
}

void RecoveryStore::drop(const QString &noteId) const
{
    const QString path = pathFor(noteId);
    QFile file(path);
    // A missing file is not an error: dropping twice, or dropping a note that never had a copy,
    // does nothing.
    if (!file.exists())
        return;
    if (!file.remove())
        throw Error(QStringLiteral("cannot remove %1: %2").arg(path, file.errorString()));
}

std::vector<RecoveryCopy> RecoveryStore::list() const
{
    std::vector<RecoveryCopy> out;
    const QFileInfo info(directory_);
    if (!info.exists())
        return out; // nothing was ever kept
    QDir dir(directory_);
    if (!info.isDir() || !info.isReadable() || !dir.isReadable())
        throw Error(QStringLiteral("cannot list %1").arg(directory_));
    const QStringList names = dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue; // a write in progress
        const QString path = dir.filePath(name);
        QByteArray bytes;
        try {
            bytes = files::readAll(path);
        } catch (...) {
            qCWarning(log::editor, "unsaved text in %s cannot be read: %s", qUtf8Printable(path),
                      qUtf8Printable(currentExceptionText()));
            continue;
        }
        std::optional<RecoveryCopy> copy = decode(bytes);
        if (!copy) {
            qCWarning(log::editor, "%s is not a copy of unsaved text; left alone", qUtf8Printable(path));
            continue;
        }
        // The name must be the key of the copy's own library and id, so a file copied or renamed
        // under another key is skipped as well.
        if (QDir::cleanPath(copy->libraryRoot) != libraryRoot_ || pathFor(copy->noteId) != path)
            continue; // another library's
        out.push_back(std::move(*copy));
    }
    // Stable, so copies written in the same millisecond keep the file-name order entryList gave.
    std::stable_sort(out.begin(), out.end(),
                     [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.writtenAtMs < b.writtenAtMs; });
    return out;
}

void RecoveryStore::writeLater(RecoveryCopy copy)
{
    // The pool's future is not kept: errors are logged here.
    (void)QtConcurrent::run(&queue_, [this, copy = std::move(copy)] {
        try {
            write(copy);
        } catch (...) {
            qCWarning(log::editor, "could not keep the unsaved text of %s: %s", qUtf8Printable(copy.relativePath),
                      qUtf8Printable(currentExceptionText()));
        }
    });
}

void RecoveryStore::dropLater(QString noteId)
{
    (void)QtConcurrent::run(&queue_, [this, noteId = std::move(noteId)] {
        try {
            drop(noteId);
        } catch (...) {
            qCWarning(log::editor, "%s", qUtf8Printable(currentExceptionText()));
        }
    });
}

QCoro::Task<void> RecoveryStore::flushed()
{
    // With one thread, this empty job starts only after every job queued before it has finished,
    // so its completion means they are all done.
    auto done = QtConcurrent::run(&queue_, [] {});
    co_await std::move(done);
}

} // namespace quillon
