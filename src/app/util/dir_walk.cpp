#include "util/dir_walk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/errors.h"

namespace quillon::files {

namespace {

struct DirCloser {
    DIR *d;
    ~DirCloser()
    {
        if (d)
            closedir(d);
    }
};

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool endsWithNoCase(const char *name, const QByteArray &suffix)
{
    const size_t n = std::strlen(name);
    const size_t s = size_t(suffix.size());
    return s > 0 && n >= s && strncasecmp(name + n - s, suffix.constData(), s) == 0;
}

class Walker {
public:
    Walker(const QByteArray &root, const std::function<void(const WalkEntry &)> &visit, const WalkOptions &options)
        : root_(root), visit_(visit), options_(options)
    {
    }

    void walk(const QByteArray &relDir)
    {
        const QByteArray dirPath = relDir.isEmpty() ? root_ : root_ + '/' + relDir;
        DirCloser dir{opendir(dirPath.constData())};
        if (!dir.d) {
            problem(relDir, QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(dirPath), systemReason(errno)));
            return;
        }
        const int fd = dirfd(dir.d);
        std::vector<QByteArray> subdirs;
        errno = 0;
        while (dirent *e = readdir(dir.d)) {
            if (e->d_name[0] == '.') // ".", ".." and every hidden entry
                continue;
            const QByteArray rel = relDir.isEmpty() ? QByteArray(e->d_name) : relDir + '/' + e->d_name;
            if (!isValidUtf8(QByteArray::fromRawData(e->d_name, qsizetype(std::strlen(e->d_name))))) {
                problem(rel, QStringLiteral("the name of %1 is not valid UTF-8").arg(QFile::decodeName(dirPath + '/' + e->d_name)));
                errno = 0;
                continue;
            }
            WalkEntry entry;
            entry.kind = kindOf(fd, e);
            const bool wantStamp = entry.kind == EntryKind::File && endsWithNoCase(e->d_name, options_.statSuffix);
            if (wantStamp) {
                struct stat st;
                if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno != ENOENT) // gone since the listing: nothing to report
                        problem(rel, QStringLiteral("cannot read %1: %2")
                                         .arg(QFile::decodeName(dirPath + '/' + e->d_name), systemReason(errno)));
                    errno = 0;
                    continue;
                }
                entry.stamp = FileStamp{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 +
                                                                      int64_t(st.st_mtim.tv_nsec)};
            }
            entry.rel = QString::fromUtf8(rel);
            visit_(entry);
            if (entry.kind == EntryKind::Directory)
                subdirs.push_back(rel);
            errno = 0;
        }
        if (errno != 0)
            problem(relDir, QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(dirPath), systemReason(errno)));
        // Children are entered after their parent's listing is closed, so deep trees never
        // hold more than one directory handle open.
        closedir(dir.d);
        dir.d = nullptr;
        for (const QByteArray &sub : subdirs)
            walk(sub);
    }

private:
    static EntryKind kindOf(int dirFd, const dirent *e)
    {
        switch (e->d_type) {
        case DT_DIR:
            return EntryKind::Directory;
        case DT_REG:
            return EntryKind::File;
        case DT_UNKNOWN: {
            struct stat st;
            if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return EntryKind::Other;
            if (S_ISDIR(st.st_mode))
                return EntryKind::Directory;
            if (S_ISREG(st.st_mode))
                return EntryKind::File;
            return EntryKind::Other;
        }
        default:
            return EntryKind::Other;
        }
    }

    void problem(const QByteArray &rel, const QString &reason)
    {
        if (rel.isEmpty() || !options_.onProblem)
            throw Error(reason);
        options_.onProblem(WalkProblem{QString::fromUtf8(rel), reason});
    }

    QByteArray root_;
    const std::function<void(const WalkEntry &)> &visit_;
    const WalkOptions &options_;
};

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    // Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing
    // above U+10FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

void walkVisible(const QString &root, const std::function<void(const WalkEntry &)> &visit,
                 const WalkOptions &options)
{
    Walker(QFile::encodeName(root), visit, options).walk(QByteArray());
}

void walkVisible(const QString &root, const std::function<void(const QString &, EntryKind)> &visit)
{
    const std::function<void(const WalkEntry &)> adapter = [&](const WalkEntry &e) { visit(e.rel, e.kind); };
    walkVisible(root, adapter, WalkOptions{});
}

std::vector<DirEntry> listVisible(const QString &dirIn, const std::function<void(const QByteArray &)> &onBadName)
{
    const QByteArray dirPath = QFile::encodeName(dirIn);
    DirCloser dir{opendir(dirPath.constData())};
    if (!dir.d)
        throw Error(QStringLiteral("cannot list %1: %2").arg(dirIn, systemReason(errno)));
    const int fd = dirfd(dir.d);
    std::vector<DirEntry> out;
    for (;;) {
        errno = 0;
        dirent *e = readdir(dir.d);
        if (!e) {
            if (errno != 0)
                throw Error(QStringLiteral("cannot list %1: %2").arg(dirIn, systemReason(errno)));
            break;
        }
        if (e->d_name[0] == '.')
            continue;
        const QByteArray name(e->d_name);
        if (!isValidUtf8(name)) {
            if (!onBadName)
                throw Error(QStringLiteral("cannot list %1: a name is not valid UTF-8").arg(dirIn));
            onBadName(name);
            continue;
        }
        EntryKind kind = EntryKind::Other;
        if (e->d_type == DT_DIR) {
            kind = EntryKind::Directory;
        } else if (e->d_type == DT_REG) {
            kind = EntryKind::File;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = S_ISDIR(st.st_mode) ? EntryKind::Directory : S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
        }
        out.push_back({QString::fromUtf8(name), kind});
    }
    return out;
}

} // namespace quillon::files
