/*
 * Shows the history of note events as a paged list. HistoryListModel turns the screen's events_
 * into rows (day headers, events and a last "more" or "empty" row), which HistoryDelegate paints;
 * each event row points back into events_ through IndexRole. reload() bumps generation_ and
 * fetches the first page, and scrolling near the bottom fetches older pages before the oldest
 * loaded timestamp; a page whose generation is stale is dropped. Pulling the list down merges the
 * cloud's history and reloads; the calendar button offers the days that hold events and reloads
 * from the end of the chosen day. A click on an event row opens its note, a click on its version
 * button opens that version.
 */
#include "screens/history_screen.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "screens/navigator.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/time_format.h"
#include "widgets/dialog_await.h"
#include "widgets/dialog_frame.h"
#include "widgets/empty_state.h"
#include "widgets/history_list_model.h"
#include "widgets/material_icons.h"
#include "widgets/progress_ring.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/snackbar.h"
#include "widgets/snackbar_on_failure.h"
#include "widgets/top_bar.h"
#include "util/log.h"

namespace quillon {

namespace {
using Kind = HistoryListModel::Kind;
// Short names for the model's roles, read by both the delegate and the screen.
constexpr int KindRole = HistoryListModel::KindRole;
constexpr int IndexRole = HistoryListModel::IndexRole;
constexpr int TimeRole = HistoryListModel::TimeRole;
constexpr int LabelRole = HistoryListModel::LabelRole;
constexpr int SubtitleRole = HistoryListModel::SubtitleRole;
constexpr int VersionRole = HistoryListModel::VersionRole;

// Width of the time column at the left of an event row, after 16 px of padding.
constexpr int kTimeColumn = 44;
// The trailing button of a row whose event stored the note's text: it opens that version.
constexpr int kVersionButton = 48;

Kind kindOf(const QModelIndex &index) { return Kind(index.data(KindRole).toInt()); }

// Paints day headers and event rows; the "more" and "empty" rows hold widgets of their own.
class HistoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Event rows are 48 px, plus two line spacings whenever there is a subtitle, even one that
    // paint will fit on one line; paint centres its text block in that height.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        switch (kindOf(index)) {
        case Kind::Header:
        case Kind::More:
            return {0, 44};
        case Kind::Empty:
            return {0, 300};
        case Kind::Event:
            break;
        }
        const QFontMetrics sm(option.font);
        return {0, index.data(SubtitleRole).toString().isEmpty() ? 48 : 48 + 2 * sm.lineSpacing()};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = MaterialTheme::scheme();
        const QRect r = option.rect;
        const Kind kind = kindOf(index);
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        if (kind == Kind::Header) {
            QFont f = option.font;
            f.setPointSizeF(f.pointSizeF() * 1.15);
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(c.onSurface);
            p->drawText(r.adjusted(16, 8, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        } else if (kind == Kind::Event) {
            // Rows the model marks disabled get no hover highlight, matching the click handler
            // that ignores them.
            const bool tappable = index.flags() & Qt::ItemIsEnabled;
            if (tappable && option.state & QStyle::State_MouseOver)
                p->fillRect(r, withOpacity(c.onSurface, 0.06));
            QFont small = option.font;
            small.setPointSizeF(small.pointSizeF() * 0.88);
            p->setFont(small);
            p->setPen(c.onSurfaceVariant);
            const QFontMetrics sm(small);
            const QString subtitle = index.data(SubtitleRole).toString();
            const QFontMetrics fm(option.font);
            // Example: in a 400 px row the subtitle has 400 − 16 − 44 − 32 = 308 px; one 350 px
            // wide takes two lines.
            const int subLines = subtitle.isEmpty() ? 0 : (sm.horizontalAdvance(subtitle) >
                                                                   r.width() - 16 - kTimeColumn - 32
                                                               ? 2
                                                               : 1);
            // The text block is the title line plus, with a subtitle, a 2 px gap and its lines;
            // top centres that block in the row.
            const int block = fm.height() + (subLines ? 2 + subLines * sm.lineSpacing() : 0);
            const int top = r.top() + (r.height() - block) / 2;
            p->drawText(QRect(r.left() + 16, r.top(), kTimeColumn, r.height()), Qt::AlignCenter,
                        index.data(TimeRole).toString());
            // Text starts after the left padding, the time column and a 16 px gap: 76 px into the
            // row.
            const int left = r.left() + 16 + kTimeColumn + 16;
            const bool version = index.data(VersionRole).toBool();
            // Example: a row from 0 to 399 with a version button leaves 399 − 48 − 76 = 275 px for
            // text, 307 without one.
            const int width = r.right() - (version ? kVersionButton : 16) - left;
            // The 24 px icon is centred in the 48 px button area at the right edge, which
            // eventFilter uses as the click target.
            if (version)
                materialIcons::paint(*p, QStringLiteral("history"),
                                     QRectF(r.right() - kVersionButton + 12, r.center().y() - 12, 24, 24),
                                     c.onSurfaceVariant);
            // Title — label, the label in bold primary; the title gives way first.
            QFont bold = option.font;
            bold.setWeight(QFont::Bold);
            const QFontMetrics bm(bold);
            const QString label = index.data(LabelRole).toString();
            const QString sep = QStringLiteral(" — ");
            const int labelWidth = bm.horizontalAdvance(label);
            // The bold label is measured whole and the title gets what is left: with width 275, a
            // label of 80 and a separator of 15, the title is elided to 180 px.
            const int titleRoom = std::max(0, width - labelWidth - fm.horizontalAdvance(sep));
            const QString title = fm.elidedText(index.data().toString(), Qt::ElideRight, titleRoom);
            p->setFont(option.font);
            p->setPen(c.onSurface);
            const QRect line(left, top, width, fm.height());
            p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title + sep);
            // The label starts where the elided title and separator ended, not at a fixed column.
            const int labelX = left + fm.horizontalAdvance(title + sep);
            p->setFont(bold);
            p->setPen(c.primary);
            p->drawText(QRect(labelX, top, std::max(0, left + width - labelX), fm.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, bm.elidedText(label, Qt::ElideRight, left + width - labelX));
            if (subLines) {
                p->setFont(small);
                p->setPen(c.onSurfaceVariant);
                // At most two lines, the second cut with an ellipsis.
                QString first = subtitle, second;
                if (subLines == 2) {
                    int cut = int(subtitle.size());
                    // The first line is shortened one character at a time until it fits the text
                    // width.
                    while (cut > 0 && sm.horizontalAdvance(subtitle.left(cut)) > width)
                        --cut;
                    // The break moves back to the last space only when that space lies past half
                    // of the cut: a cut of 40 with a space at 33 becomes 34, one with a space at
                    // 10 stays 40.
                    const int space = int(subtitle.lastIndexOf(QLatin1Char(' '), cut));
                    if (space > cut / 2)
                        cut = space + 1;
                    first = subtitle.left(cut);
                    second = sm.elidedText(subtitle.mid(cut), Qt::ElideRight, width);
                }
                const int y = top + fm.height() + 2;
                p->drawText(QRect(left, y, width, sm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                            sm.elidedText(first, Qt::ElideRight, width));
                if (!second.isEmpty())
                    p->drawText(QRect(left, y + sm.lineSpacing(), width, sm.lineSpacing()),
                                Qt::AlignLeft | Qt::AlignVCenter, second);
            }
        }
        p->restore();
    }
};

// The calendar for a jump: only days that hold events can be chosen.
class DayPickerDialog : public DialogFrame {
public:
    // days must not be empty: its first and last dates are dereferenced; pickDay returns before
    // building the dialog otherwise.
    DayPickerDialog(const std::set<QDate> &days, QWidget *parent) : DialogFrame(parent), days_(days)
    {
        const AppL10n &t = AppL10n::of();
        setObjectName(QStringLiteral("dayPicker"));
        QWidget *card = this->card();
        QVBoxLayout *layout = cardColumn();
        calendar = new QCalendarWidget(card);
        calendar->setMinimumDate(*days.begin());
        calendar->setMaximumDate(*days.rbegin());
        calendar->setSelectedDate(*days.rbegin());
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        QTextCharFormat off;
        off.setForeground(withOpacity(MaterialTheme::scheme().onSurface, 0.38));
        QTextCharFormat on;
        on.setFontWeight(QFont::Bold);
        // Every date from the first event day to the last gets a format: bold where events exist,
        // faded otherwise.
        for (QDate d = *days.begin(); d <= *days.rbegin(); d = d.addDays(1))
            calendar->setDateTextFormat(d, days.count(d) ? on : off);
        layout->addWidget(calendar);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(t.cancel(), card);
        cancel->setProperty("variant", QStringLiteral("text"));
        ok = new QPushButton(t.ok(), card);
        ok->setProperty("variant", QStringLiteral("filled"));
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // OK is enabled only on a day with events; the initial selection is the last event day, so
        // it starts enabled.
        connect(calendar, &QCalendarWidget::selectionChanged, this,
                [this] { ok->setEnabled(days_.count(calendar->selectedDate()) > 0); });
        // Activating a day (double click or Enter) accepts only a day that holds events.
        connect(calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
            if (days_.count(d))
                accept();
        });
    }
    QCalendarWidget *calendar;
    QPushButton *ok;

private:
    std::set<QDate> days_;
};
} // namespace

HistoryScreen::HistoryScreen(AppState &state, std::function<void(const Note &)> onOpenNote, QWidget *parent)
    : QWidget(parent), state_(state), onOpenNote_(std::move(onOpenNote))
{
    setObjectName(QStringLiteral("historyScreen"));
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TopBar(t.tabHistory(), this);
    calendar_ = bar->addIconAction(QStringLiteral("calendar_month"), QString(), QStringLiteral("calendarButton"));
    // The day picker runs detached, since it awaits both a read and a dialog.
    connect(calendar_, &QToolButton::clicked, this, [this] { startDetached(pickDay(), log::task, "pickDay"); });
    layout->addWidget(bar);

    body_ = new QStackedWidget(this);
    auto *loadingPage = new QWidget(body_);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    // The loading page is index 0, which reload() shows while a first page is read.
    loadingLayout->addWidget(new ProgressRing(40, 4, loadingPage), 0, Qt::AlignCenter);
    body_->addWidget(loadingPage);
    model_ = new HistoryListModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setModel(model_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new HistoryDelegate(list_));
    // Headers, the last row and disabled events do nothing; the index is also checked against
    // events_ before use.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (kindOf(index) != Kind::Event || !(index.flags() & Qt::ItemIsEnabled))
            return;
        const int i = index.data(IndexRole).toInt();
        if (i >= 0 && i < int(events_.size()))
            openNote(events_[size_t(i)]);
    });
    // The viewport filter catches releases on the version buttons before the list reports a click.
    list_->viewport()->installEventFilter(this);
    // Range changes count too: a first page too short to scroll changes only the range, and that
    // still triggers the next page.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryScreen::maybeLoadMore);
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryScreen::maybeLoadMore);
    pull_ = new PullToRefresh(list_, body_);
    // The pull indicator follows the returned task, which merges with the cloud and reloads.
    pull_->setOnRefresh([this] { return syncAndReload(); });
    body_->addWidget(pull_);
    layout->addWidget(body_, 1);
    reload();
}

bool HistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a row's version button opens that version instead of the note.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A release within the rightmost kVersionButton pixels of a row with a version opens the
        // version; returning true keeps the list from also reporting a click that would open the
        // note.
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = list_->indexAt(pos);
        if (index.isValid() && index.data(VersionRole).toBool() &&
            pos.x() >= list_->visualRect(index).right() - kVersionButton) {
            const int i = index.data(IndexRole).toInt();
            if (i >= 0 && i < int(events_.size()))
                openVersion(events_[size_t(i)]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryScreen::openVersion(const HistoryEvent &event)
{
    // Events with no note id have no versions to open.
    if (!event.noteId)
        return;
    // The restore is logged as an edit: it belongs at the top of this list.
    navigator::versions(this, state_, *event.noteId, event.ts, [this](const Note &) { reload(); });
}

void HistoryScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The rows paint in the theme's colours: a new theme repaints them.
    if (event->type() == QEvent::PaletteChange)
        list_->viewport()->update();
}

QString HistoryScreen::dayHeader(int64_t ms, int64_t nowMs) { return HistoryListModel::dayHeader(ms, nowMs); }

void HistoryScreen::reload(std::optional<int64_t> anchor)
{
    // The new generation makes any page still being read drop its result; loading_ also stops
    // scroll-driven loads until this page arrives.
    loading_ = true;
    body_->setCurrentIndex(0);
    startDetached(loadFirstPage(anchor, ++generation_), log::history, "history page");
}

QCoro::Task<void> HistoryScreen::loadFirstPage(std::optional<int64_t> anchor, int generation)
{
    QPointer<HistoryScreen> self(this);
    AppState::HistoryPage page;
    try {
        auto reading = state_.historyPage(anchor);
        // On failure loading_ stays set and the loading page stays shown, so no further page is
        // asked for.
        page = co_await std::move(reading);
    } catch (...) {
        // The indicator stays: there is nothing trustworthy to show.
        qCWarning(log::history, "%s", qUtf8Printable(currentExceptionText()));
        co_return;
    }
    // A newer reload (a jump, a restore, a pull) answers for the list.
    if (!self || generation != generation_)
        co_return;
    events_ = std::move(page.events);
    versions_ = std::move(page.versions);
    // A full page means older events may follow: with fewer than kHistoryPageSize received, the
    // list is complete; with exactly that many and nothing older, one more read comes back empty.
    hasMore_ = events_.size() >= size_t(kHistoryPageSize);
    // A next-page read of the previous generation is dropped, so its flag is cleared here.
    loadingMore_ = false;
    loading_ = false;
    showEvents(false, 0);
    body_->setCurrentWidget(pull_);
    // Further pages follow from the scroll bar's range and position once the list is laid out.
}

void HistoryScreen::loadMore()
{
    // Nothing loaded, or a read already running, means no new read.
    if (events_.empty() || loadingMore_)
        return;
    loadingMore_ = true;
    // The oldest loaded timestamp is the bound for the next page, and the current generation goes
    // with it.
    startDetached(loadNextPage(events_.back().ts, generation_), log::history, "history page");
}

QCoro::Task<void> HistoryScreen::loadNextPage(int64_t before, int generation)
{
    QPointer<HistoryScreen> self(this);
    AppState::HistoryPage page;
    try {
        auto reading = state_.historyPage(before);
        page = co_await std::move(reading);
    } catch (...) {
        qCWarning(log::history, "%s", qUtf8Printable(currentExceptionText()));
        co_return; // loadingMore stays set: no further page is fetched
    }
    // A reload meanwhile started the list again; this page belonged to the old one.
    if (!self || generation != generation_)
        co_return;
    // New rows start at the old size, so the model adds only those instead of rebuilding the list.
    const size_t from = events_.size();
    const size_t received = page.events.size();
    events_.insert(events_.end(), page.events.begin(), page.events.end());
    versions_.unite(page.versions);
    hasMore_ = received >= size_t(kHistoryPageSize);
    loadingMore_ = false;
    showEvents(true, from);
}

void HistoryScreen::maybeLoadMore()
{
    if (!hasMore_ || loadingMore_ || loading_)
        return;
    QScrollBar *bar = list_->verticalScrollBar();
    // The next page is fetched once the view is within kLoadMoreDistance of the bottom.
    if (bar->maximum() - bar->value() <= kLoadMoreDistance)
        loadMore();
}

void HistoryScreen::showEvents(bool append, size_t from)
{
    // The current time is passed so day headers are worked out against now; hasVersion decides
    // which rows show a version button.
    model_->show(events_, append ? from : 0, hasMore_, QDateTime::currentMSecsSinceEpoch(),
                 [this](const HistoryEvent &e) { return hasVersion(e); });
    // The last row may stand for what is not listed: a ring while older pages load, or the
    // empty state. Either way the list stays, so pulling it down still merges with the cloud.
    const int last = model_->rowCount() - 1;
    if (last < 0)
        return;
    const QModelIndex index = model_->index(last);
    // The last row gets a widget: a small ring for "more", the empty state with the model's text
    // for "empty".
    if (model_->kindAt(last) == Kind::More) {
        auto *holder = new QWidget;
        auto *l = new QHBoxLayout(holder);
        l->addWidget(new ProgressRing(20, 2, holder), 0, Qt::AlignCenter);
        list_->setIndexWidget(index, holder);
    } else if (model_->kindAt(last) == Kind::Empty) {
        list_->setIndexWidget(index, new EmptyState(QStringLiteral("history"), index.data().toString()));
    }
}

bool HistoryScreen::hasVersion(const HistoryEvent &e) const
{
    // Versions are keyed by the note id and the event's timestamp, so only events that stored the
    // note's text match.
    return e.noteId && versions_.contains({*e.noteId, e.ts});
}

QCoro::Task<void> HistoryScreen::syncAndReload()
{
    // The history of the first connected cloud merges in first; a merge that cannot run still
    // reloads what is here.
    QPointer<HistoryScreen> self(this);
    try {
        auto merging = state_.mergeHistoryWithCloud();
        co_await std::move(merging);
    } catch (...) {
        qCWarning(log::history, "merge with the cloud: %s", qUtf8Printable(currentExceptionText()));
    }
    // The reload runs whether or not the merge succeeded, unless the screen is gone.
    if (self)
        reload();
}

void HistoryScreen::showDay(const QDate &day)
{
    // The anchor is local midnight of the day after the chosen one, so the first page starts with
    // the chosen day's latest events.
    const int64_t anchor = QDateTime(day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch() + int64_t(86400) * 1000;
    reload(anchor);
    // The list goes back to the top for the new first page.
    list_->scrollToTop();
}

QCoro::Task<void> HistoryScreen::pickDay()
{
    QPointer<HistoryScreen> self(this);
    // A failed read shows a snackbar and comes back as no value, which ends the pick.
    auto reading = snackbarOnFailure(this, state_.historyDays());
    const std::optional<std::set<int64_t>> days = co_await std::move(reading);
    if (!days || days->empty())
        co_return;
    std::set<QDate> dates;
    for (int64_t d : *days)
        dates.insert(QDateTime::fromMSecsSinceEpoch(d, Qt::LocalTime).date());
    QPointer<DayPickerDialog> dialog = new DayPickerDialog(dates, this);
    const int result = co_await awaitDialog(dialog);
    // The dialog may be deleted while it is awaited; then there is nothing to read.
    if (!dialog)
        co_return;
    // The selection is read before the dialog is scheduled for deletion.
    const QDate picked = dialog->calendar->selectedDate();
    dialog->deleteLater();
    // The picked date is checked against the set once more, so only a day with events is shown.
    if (result != QDialog::Accepted || !self || !dates.count(picked))
        co_return;
    showDay(picked);
}

void HistoryScreen::openNote(const HistoryEvent &event)
{
    std::optional<Note> note;
    try {
        // A failing lookup is treated like a missing note.
        if (event.noteId)
            note = state_.noteById(*event.noteId);
    } catch (...) {
        note.reset();
    }
    // A note that no longer exists or sits in the trash is reported instead of opened.
    if (!note || note->isTrashed()) {
        Snackbar::showMessage(this, AppL10n::of().historyNoteGone());
        return;
    }
    // A caller's callback takes the place of the default editor navigation.
    if (onOpenNote_) {
        onOpenNote_(*note);
        return;
    }
    navigator::noteEditor(this, state_, note->id);
}

} // namespace quillon
