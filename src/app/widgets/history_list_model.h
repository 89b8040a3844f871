#pragma once
// The history screen's rows: a header for each local day, then that day's events, newest
// first, and a last "more" row while older pages remain; one "empty" row when there are none. Rows hold what the delegate paints;
// they refer to their event by its index in the screen's list of events.
#include <QAbstractListModel>

#include <cstdint>
#include <functional>
#include <vector>

#include "data/history_event.h"

namespace quillon {

class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Header, Event, More, Empty };
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind as int
        IndexRole,                   // events: the index of the event
        TimeRole,                    // events: "09:05"
        LabelRole,                   // events: the action's label
        SubtitleRole,                // events: folder · snippet
        VersionRole,                 // events: true when the event stored a text of the note
    };

    explicit HistoryListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Rows for events[from…] after those already listed for events[0…from); from 0 starts over.
    // hasMore: older pages remain (the "more" row ends the list). nowMs decides "Today".
    // hasVersion answers, for a note event, whether it stored a text one can open (unset: none did).
    void show(const std::vector<HistoryEvent> &events, size_t from, bool hasMore, int64_t nowMs,
              const std::function<bool(const HistoryEvent &)> &hasVersion = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the day's header, the event's title ("—" without one) or the empty text.
    QVariant data(const QModelIndex &index, int role) const override;
    // Only note events can be tapped: headers, folder events and the "more" row are inert.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kindAt(int row) const { return rows_[size_t(row)].kind; }

    // "Today", "Yesterday" or dd.MM.yyyy for the local day of ms, seen from now.
    static QString dayHeader(int64_t ms, int64_t nowMs);

private:
    struct Row {
        Kind kind;
        QString text;
        int index = -1;
        QString time;
        QString label;
        QString subtitle;
        bool tappable = false;
        bool version = false;
    };
    std::vector<Row> rows_;
};

} // namespace quillon
