#pragma once
// The history log as a day-grouped list, newest first. Older events load in pages as the list
// nears its end; the calendar button jumps to a day that has events; pulling the list down
// merges the history with the cloud and starts again from the newest page. Tapping a note
// event opens the note (in the split view's pane when a callback is given, else as a page).
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "data/history_event.h"
#include "data/models.h"

class QListView;
class QStackedWidget;
class QToolButton;

namespace quillon {

class AppState;
class HistoryListModel;
class ProgressRing;
class PullToRefresh;

class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoadMoreDistance = 400; // px left below the visible part

    HistoryScreen(AppState &state, std::function<void(const Note &)> onOpenNote, QWidget *parent = nullptr);

    // Both read on the library worker; isLoading() is true until the first page is shown.
    void reload(std::optional<int64_t> anchor = std::nullopt);
    void loadMore();
    QCoro::Task<void> syncAndReload();
    QCoro::Task<void> pickDay();
    void openNote(const HistoryEvent &event);
    // The versions of the event's note, opened at the text that event stored.
    void openVersion(const HistoryEvent &event);
    // Jumps to a day as the calendar would: its last event first.
    void showDay(const QDate &day);

    const std::vector<HistoryEvent> &events() const { return events_; }
    bool isLoading() const { return loading_; }
    bool hasMore() const { return hasMore_; }
    QListView *list() const { return list_; }
    QToolButton *calendarButton() const { return calendar_; }

    // "Today", "Yesterday" or dd.MM.yyyy for the local day of ms, seen from now.
    static QString dayHeader(int64_t ms, int64_t nowMs);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showEvents(bool append, size_t from);
    void maybeLoadMore();
    bool hasVersion(const HistoryEvent &e) const;
    // generation: the reload the page belongs to; an answer for an older one is dropped.
    QCoro::Task<void> loadFirstPage(std::optional<int64_t> anchor, int generation);
    QCoro::Task<void> loadNextPage(int64_t before, int generation);

    AppState &state_;
    std::function<void(const Note &)> onOpenNote_;
    std::vector<HistoryEvent> events_;
    QSet<std::pair<QString, int64_t>> versions_; // (note id, ts) of events that stored a text
    int generation_ = 0;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    QToolButton *calendar_;
    QStackedWidget *body_;
    HistoryListModel *model_;
    QListView *list_;
    PullToRefresh *pull_;
};

} // namespace quillon
