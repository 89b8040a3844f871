/*
 * A checkable list of trashed items, sorted newest first. ticked_ holds the keys of the ticked
 * rows, not row numbers, so ticks survive setRows. Keys that disappear are pruned there, and
 * tickedChanged fires whenever the set of ticked keys changes. Views tick rows through
 * CheckStateRole via setData, which goes through setTicked.
 */
#include "widgets/trash_list_model.h"

#include <QSet>

#include <algorithm>

#include "util/time_format.h"

namespace quillon {

void TrashListModel::setRows(std::vector<Row> rows)
{
    // A stable sort, so rows with equal trashedAt keep the order they were given in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.trashedAt > b.trashedAt; });
    QSet<QString> keys;
    for (const Row &r : rows)
        keys.insert(r.key);
    const qsizetype before = ticked_.size();
    // Pruning happens before the reset, so views rebuilding afterwards see check states only for
    // rows that exist.
    ticked_.removeIf([&](const QString &key) { return !keys.contains(key); });
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // For example, two ticked keys where one is no longer in the new rows gives a size change of 2
    // to 1, so tickedChanged fires.
    if (ticked_.size() != before)
        Q_EMIT tickedChanged();
}

int TrashListModel::rowOf(const QString &key) const
{
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row &r) { return r.key == key; });
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

void TrashListModel::setTicked(const QString &key, bool ticked)
{
    const int row = rowOf(key);
    // A key that is not listed, or a request that changes nothing, returns without signals; the
    // contains check also keeps a key from being added twice.
    if (row < 0 || ticked_.contains(key) == ticked)
        return;
    if (ticked)
        ticked_ << key;
    else
        ticked_.removeAll(key);
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
    Q_EMIT tickedChanged();
}

void TrashListModel::clearTicks()
{
    if (ticked_.isEmpty())
        return;
    ticked_.clear();
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole});
    Q_EMIT tickedChanged();
}

int TrashListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant TrashListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row &r = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Untitled items show a dash, while the tooltip gives the empty title as is.
        return r.title.isEmpty() ? QStringLiteral("—") : r.title;
    case Qt::ToolTipRole:
        return r.title;
    case Qt::CheckStateRole:
        return ticked_.contains(r.key) ? Qt::Checked : Qt::Unchecked;
    case KeyRole:
        return r.key;
    case FolderRole:
        return r.folder;
    case SubtitleRole:
        return timefmt::milliseconds(r.trashedAt);
    default:
        return {};
    }
}

bool TrashListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= int(rows_.size()))
        return false;
    // Any value other than Checked unticks. The call reports success even when the state was
    // already as asked.
    setTicked(rows_[size_t(index.row())].key, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TrashListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid row can be enabled, selected and ticked.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

} // namespace quillon
