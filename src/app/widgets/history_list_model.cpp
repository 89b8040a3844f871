/*
 * Turns a newest-first list of history events into display rows: show() adds a day header wherever
 * the local date changes, one row per event, and a trailing "more" row while pages remain. The
 * first page resets the model. Later pages remove the old "more" row and append, so the view keeps
 * its rows and scroll position. data() serves each row's prepared strings by role, and flags()
 * enables only note events.
 */
#include "widgets/history_list_model.h"

#include <QDateTime>

#include "l10n/app_localizations.h"
#include "util/time_format.h"

namespace quillon {

namespace {
// Joins the folder path and the snippet with " · ", leaving out whichever is empty; with both
// empty the subtitle is empty too.
QString subtitleOf(const HistoryEvent &e)
{
    QStringList parts;
    if (!e.folderPath.isEmpty())
        parts << e.folderPath;
    if (!e.snippet.isEmpty())
        parts << e.snippet;
    return parts.join(QStringLiteral(" · "));
}

// Converts to the local date, so day headers follow the machine's time zone rather than UTC.
QDate localDay(int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date(); }
} // namespace

void HistoryListModel::show(const std::vector<HistoryEvent> &events, size_t from, bool hasMore, int64_t nowMs,
                            const std::function<bool(const HistoryEvent &)> &hasVersion)
{
    std::vector<Row> added;
    for (size_t i = from; i < events.size(); ++i) {
        const HistoryEvent &e = events[i];
        // Compares with the previous event even across a page boundary, so a page continuing the
        // same day gets no second header; e.g. events 0–1 on Monday and 2–4 on Tuesday with from =
        // 2 add one header, above event 2.
        if (i == 0 || localDay(events[i - 1].ts) != localDay(e.ts))
            added.push_back({Kind::Header, dayHeader(e.ts, nowMs)});
        const QString subtitle = subtitleOf(e);
        const bool noteEvent = !e.isFolderEvent();
        // Fields in Row order: kind, title, event index, clock time, action label, subtitle,
        // tappable, version. hasVersion is called only for note events with a note id, and only
        // when it is set.
        added.push_back({Kind::Event, e.title.isEmpty() ? QStringLiteral("—") : e.title, int(i), timefmt::clock(e.ts),
                         AppL10n::of().historyAction(e.action), subtitle, noteEvent,
                         noteEvent && e.noteId && hasVersion && hasVersion(e)});
    }
    if (hasMore)
        added.push_back({Kind::More, {}});
    if (events.empty())
        added.push_back({Kind::Empty, AppL10n::of().historyEmpty()});

    if (from == 0) {
        beginResetModel();
        rows_ = std::move(added);
        endResetModel();
        return;
    }
    // The old "more" row gives way to the new page.
    if (!rows_.empty() && rows_.back().kind == Kind::More) {
        beginRemoveRows({}, int(rows_.size()) - 1, int(rows_.size()) - 1);
        rows_.pop_back();
        endRemoveRows();
    }
    if (added.empty())
        return;
    // New rows go after everything kept, e.g. rows [Header, E0, E1] after removing "more", plus 4
    // added, inserts rows 3–6.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + added.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row &r = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.text;
    case Qt::ToolTipRole:
        // Only subtitles longer than 60 characters also appear as a tooltip; shorter ones give
        // none.
        return r.subtitle.size() > 60 ? r.subtitle : QVariant();
    case KindRole:
        return int(r.kind);
    case IndexRole:
        return r.kind == Kind::Event ? QVariant(r.index) : QVariant();
    case TimeRole:
        return r.time;
    case LabelRole:
        return r.label;
    case SubtitleRole:
        return r.subtitle;
    case VersionRole:
        return r.version;
    default:
        return {};
    }
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex &index) const
{
    // Rows are inert unless tappable, which show() sets only for note events; out-of-range rows
    // get no flags at all.
    if (!index.isValid() || index.row() >= int(rows_.size()) || !rows_[size_t(index.row())].tappable)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

QString HistoryListModel::dayHeader(int64_t ms, int64_t nowMs)
{
    const AppL10n &t = AppL10n::of();
    const QDate day = localDay(ms);
    const QDate today = localDay(nowMs);
    if (day == today)
        return t.historyToday();
    // addDays(-1) works on the local date, so the last day of the previous month still reads
    // "Yesterday" on the first.
    if (day == today.addDays(-1))
        return t.historyYesterday();
    return timefmt::dayMonthYear(ms);
}

} // namespace quillon
