#pragma once
// The sync screen's rows: the engine's transfer records of the visit, newest first, at most
// kMaxRecords. A record already listed (the same object, published again with a new status)
// changes in its place; a new one goes on top and pushes the oldest out past the cap.
#include <QAbstractListModel>

#include <vector>

#include "sync/sync_activity.h"

namespace quillon {

class SyncActivityModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kMaxRecords = 300;

    enum Role {
        OpRole = Qt::UserRole + 1, // SyncOp as int
        StatusRole,                // SyncStatus as int
        SubtitleRole,              // "Upload · Google Drive · 14:02:37"
    };

    explicit SyncActivityModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void add(const SyncActivityPtr &record);
    const std::vector<SyncActivityPtr> &records() const { return records_; }
    bool anyRunning() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole and ToolTipRole: the library-relative path.
    QVariant data(const QModelIndex &index, int role) const override;

    // "google-drive" → Google Drive; "yandex-disk" → Yandex Disk; "local-folder" → the folder on
    // this computer, in words; another id → the id.
    static QString cloudName(const QString &id);
    static QString opLabel(SyncOp op);

private:
    std::vector<SyncActivityPtr> records_;
};

} // namespace quillon
