#pragma once
// The trash screen's rows: trashed notes and what deleted folders left in the trash, most
// recently trashed first, each with a tick. A row is named by its key (a note's id, or a trashed
// folder's directory in the trash); the ticks are kept by key, in the order they were set, so
// the rows can be read again without losing what was ticked on rows that are still there.
#include <QAbstractListModel>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace quillon {

class TrashListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the row's key
        FolderRole,                 // true for a deleted folder's row
        SubtitleRole,               // the time of trashing, in words
    };

    struct Row {
        QString key;
        QString title; // a note's first line, a folder's name
        int64_t trashedAt = 0; // ms since the epoch
        bool folder = false;
    };

    explicit TrashListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Lists `rows` newest first; ticks on keys no longer listed are dropped.
    void setRows(std::vector<Row> rows);
    // Ticks or clears the row of `key`; unknown keys are ignored. Emits tickedChanged on a change.
    void setTicked(const QString &key, bool ticked);
    void clearTicks();
    // The ticked keys in the order they were ticked.
    const QStringList &ticked() const { return ticked_; }
    const Row &rowAt(int row) const { return rows_[size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the title ("—" without one); CheckStateRole: the tick.
    QVariant data(const QModelIndex &index, int role) const override;
    // CheckStateRole ticks or clears the row, as a click on it does.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void tickedChanged();

private:
    int rowOf(const QString &key) const;

    std::vector<Row> rows_;
    QStringList ticked_;
};

} // namespace quillon
