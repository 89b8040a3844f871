/*
 * Writes files so that a reader sees either the old or the new whole content: the bytes go into a
 * hidden temporary file beside the target, which is given its mode and time, flushed, and then
 * renamed or linked under the target's name. stageAtomic and commitStaged split this into two
 * steps so many files can share one flushFileSystem. commitStaged either replaces the target,
 * replaces it only when its modification time matches what the caller expects, or creates it only
 * where the name is free. Failures after the temporary file exists remove it and throw Error with
 * the path and the system's reason.
 */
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
#include <cstdio> // renameat2

namespace quillon::files {

namespace {

// Every write failure in writeAtomicWithMode leaves through this throw, with strerror's text for
// err in the local encoding.
[[noreturn]] void failWrite(const QString &path, int err)
{
    throw Error(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

} // namespace

namespace {

// mode: the new file's permissions; none keeps an existing file's (a new one gets 0666 less
// the umask).
void writeAtomicWithMode(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode)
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
    // Up to 16 random names: O_EXCL makes open fail with EEXIST on a taken name, so only that
    // error tries again; any other ends the write at once.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = QFile::encodeName(dir) + "/." + QFile::encodeName(info.fileName()) + '.' +
               QByteArray::number(QRandomGenerator::system()->generate(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666));
        if (fd < 0 && errno != EEXIST)
            failWrite(path, errno);
    }
    if (fd < 0)
        failWrite(path, EEXIST);
    // From here the temporary file exists, so each failure closes and removes it before throwing.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        failWrite(path, err);
    };
    // An existing file keeps its permissions unless a mode is asked for.
    struct stat old;
    if (mode) {
        if (::fchmod(fd, *mode) != 0)
            fail(errno);
    } else if (::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
        fail(errno);
    }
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
    // The content reaches the disk before the rename makes it visible, so a crash after the rename
    // cannot show a partial file.
    if (::fsync(fd) != 0)
        fail(errno);
    // close can report a deferred write error; the descriptor is released either way, so only the
    // file is removed.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        failWrite(path, err);
    }
    // Within one directory the rename swaps the target for the new file in one step.
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        failWrite(path, err);
    }
}

} // namespace

void writeAtomic(const QString &path, const QByteArray &bytes) { writeAtomicWithMode(path, bytes, std::nullopt); }

void writeAtomicPrivate(const QString &path, const QByteArray &bytes) { writeAtomicWithMode(path, bytes, mode_t(0600)); }

namespace {

// Rounds toward negative infinity so tv_nsec stays in [0, 10^9): ms = -1500 gives (-2499)/1000 =
// -2 s and (-1500 + 2000) × 10^6 = 500000000 ns.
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
    // Read once per process; the value after "Umask:" is octal, and 022 is used when the file or
    // the line is not there.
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

StagedFile stageAtomic(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs, bool flush)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create directory %1").arg(dir));
    // The name starts with "." to stay hidden; mkstemp replaces the six X with a unique suffix and
    // creates the file with mode 0600.
    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, errnoText()));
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
        // Access and modification times both become modifiedMs, set before the flush so the time
        // reaches the disk with the content.
        const timespec times[2] = {toTimespec(*modifiedMs), toTimespec(*modifiedMs)};
        if (::futimens(fd, times) != 0)
            fail(QStringLiteral("set time"));
    }
    if (flush && ::fsync(fd) != 0)
        fail(QStringLiteral("sync"));
    // fstat reads back the time as the file system stored it, at its own granularity, which is
    // what later comparisons with currentMs see.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(QStringLiteral("stat"));
    if (::close(fd) != 0) {
        ::unlink(tmpl.constData());
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, errnoText()));
    }
    // Sub-millisecond parts are dropped: 1 s and 234567890 ns give 1234 ms, the same rounding
    // currentMs uses.
    return {path, tmpl, int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec) / 1000000};
}

void flushFileSystem(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("cannot flush %1: %2").arg(path, errnoText()));
    // syncfs flushes every pending write on the file system holding path, not only this file;
    // errno is kept before close can change it.
    const int rc = ::syncfs(fd);
    const QString reason = errnoText();
    ::close(fd);
    if (rc != 0)
        throw Error(QStringLiteral("cannot flush %1: %2").arg(path, reason));
}

void discardStaged(const StagedFile &staged) { ::unlink(staged.temp.constData()); }

namespace {

[[noreturn]] void abandon(const StagedFile &w)
{
    // errno is read before unlink can overwrite it.
    const QString reason = errnoText();
    ::unlink(w.temp.constData());
    throw Error(QStringLiteral("cannot write %1: %2").arg(w.path, reason));
}

std::optional<int64_t> currentMs(const QByteArray &target)
{
    struct stat st {};
    // lstat gives a symbolic link's own time rather than its target's; none when nothing has that
    // name.
    if (::lstat(target.constData(), &st) != 0)
        return std::nullopt;
    return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec) / 1000000;
}

// Puts the temporary file under the target's name only where no file of that name exists;
// false (the temporary file removed) when one does. Atomic against every other writer: the
// kernel refuses the name, there is no window between a check and the rename.
bool commitNew(const StagedFile &w, const QByteArray &target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, w.temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        ::unlink(w.temp.constData());
        return false;
    }
    // EINVAL or ENOSYS mean the kernel or the file system lacks the flag, so the hard-link way
    // below is tried; any other error abandons the write.
    if (errno != EINVAL && errno != ENOSYS)
        abandon(w);
#endif
    // File systems without the flag (some network ones): a hard link fails on an existing name.
    if (::link(w.temp.constData(), target.constData()) != 0) {
        if (errno == EEXIST) {
            ::unlink(w.temp.constData());
            return false;
        }
        abandon(w);
    }
    ::unlink(w.temp.constData());
    return true;
}

} // namespace

bool commitStaged(const StagedFile &staged, Replace replace, std::optional<int64_t> expectedMs)
{
    const QByteArray target = QFile::encodeName(staged.path);
    // Replace::any renames unconditionally; ifAsExpected with no time only creates, and with a
    // time compares before the rename, two separate steps that only the caller's lock keeps
    // together.
    switch (replace) {
    case Replace::any:
        break;
    case Replace::ifAsExpected:
        if (!expectedMs)
            return commitNew(staged, target);
        // An absent target reads as none, which never equals an expected time, so a vanished file
        // also refuses the write.
        if (currentMs(target) != expectedMs) {
            ::unlink(staged.temp.constData());
            return false;
        }
        break;
    }
    if (::rename(staged.temp.constData(), target.constData()) != 0)
        abandon(staged);
    return true;
}

int64_t writeAtomicAt(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs)
{
    const StagedFile w = stageAtomic(path, bytes, modifiedMs, true);
    // With Replace::any the commit either succeeds or throws, so its result needs no check.
    commitStaged(w, Replace::any, std::nullopt);
    return w.modifiedMs;
}

std::optional<int64_t> writeAtomicIf(const QString &path, const QByteArray &bytes, std::optional<int64_t> modifiedMs,
                                     std::optional<int64_t> expectedMs)
{
    // Checked first as well, so a write that cannot happen costs no temporary file.
    if (currentMs(QFile::encodeName(path)) != expectedMs)
        return std::nullopt;
    const StagedFile w = stageAtomic(path, bytes, modifiedMs, true);
    if (!commitStaged(w, Replace::ifAsExpected, expectedMs))
        return std::nullopt;
    return w.modifiedMs;
}

bool writeAtomicNew(const QString &path, const QByteArray &bytes)
{
    // QFileInfo::exists follows links and reports a dangling one as absent, so the link is checked
    // on its own; the commit still refuses a name taken meanwhile.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    return commitStaged(stageAtomic(path, bytes, std::nullopt, true), Replace::ifAsExpected, std::nullopt);
}

std::mutex &noteWriteLock()
{
    // One mutex for the whole process, created on the first call.
    static std::mutex lock;
    return lock;
}

void setModifiedMs(const QString &path, int64_t ms)
{
    const timespec times[2] = {toTimespec(ms), toTimespec(ms)};
    // AT_SYMLINK_NOFOLLOW changes a link's own times, matching currentMs, which reads them with
    // lstat.
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error(QStringLiteral("cannot set the time of %1: %2").arg(path, errnoText()));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll answers what it could read even on failure, so the error state is checked
    // afterwards.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

QString joinRel(const QString &dir, const QString &name)
{
    // An empty side adds no separator: ("", "a.md") gives "a.md", ("notes", "a.md") gives
    // "notes/a.md".
    if (dir.isEmpty())
        return name;
    if (name.isEmpty())
        return dir;
    return dir + QLatin1Char('/') + name;
}

} // namespace quillon::files
