#pragma once
// A recursive directory listing that never follows links and never enters hidden
// directories, yielding each directory before its contents.
#include <QString>

#include <functional>

namespace quillon::files {

enum class EntryKind { Directory, File, Other };

// Calls visit(relative path, kind) for every entry below root whose own name and whose
// directories' names do not begin with "."; relative paths use "/". Symbolic links and
// special files are reported as Other and never entered. Throws Error when a directory
// cannot be listed; visit may throw to stop the walk.
void walkVisible(const QString &root, const std::function<void(const QString &rel, EntryKind kind)> &visit);

} // namespace quillon::files
