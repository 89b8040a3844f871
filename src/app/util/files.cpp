#include "util/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillon::files {

namespace {

[[noreturn]] void failWrite(const QString &path, int err)
{
    throw Error(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

} // namespace

void writeAtomic(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create directory %1").arg(dir));
    // The temporary file is hidden (leading "."), so a rescan or sync walking meanwhile
    // never takes it for a note. The messages carry the file and the system's reason.
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = QFile::encodeName(dir) + "/." + QFile::encodeName(info.fileName()) + '.' +
               QByteArray::number(QRandomGenerator::system()->generate(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            failWrite(path, errno);
    }
    if (fd < 0)
        failWrite(path, EEXIST);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        failWrite(path, err);
    };
    // An existing file keeps its permissions.
    struct stat old;
    if (::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        fail(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += n;
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        failWrite(path, err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        failWrite(path, err);
    }
}

namespace {

timespec toTimespec(int64_t ms)
{
    timespec t{};
    t.tv_sec = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    t.tv_nsec = long(ms - int64_t(t.tv_sec) * 1000) * 1000000;
    return t;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The file creation mask, read without changing it (umask(2) can only be read by setting it,
// which would race with other threads creating files).
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mask;
}

} // namespace

int64_t writeAtomicAt(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create directory %1").arg(dir));
    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, errnoText()));
    const QByteArray target = QFile::encodeName(path);
    auto fail = [&](const QString &what) {
        const QString reason = errnoText();
        ::close(fd);
        ::unlink(tmpl.constData());
        throw Error(QStringLiteral("cannot write %1: %2: %3").arg(path, what, reason));
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("write"));
        }
        done += n;
    }
    // A new file from mkstemp is 0600; a note file gets the usual mode.
    ::fchmod(fd, 0666 & ~processUmask());
    if (modifiedMs) {
        const timespec times[2] = {toTimespec(*modifiedMs), toTimespec(*modifiedMs)};
        if (::futimens(fd, times) != 0)
            fail(QStringLiteral("set time"));
    }
    if (::fsync(fd) != 0)
        fail(QStringLiteral("sync"));
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(QStringLiteral("stat"));
    if (::close(fd) != 0) {
        ::unlink(tmpl.constData());
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, errnoText()));
    }
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        const QString reason = errnoText();
        ::unlink(tmpl.constData());
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, reason));
    }
    return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec) / 1000000;
}

std::mutex &noteWriteLock()
{
    static std::mutex lock;
    return lock;
}

void setModifiedMs(const QString &path, int64_t ms)
{
    const timespec times[2] = {toTimespec(ms), toTimespec(ms)};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error(QStringLiteral("cannot set the time of %1: %2").arg(path, errnoText()));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

QString joinRel(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    if (name.isEmpty())
        return dir;
    return dir + QLatin1Char('/') + name;
}

} // namespace quillon::files
