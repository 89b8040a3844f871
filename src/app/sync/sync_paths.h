#pragma once
// Checks on library-relative paths that come from outside (cloud listings, sync keys) before
// anything is written or deleted under a local directory for them.
#include <QString>

#include <cstdint>
#include <optional>

namespace quillon::sync_paths {

// True for a "/"-separated relative path with no empty, "." or ".." component, no leading
// "/", no backslash and no NUL character. "" (the root itself) is not a valid item path.
bool isSafeRelative(const QString &rel);

// The absolute path root + "/" + rel when rel is safe and the place it names stays inside
// root: no existing component on the way is a symbolic link that leads out of root, and the
// item itself is not a symbolic link. std::nullopt otherwise.
std::optional<QString> resolveInside(const QString &root, const QString &rel);

// Modification time of a file or directory in whole milliseconds since the epoch (the floor of
// the nanosecond time), without following a symbolic link; none when it cannot be read.
std::optional<int64_t> modifiedMs(const QString &absolutePath);

} // namespace quillon::sync_paths
