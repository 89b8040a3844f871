/*
 * Checks relative paths that arrive from outside and maps them to absolute paths under a local
 * root. A path is mapped only when its nearest existing ancestor, with symbolic links resolved, is
 * the root itself or lies below it. The file also reads modification times in milliseconds.
 * resolveInside calls isSafeRelative first, so the text checks run before any file system lookup.
 */
#include "sync/sync_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace quillon::sync_paths {

bool isSafeRelative(const QString &rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char('\\')) ||
        rel.contains(QChar(0)))
        return false;
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // Splitting "a//b" or "a/" yields an empty part, so doubled and trailing slashes are
        // refused here too.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

std::optional<QString> resolveInside(const QString &root, const QString &rel)
{
    if (!isSafeRelative(rel))
        return std::nullopt;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return std::nullopt;
    const QString target = root + QLatin1Char('/') + rel;
    if (QFileInfo(target).isSymLink())
        return std::nullopt;
    // The deepest part of the path that exists decides where a write or delete lands.
    QString probe = target;
    // Example: root /lib and rel a/b/c.md, with only /lib/a existing. The probe drops to /lib/a/b
    // and then /lib/a, and the canonical form of /lib/a is what gets checked against the root.
    while (!QFileInfo::exists(probe) && probe.size() > root.size()) {
        const qsizetype slash = probe.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        probe.truncate(slash);
    }
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    // Comparing against the root plus "/" stops a sibling such as /lib2 from passing as inside
    // /lib.
    if (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        return std::nullopt;
    return target;
}

std::optional<int64_t> modifiedMs(const QString &absolutePath)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(absolutePath).constData(), &st) != 0)
        return std::nullopt;
    // Example: 5 s and 999999999 ns give 5999 ms, because the integer division truncates.
    return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec) / 1000000;
}

} // namespace quillon::sync_paths
