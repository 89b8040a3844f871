/*
 * Holds the sync screen's rows as shared records, with row 0 as the newest. add either refreshes a
 * record already listed (found by comparing SyncActivityPtr values) or inserts it at the top,
 * dropping the oldest row once kMaxRecords is reached. data reads fields straight from the record,
 * and the subtitle joins the operation label, the cloud name and the local time.
 */
#include "widgets/sync_activity_model.h"

#include <QDateTime>

#include <algorithm>

#include "l10n/app_localizations.h"

namespace quillon {

void SyncActivityModel::add(const SyncActivityPtr &record)
{
    // A linear search, bounded by the 300-row cap.
    const auto it = std::find(records_.begin(), records_.end(), record);
    if (it != records_.end()) {
        const QModelIndex changed = index(int(it - records_.begin()));
        // No roles are listed, so views refresh every role of the row, including the status and
        // subtitle.
        Q_EMIT dataChanged(changed, changed);
        return;
    }
    // At 300 rows, row 299 is removed before the new row 0 is inserted, so the count never goes
    // above the cap.
    if (int(records_.size()) >= kMaxRecords) {
        beginRemoveRows({}, int(records_.size()) - 1, int(records_.size()) - 1);
        records_.pop_back();
        endRemoveRows();
    }
    // Insert and remove notifications, rather than a reset, let views keep their scroll position
    // and selection.
    beginInsertRows({}, 0, 0);
    records_.insert(records_.begin(), record);
    endInsertRows();
}

bool SyncActivityModel::anyRunning() const
{
    return std::any_of(records_.begin(), records_.end(),
                       [](const SyncActivityPtr &r) { return r->status == SyncStatus::running; });
}

int SyncActivityModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(records_.size());
}

QVariant SyncActivityModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(records_.size()))
        return {};
    const SyncActivity &r = *records_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return r.path;
    case OpRole:
        return int(r.op);
    case StatusRole:
        return int(r.status);
    case SubtitleRole: {
        // r.at is read as milliseconds since the epoch and shown as local wall-clock time.
        const QString when = QDateTime::fromMSecsSinceEpoch(r.at, Qt::LocalTime).toString(QStringLiteral("HH:mm:ss"));
        return opLabel(r.op) + QStringLiteral(" · ") + cloudName(r.cloudId) + QStringLiteral(" · ") + when;
    }
    default:
        return {};
    }
}

QString SyncActivityModel::cloudName(const QString &id)
{
    if (id == QLatin1String("google-drive"))
        return AppL10n::of().cloudGoogle();
    if (id == QLatin1String("yandex-disk"))
        return AppL10n::of().cloudYandex();
    if (id == QLatin1String("local-folder"))
        return AppL10n::of().cloudFolder();
    // An unknown id is shown as is.
    return id;
}

QString SyncActivityModel::opLabel(SyncOp op)
{
    const AppL10n &t = AppL10n::of();
    switch (op) {
    case SyncOp::upload:
        return t.opUpload();
    case SyncOp::download:
        return t.opDownload();
    case SyncOp::deleteRemote:
        return t.opDeleteRemote();
    case SyncOp::deleteLocal:
        return t.opDeleteLocal();
    case SyncOp::mkdir:
        return t.opMkdir();
    case SyncOp::conflict:
        return t.opConflict();
    }
    // Reached only for a value outside the listed enumerators; it gives an empty label.
    return {};
}

} // namespace quillon
