#pragma once
// Longest-common-subsequence diff of two texts, line by line, for the sync conflict picker.
//
// Lines are the parts between "\n" characters: a text ending in "\n" has a last empty line,
// an empty text is one empty line, and "\r" stays part of its line. Equality is exact.
//
// Output order: walking both texts from the top, a common line is emitted as `equal`; at a
// point of change the side whose rest keeps the longer common subsequence goes first, and on a
// tie the old line is emitted as `removed` before the new lines as `added`. Lines left over at
// the end of the old text come as `removed`, then those of the new text as `added`.
//
// Memory: the exact walk needs an (n+1) x (m+1) table. Past a few million cells (after the
// common leading lines, which never change the output, are set aside) the diff switches to a
// linear-space divide-and-conquer LCS: still a minimal diff, but where several minimal diffs
// exist it may pick a different one than the table walk would.
#include <QString>

#include <cstddef>
#include <vector>

namespace quillon {

enum class DiffOp { equal, removed, added };

struct DiffLine {
    DiffOp op;
    QString text; // the line without its line break

    bool operator==(const DiffLine &) const = default;
};

std::vector<DiffLine> diffLines(const QString &oldText, const QString &newText);

namespace detail {
// diffLines with an explicit limit on the table size in cells; tests use a small limit to
// exercise the linear-space path.
std::vector<DiffLine> diffLines(const QString &oldText, const QString &newText, size_t maxTableCells);
} // namespace detail

} // namespace quillon
