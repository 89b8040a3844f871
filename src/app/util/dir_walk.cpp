#include "util/dir_walk.h"

#include <QFile>

#include <dirent.h>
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

EntryKind kindOf(const QByteArray &fullPath, unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return EntryKind::Directory;
    case DT_REG:
        return EntryKind::File;
    case DT_UNKNOWN: {
        struct stat st;
        if (lstat(fullPath.constData(), &st) != 0)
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

void walkDir(const QByteArray &root, const QByteArray &relDir,
             const std::function<void(const QString &, EntryKind)> &visit)
{
    const QByteArray dirPath = relDir.isEmpty() ? root : root + '/' + relDir;
    DirCloser dir{opendir(dirPath.constData())};
    if (!dir.d)
        throw Error(QStringLiteral("cannot list %1: %2")
                        .arg(QFile::decodeName(dirPath), QString::fromLocal8Bit(std::strerror(errno))));
    std::vector<QByteArray> subdirs;
    errno = 0;
    while (dirent *e = readdir(dir.d)) {
        if (e->d_name[0] == '.') // ".", ".." and every hidden entry
            continue;
        const QByteArray rel = relDir.isEmpty() ? QByteArray(e->d_name) : relDir + '/' + e->d_name;
        const EntryKind kind = kindOf(root + '/' + rel, e->d_type);
        visit(QFile::decodeName(rel), kind);
        if (kind == EntryKind::Directory)
            subdirs.push_back(rel);
    }
    if (errno != 0)
        throw Error(QStringLiteral("cannot list %1: %2")
                        .arg(QFile::decodeName(dirPath), QString::fromLocal8Bit(std::strerror(errno))));
    // Children are entered after their parent's listing is closed, so deep trees never hold
    // more than one directory handle open.
    closedir(dir.d);
    dir.d = nullptr;
    for (const QByteArray &sub : subdirs)
        walkDir(root, sub, visit);
}

} // namespace

void walkVisible(const QString &root, const std::function<void(const QString &, EntryKind)> &visit)
{
    walkDir(QFile::encodeName(root), QByteArray(), visit);
}

} // namespace quillon::files
