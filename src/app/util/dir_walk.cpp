#include "util/dir_walk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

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

bool endsWithNoCase(std::string_view name, const QByteArray &suffix)
{
    const size_t s = size_t(suffix.size());
    return s > 0 && name.size() >= s && strncasecmp(name.data() + name.size() - s, suffix.constData(), s) == 0;
}

bool isValidUtf8Name(std::string_view name)
{
    // Nearly every name is ASCII: only the rest pays for the full check.
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return isValidUtf8(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
    return true;
}

EntryKind kindOfMode(mode_t mode)
{
    return S_ISDIR(mode) ? EntryKind::Directory : S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

FileStamp stampOf(const struct stat &st)
{
    return FileStamp{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec)};
}

struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Directories are opened relative to the root's descriptor, entries are looked at relative
// to their directory's: no path is resolved from "/" per entry, and the relative path of an
// entry is its directory's prefix plus its name in one reused buffer.
class Walker {
public:
    Walker(const QString &root, const std::function<void(const RawWalkEntry &)> &visit, const WalkOptions &options)
        : root_(QFile::encodeName(root)), visit_(visit), options_(options)
    {
    }

    void run()
    {
        rootFd_.fd = ::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd_.fd < 0)
            throw Error(QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(root_), systemReason(errno)));
        walk(std::string());
    }

private:
    void walk(const std::string &relDir)
    {
        // The root's own descriptor is duplicated: closedir() closes what it was given.
        const int fd = relDir.empty() ? ::fcntl(rootFd_.fd, F_DUPFD_CLOEXEC, 0)
                                      : ::openat(rootFd_.fd, relDir.c_str(),
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DirCloser dir{fd >= 0 ? fdopendir(fd) : nullptr};
        if (!dir.d) {
            const int err = errno;
            if (fd >= 0)
                ::close(fd);
            problem(relDir, QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(pathOf(relDir)), systemReason(err)));
            return;
        }
        std::string rel = relDir;
        if (!rel.empty())
            rel += '/';
        const size_t prefix = rel.size();
        std::vector<std::string> subdirs;
        for (;;) {
            errno = 0;
            const dirent *e = readdir(dir.d);
            if (!e) {
                if (errno != 0)
                    problem(relDir, QStringLiteral("cannot list %1: %2")
                                        .arg(QFile::decodeName(pathOf(relDir)), systemReason(errno)));
                break;
            }
            if (e->d_name[0] == '.') // ".", ".." and every hidden entry
                continue;
            const std::string_view name(e->d_name);
            rel.resize(prefix);
            rel.append(name);
            if (!isValidUtf8Name(name)) {
                problem(rel, QStringLiteral("the name of %1 is not valid UTF-8").arg(QFile::decodeName(pathOf(rel))));
                continue;
            }
            RawWalkEntry entry;
            entry.rel = rel;
            entry.dir = std::string_view(rel).substr(0, prefix == 0 ? 0 : prefix - 1);
            struct stat st;
            bool statted = false;
            switch (e->d_type) {
            case DT_DIR:
                entry.kind = EntryKind::Directory;
                break;
            case DT_REG:
                entry.kind = EntryKind::File;
                break;
            case DT_UNKNOWN: // file systems that do not fill in the type
                if (fstatat(dirfd(dir.d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    entry.kind = kindOfMode(st.st_mode);
                    statted = true;
                }
                break;
            default:
                break;
            }
            if (entry.kind == EntryKind::File && endsWithNoCase(name, options_.statSuffix)) {
                if (!statted && fstatat(dirfd(dir.d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno != ENOENT) // gone since the listing: nothing to report
                        problem(rel, QStringLiteral("cannot read %1: %2")
                                         .arg(QFile::decodeName(pathOf(rel)), systemReason(errno)));
                    continue;
                }
                entry.hasStamp = true;
                entry.stamp = stampOf(st);
            }
            visit_(entry);
            if (entry.kind == EntryKind::Directory)
                subdirs.push_back(rel);
        }
        // Children are entered after their parent's listing is closed, so deep trees never
        // hold more than one directory handle open (besides the root's).
        closedir(dir.d);
        dir.d = nullptr;
        for (const std::string &sub : subdirs)
            walk(sub);
    }

    QByteArray pathOf(std::string_view rel) const
    {
        return rel.empty() ? root_ : root_ + '/' + QByteArray(rel.data(), qsizetype(rel.size()));
    }

    void problem(std::string_view rel, const QString &reason)
    {
        if (rel.empty() || !options_.onProblem)
            throw Error(reason);
        options_.onProblem(WalkProblem{pathFromBytes(rel), reason});
    }

    QByteArray root_;
    FdCloser rootFd_;
    const std::function<void(const RawWalkEntry &)> &visit_;
    const WalkOptions &options_;
};

} // namespace

QString pathFromBytes(std::string_view bytes)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (!bytes.starts_with(bom))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    bytes.remove_prefix(bom.size());
    return QChar(0xFEFF) + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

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

void walkVisibleRaw(const QString &root, const std::function<void(const RawWalkEntry &)> &visit,
                    const WalkOptions &options)
{
    Walker(root, visit, options).run();
}

void walkVisible(const QString &root, const std::function<void(const WalkEntry &)> &visit,
                 const WalkOptions &options)
{
    const std::function<void(const RawWalkEntry &)> adapter = [&](const RawWalkEntry &e) {
        WalkEntry entry;
        entry.rel = pathFromBytes(e.rel);
        entry.kind = e.kind;
        if (e.hasStamp)
            entry.stamp = e.stamp;
        visit(entry);
    };
    walkVisibleRaw(root, adapter, options);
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
        out.push_back({pathFromBytes(std::string_view(name.constData(), size_t(name.size()))), kind});
    }
    return out;
}

} // namespace quillon::files
