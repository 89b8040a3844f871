#include "util/line_diff.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace quillon {

namespace {

// 8M cells of 32 bits: 32 MB, a single note of a few thousand lines on each side.
constexpr size_t kMaxTableCells = size_t(8) * 1000 * 1000;

struct Step {
    DiffOp op;
    int index; // into the old lines for equal/removed, into the new lines for added
};

class Differ {
public:
    Differ(const std::vector<int> &a, const std::vector<int> &b, size_t maxCells, std::vector<Step> &out)
        : a_(a), b_(b), maxCells_(maxCells), out_(out)
    {
    }

    // The exact table walk over a[a0, a1) and b[b0, b1).
    void tableWalk(int a0, int a1, int b0, int b1)
    {
        const int n = a1 - a0, m = b1 - b0;
        const size_t w = size_t(m) + 1;
        std::vector<uint32_t> t((size_t(n) + 1) * w, 0);
        auto at = [&](int i, int j) -> uint32_t & { return t[size_t(i) * w + size_t(j)]; };
        for (int i = n - 1; i >= 0; --i)
            for (int j = m - 1; j >= 0; --j)
                at(i, j) = a_[a0 + i] == b_[b0 + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        int i = 0, j = 0;
        while (i < n && j < m) {
            if (a_[a0 + i] == b_[b0 + j]) {
                out_.push_back({DiffOp::equal, a0 + i});
                ++i;
                ++j;
            } else if (at(i + 1, j) < at(i, j + 1)) {
                out_.push_back({DiffOp::added, b0 + j});
                ++j;
            } else {
                out_.push_back({DiffOp::removed, a0 + i});
                ++i;
            }
        }
        for (; i < n; ++i)
            out_.push_back({DiffOp::removed, a0 + i});
        for (; j < m; ++j)
            out_.push_back({DiffOp::added, b0 + j});
    }

    bool fits(int n, int m) const { return (size_t(n) + 1) * (size_t(m) + 1) <= maxCells_ || n <= 1 || m <= 1; }

    // Divide and conquer in linear space: find a point on a shortest edit path (the middle
    // snake of Myers' O(ND) algorithm), then diff the two halves on either side of it.
    void linear(int a0, int a1, int b0, int b1)
    {
        while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) {
            out_.push_back({DiffOp::equal, a0});
            ++a0;
            ++b0;
        }
        int suffix = 0;
        while (a1 - suffix > a0 && b1 - suffix > b0 && a_[a1 - suffix - 1] == b_[b1 - suffix - 1])
            ++suffix;
        a1 -= suffix;
        b1 -= suffix;
        if (fits(a1 - a0, b1 - b0)) {
            tableWalk(a0, a1, b0, b1);
        } else {
            const auto [x, y] = middleSnake(a0, a1, b0, b1);
            linear(a0, a0 + x, b0, b0 + y);
            linear(a0 + x, a1, b0 + y, b1);
        }
        for (int k = 0; k < suffix; ++k)
            out_.push_back({DiffOp::equal, a1 + k});
    }

private:
    // Answers (x, y), offsets into a[a0, a1) and b[b0, b1), of a point where a shortest edit
    // path crosses from its first half into its second. The ranges are non-empty and differ
    // in their first and in their last line, so the point splits both into smaller problems.
    std::pair<int, int> middleSnake(int a0, int a1, int b0, int b1) const
    {
        const int n = a1 - a0, m = b1 - b0;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        const int length = 2 * maxD + 2;
        std::vector<int> vf(size_t(length), -1), vb(size_t(length), -1);
        vf[size_t(offset + 1)] = 0;
        vb[size_t(offset + 1)] = 0;
        const int delta = n - m;
        const bool front = (delta % 2) != 0; // an odd delta meets while walking forwards
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int i1 = offset + k1;
                int x1 = (k1 == -d || (k1 != d && vf[size_t(i1 - 1)] < vf[size_t(i1 + 1)])) ? vf[size_t(i1 + 1)]
                                                                                           : vf[size_t(i1 - 1)] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && a_[a0 + x1] == b_[b0 + y1]) {
                    ++x1;
                    ++y1;
                }
                vf[size_t(i1)] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    const int i2 = offset + delta - k1;
                    if (i2 >= 0 && i2 < length && vb[size_t(i2)] != -1 && x1 >= n - vb[size_t(i2)])
                        return {x1, y1};
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int i2 = offset + k2;
                int x2 = (k2 == -d || (k2 != d && vb[size_t(i2 - 1)] < vb[size_t(i2 + 1)])) ? vb[size_t(i2 + 1)]
                                                                                           : vb[size_t(i2 - 1)] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && a_[a1 - x2 - 1] == b_[b1 - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                vb[size_t(i2)] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const int i1 = offset + delta - k2;
                    if (i1 >= 0 && i1 < length && vf[size_t(i1)] != -1) {
                        const int x1 = vf[size_t(i1)];
                        const int y1 = offset + x1 - i1;
                        if (x1 >= n - x2)
                            return {x1, y1};
                    }
                }
            }
        }
        // Not reached for non-empty ranges; splitting in the middle still terminates.
        return {n / 2, m / 2};
    }

    const std::vector<int> &a_;
    const std::vector<int> &b_;
    size_t maxCells_;
    std::vector<Step> &out_;
};

} // namespace

namespace detail {

std::vector<DiffLine> diffLines(const QString &oldText, const QString &newText, size_t maxTableCells)
{
    const QStringList a = oldText.split(QLatin1Char('\n'));
    const QStringList b = newText.split(QLatin1Char('\n'));
    // Lines become small integers so the inner loops compare ints, not strings.
    QHash<QString, int> ids;
    auto intern = [&ids](const QStringList &lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString &line : lines) {
            auto it = ids.constFind(line);
            if (it == ids.constEnd())
                it = ids.insert(line, int(ids.size()));
            out.push_back(it.value());
        }
        return out;
    };
    const std::vector<int> ai = intern(a);
    const std::vector<int> bi = intern(b);

    std::vector<Step> steps;
    steps.reserve(size_t(a.size() + b.size()));
    Differ differ(ai, bi, maxTableCells, steps);
    const int n = int(ai.size()), m = int(bi.size());
    // Common leading lines are emitted as equal by the walk whatever the table says.
    int start = 0;
    while (start < n && start < m && ai[size_t(start)] == bi[size_t(start)]) {
        steps.push_back({DiffOp::equal, start});
        ++start;
    }
    if (differ.fits(n - start, m - start))
        differ.tableWalk(start, n, start, m);
    else
        differ.linear(start, n, start, m);

    std::vector<DiffLine> out;
    out.reserve(steps.size());
    for (const Step &s : steps)
        out.push_back({s.op, s.op == DiffOp::added ? b[s.index] : a[s.index]});
    return out;
}

} // namespace detail

std::vector<DiffLine> diffLines(const QString &oldText, const QString &newText)
{
    return detail::diffLines(oldText, newText, kMaxTableCells);
}

} // namespace quillon
