/*
 * Shows a note's saved versions page by page and compares a chosen version against the note's
 * current text, with an offer to restore it. A stacked widget holds the list page and the
 * comparison page. reload and loadMore fetch pages from AppState, while showVersion reads a
 * version and the current body and runs diffLines on a worker thread. The counters listRequest_
 * and diffRequest_ are bumped by each new request or by leaving the comparison, so a late result
 * whose number no longer matches is dropped. refusal decides whether restoring is allowed, and
 * restoreShown confirms, restores, emits restored, returns to the list and reloads.
 */
#include "screens/versions_screen.h"

#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/line_diff.h"
#include "util/log.h"
#include "util/time_format.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/line_diff_view.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_stack.h"
#include "widgets/progress_ring.h"
#include "widgets/snackbar.h"
#include "widgets/top_bar.h"

namespace quillon {

namespace {

// Each list item keeps its index into versions_, the action label and the subtitle in these roles.
enum Roles { IndexRole = Qt::UserRole + 1, LabelRole, SubtitleRole };

// "04.03.2025 09:05:07", the date as the history's day headers write it, to the second:
// several versions of a note often share a minute.
QString versionTime(int64_t ts) { return timefmt::dayMonthYear(ts) + QLatin1Char(' ') + timefmt::clockSeconds(ts); }

// The size is given in 1024-based units with one decimal, after the snippet when there is one:
// 1536 bytes reads "1.5 KB".
QString subtitleOf(const NoteVersion &v)
{
    const QString size = QLocale().formattedDataSize(v.size, 1, QLocale::DataSizeTraditionalFormat);
    return v.snippet.isEmpty() ? size : v.snippet + QStringLiteral(" · ") + size;
}

// A version row: its time, then the action in bold primary; below, the snippet and size.
class VersionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // 28 pixels of padding, plus one line of the main font and one line spacing for the
        // subtitle.
        return QSize(0, 28 + QFontMetrics(option.font).height() + QFontMetrics(option.font).lineSpacing());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = MaterialTheme::scheme();
        // Text is inset 16 pixels on each side, while the hover fill covers the full row.
        const QRect r = option.rect.adjusted(16, 0, -16, 0);
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(option.rect, withOpacity(c.onSurface, 0.06));
        const QFontMetrics fm(option.font);
        QFont bold = option.font;
        bold.setWeight(QFont::Bold);
        const QFontMetrics bm(bold);
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.88);
        const QFontMetrics sm(small);
        // The first line, a 2-pixel gap and the smaller subtitle line are centred as one block
        // within the row.
        const int top = r.top() + (r.height() - fm.height() - 2 - sm.lineSpacing()) / 2;

        const QString time = index.data().toString() + QStringLiteral(" — ");
        p->setFont(option.font);
        p->setPen(c.onSurface);
        const bool rtl = option.direction == Qt::RightToLeft;
        const int timeWidth = fm.horizontalAdvance(time);
        const QRect line(r.left(), top, r.width(), fm.height());
        p->drawText(line, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, time);
        p->setFont(bold);
        p->setPen(c.primary);
        // The bold label takes the space after the time, or before it in a right-to-left layout,
        // and is elided to fit what is left.
        const QRect label = rtl ? line.adjusted(0, 0, -timeWidth, 0) : line.adjusted(timeWidth, 0, 0, 0);
        p->drawText(label, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                    bm.elidedText(index.data(LabelRole).toString(), Qt::ElideRight, label.width()));
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(r.left(), top + fm.height() + 2, r.width(), sm.lineSpacing()),
                    (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                    sm.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, r.width()));
        p->restore();
    }
};

} // namespace

// Builds both pages and starts loading the list. When openTs is given, that version opens straight
// away on the comparison page while the list loads behind it.
VersionsScreen::VersionsScreen(AppState &state, QString noteId, std::optional<int64_t> openTs, QWidget *parent)
    : QWidget(parent), state_(state), noteId_(std::move(noteId))
{
    setObjectName(QStringLiteral("versionsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    buildListPage();
    buildDiffPage();
    applyTheme();
    startDetached(reload(), log::task, "versions");
    if (openTs)
        openVersion(*openTs);
}

void VersionsScreen::openVersion(int64_t ts)
{
    // The wrapper turns showVersion's Task<bool> into a Task<void>, dropping whether the version
    // was shown.
    auto showing = [](VersionsScreen *self, int64_t ts) -> QCoro::Task<void> {
        auto task = self->showVersion(ts);
        co_await std::move(task);
    };
    startDetached(showing(this, ts), log::task, "showVersion");
}

void VersionsScreen::buildListPage()
{
    const AppL10n &t = AppL10n::of();
    listPage_ = new QWidget(pages_);
    auto *layout = new QVBoxLayout(listPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    listBar_ = new TopBar(t.versions(), listPage_);
    listBack_ = listBar_->addNavigation(QString());
    listBack_->setObjectName(QStringLiteral("versionsBack"));
    connect(listBar_, &TopBar::navigationClicked, this, [this] { back(); });
    layout->addWidget(listBar_);

    listBody_ = new QStackedWidget(listPage_);
    // The loading page is index 0 of the stack, which reload selects by index.
    auto *loading = new QWidget(listBody_);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(40, 4, loading), 0, Qt::AlignCenter);
    listBody_->addWidget(loading);
    list_ = new QListWidget(listBody_);
    list_->setObjectName(QStringLiteral("versionsList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new VersionDelegate(list_));
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int i = item->data(IndexRole).toInt();
        // The stored index is checked against versions_, so a row left over from an older listing
        // cannot index past its end.
        if (i >= 0 && i < int(versions_.size()))
            openVersion(versions_[size_t(i)].ts);
    });
    // Activation by keyboard is forwarded to the click handler, so Enter opens a version too.
    connect(list_, &QListWidget::itemActivated, list_, &QListWidget::itemClicked);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &VersionsScreen::maybeLoadMore);
    // A first page that does not fill the view has a maximum and value of 0, so the range change
    // asks for the next page at once.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &VersionsScreen::maybeLoadMore);
    listBody_->addWidget(list_);
    empty_ = new EmptyState(QStringLiteral("history"), t.versionsEmpty(), listBody_);
    empty_->setObjectName(QStringLiteral("versionsEmpty"));
    listBody_->addWidget(empty_);
    layout->addWidget(listBody_, 1);
    pages_->addWidget(listPage_);
}

void VersionsScreen::buildDiffPage()
{
    const AppL10n &t = AppL10n::of();
    diffPage_ = new QWidget(pages_);
    auto *layout = new QVBoxLayout(diffPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    diffBar_ = new TopBar(QString(), diffPage_);
    diffBack_ = diffBar_->addNavigation(QString());
    diffBack_->setObjectName(QStringLiteral("versionBack"));
    connect(diffBar_, &TopBar::navigationClicked, this, [this] { showList(); });
    restore_ = new QPushButton(t.versionRestore(), diffBar_);
    restore_->setObjectName(QStringLiteral("restoreVersion"));
    restore_->setProperty("variant", QStringLiteral("filled"));
    // The button stays off until a version is shown and refusal allows restoring.
    restore_->setEnabled(false);
    connect(restore_, &QPushButton::clicked, this,
            [this] { startDetached(restoreShown(), log::task, "restoreVersion"); });
    diffBar_->addTrailing(restore_);
    layout->addWidget(diffBar_);

    auto *content = new QWidget(diffPage_);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 8, 16, 16);
    contentLayout->setSpacing(8);
    // The minus sign marks the current text and the plus sign this version, matching the order in
    // which showVersion passes them to diffLines.
    legend_ = new QLabel(QStringLiteral("\u2212  ") + t.versionCurrent() + QStringLiteral("   /   +  ") + t.versionThis(),
                         content);
    legend_->setObjectName(QStringLiteral("versionLegend"));
    contentLayout->addWidget(legend_);
    notice_ = new QLabel(content);
    notice_->setObjectName(QStringLiteral("versionNotice"));
    notice_->setWordWrap(true);
    notice_->hide();
    contentLayout->addWidget(notice_);
    diffBody_ = new QStackedWidget(content);
    auto *loading = new QWidget(diffBody_);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(40, 4, loading), 0, Qt::AlignCenter);
    diffBody_->addWidget(loading);
    diff_ = new LineDiffView(diffBody_);
    diff_->setObjectName(QStringLiteral("versionDiff"));
    diffBody_->addWidget(diff_);
    contentLayout->addWidget(diffBody_, 1);
    layout->addWidget(content, 1);
    pages_->addWidget(diffPage_);
}

void VersionsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

void VersionsScreen::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    // The application's style sheet gives every widget the surface's text colour: a palette
    // would not show, so the muted and error texts carry their own sheets.
    legend_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(c.onSurfaceVariant.name()));
    notice_->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    // The delegate reads the theme's colours while painting, so a repaint is enough for the list.
    list_->viewport()->update();
}

bool VersionsScreen::isShowingDiff() const { return pages_->currentWidget() == diffPage_; }

QCoro::Task<void> VersionsScreen::reload()
{
    // The new number invalidates earlier reloads and any loadMore still running, since both
    // compare their number with listRequest_.
    const int request = ++listRequest_;
    loading_ = true;
    listBody_->setCurrentIndex(0);
    QPointer<VersionsScreen> self(this);
    std::vector<NoteVersion> page;
    try {
        // The note is read before the listing, and a failure in either ends in the handler below.
        note_ = state_.noteById(noteId_);
        auto listing = state_.noteVersions(noteId_);
        page = co_await std::move(listing);
    } catch (...) {
        // An older request or a closed screen leaves the display to whatever replaced it.
        if (!self || request != listRequest_)
            co_return;
        // A listing that failed is not an empty one: the reason takes the list's place.
        empty_->setText(currentExceptionText());
        listBody_->setCurrentWidget(empty_);
        co_return;
    }
    if (!self || request != listRequest_)
        co_return;
    if (note_)
        listBar_->setTitle(AppL10n::of().versions() + QStringLiteral(" · ") + note_->title);
    versions_ = std::move(page);
    // Only a full page suggests more versions, and a page shorter than kHistoryPageSize ends the
    // paging.
    hasMore_ = versions_.size() >= size_t(kHistoryPageSize);
    loading_ = false;
    // Clearing loadingMore_ here lets paging resume after a failed loadMore.
    loadingMore_ = false;
    list_->clear();
    showRows(0);
    // The empty state's text is put back, since a failed listing may have replaced it with an
    // error.
    empty_->setText(AppL10n::of().versionsEmpty());
    listBody_->setCurrentWidget(versions_.empty() ? static_cast<QWidget *>(empty_) : list_);
    // Further pages follow from the scroll bar once the list is laid out.
}

QCoro::Task<void> VersionsScreen::loadMore()
{
    // An empty list, an exhausted history or a page already on its way asks for nothing.
    if (versions_.empty() || !hasMore_ || loadingMore_)
        co_return;
    loadingMore_ = true;
    // The number is taken without being bumped, so a reload during the await makes this page be
    // dropped.
    const int request = listRequest_;
    QPointer<VersionsScreen> self(this);
    std::vector<NoteVersion> page;
    try {
        // The last loaded version's time is passed as the point where the next page starts.
        auto listing = state_.noteVersions(noteId_, versions_.back().ts);
        page = co_await std::move(listing);
    } catch (...) {
        if (self && request == listRequest_)
            Snackbar::showMessage(this, currentExceptionText());
        co_return; // loadingMore stays set: no further page is fetched until a reload
    }
    if (!self || request != listRequest_)
        co_return;
    // Only the rows of the new page are added to the list.
    const size_t from = versions_.size();
    versions_.insert(versions_.end(), page.begin(), page.end());
    hasMore_ = page.size() >= size_t(kHistoryPageSize);
    loadingMore_ = false;
    showRows(from);
}

void VersionsScreen::maybeLoadMore()
{
    if (!hasMore_ || loadingMore_ || loading_)
        return;
    QScrollBar *bar = list_->verticalScrollBar();
    // The next page is asked for once the view is within kLoadMoreDistance of the bottom.
    if (bar->maximum() - bar->value() <= kLoadMoreDistance)
        startDetached(loadMore(), log::task, "versions");
}

void VersionsScreen::showRows(size_t from)
{
    for (size_t i = from; i < versions_.size(); ++i) {
        const NoteVersion &v = versions_[i];
        auto *item = new QListWidgetItem(versionTime(v.ts), list_);
        item->setData(IndexRole, int(i));
        item->setData(LabelRole, AppL10n::of().historyAction(v.action));
        item->setData(SubtitleRole, subtitleOf(v));
        // Only snippets longer than 60 characters get a tooltip with the full text.
        item->setToolTip(v.snippet.size() > 60 ? v.snippet : QString());
    }
}

// The first condition that holds gives the reason: the note is gone, trashed or locked, in that
// order. An empty string means restoring is allowed.
QString VersionsScreen::refusal() const
{
    const AppL10n &t = AppL10n::of();
    if (!note_)
        return t.historyNoteGone();
    if (note_->isTrashed())
        return t.versionRestoreFromTrash();
    if (note_->locked)
        return t.versionUnlockToRestore();
    return {};
}

void VersionsScreen::showNotice()
{
    // Outside a shown version there is no reason, and the tooltip on the restore button repeats
    // the reason shown in the notice.
    const QString why = shownTs_ ? refusal() : QString();
    notice_->setText(why);
    notice_->setVisible(!why.isEmpty());
    restore_->setToolTip(why);
}

QCoro::Task<bool> VersionsScreen::showVersion(int64_t ts)
{
    // The comparison page is shown at once with the spinner and the time, and restore stays off
    // until the result is in.
    const int request = ++diffRequest_;
    QPointer<VersionsScreen> self(this);
    restore_->setEnabled(false);
    diffBody_->setCurrentIndex(0);
    notice_->hide();
    diffBar_->setTitle(versionTime(ts));
    pages_->setCurrentWidget(diffPage_);
    std::optional<QString> text;
    QString current;
    std::optional<Note> note;
    try {
        auto reading = state_.noteVersionText(noteId_, ts);
        text = co_await std::move(reading);
        if (!self || request != diffRequest_)
            co_return false;
        // The row and the file as they are now: the note may have been locked, trashed or
        // edited since the list was read.
        note = state_.noteById(noteId_);
        // The current row and body are read fresh; a trashed note's body is not read, so the
        // version is compared against an empty text.
        if (note && !note->isTrashed())
            current = state_.readNoteBody(*note);
    } catch (...) {
        if (self && request == diffRequest_) {
            Snackbar::showMessage(this, currentExceptionText());
            showList();
        }
        co_return false;
    }
    // A version that no longer exists returns to the list with a message instead of showing an
    // empty comparison.
    if (!text) {
        Snackbar::showMessage(this, AppL10n::of().historyNoteGone());
        showList();
        co_return false;
    }
    note_ = note;
    shownTs_ = ts;
    QString action;
    // The action comes from the loaded pages; a version not among them, as when opened before the
    // list loads, keeps only the time as its title.
    for (const NoteVersion &v : versions_)
        if (v.ts == ts)
            action = v.action;
    if (!action.isEmpty())
        diffBar_->setTitle(versionTime(ts) + QStringLiteral(" — ") + AppL10n::of().historyAction(action));

    // The table walk is quadratic in lines: long notes are compared off the interface thread.
    auto comparing = QtConcurrent::run([current, version = *text] { return diffLines(current, version); });
    std::vector<DiffLine> lines = co_await std::move(comparing);
    if (!self || request != diffRequest_)
        co_return false;
    diff_->setLines(std::move(lines));
    diffBody_->setCurrentWidget(diff_);
    showNotice();
    restore_->setEnabled(refusal().isEmpty());
    co_return true;
}

void VersionsScreen::showList()
{
    // shownTs_ is cleared too, so a pending restore confirmation sees that the version is no
    // longer shown.
    ++diffRequest_; // a comparison still running is dropped
    shownTs_.reset();
    pages_->setCurrentWidget(listPage_);
}

void VersionsScreen::back()
{
    // Inside a navigation stack the screen pops itself only when it is the top page; inside a
    // dialog it closes the dialog window; otherwise back does nothing.
    if (NavigationStack *stack = NavigationStack::of(this); stack && stack->top() == this) {
        stack->pop();
        return;
    }
    if (QWidget *w = window(); w && w != this && qobject_cast<QDialog *>(w))
        w->close();
}

QCoro::Task<void> VersionsScreen::restoreShown()
{
    if (!shownTs_ || !refusal().isEmpty())
        co_return;
    const int64_t ts = *shownTs_;
    const AppL10n &t = AppL10n::of();
    QPointer<VersionsScreen> self(this);
    auto asking = confirmAction(this, t.versionRestoreConfirm(), false);
    const bool yes = co_await std::move(asking);
    // The restore is dropped if the user refused, the screen closed, or another version or the
    // list was shown during the confirmation.
    if (!self || !yes || shownTs_ != ts)
        co_return;
    restore_->setEnabled(false);
    Note saved;
    try {
        auto restoring = state_.restoreNoteVersion(noteId_, ts);
        saved = co_await std::move(restoring);
    } catch (...) {
        if (!self)
            co_return;
        QString message = currentExceptionText();
        // Locked or trashed meanwhile (by another window or a sync pass): say what to do.
        try {
            note_ = state_.noteById(noteId_);
            if (const QString why = refusal(); !why.isEmpty())
                message = why;
        } catch (...) {
        }
        Snackbar::showMessage(this, message);
        showNotice();
        restore_->setEnabled(refusal().isEmpty());
        co_return;
    }
    if (!self)
        co_return;
    note_ = saved;
    // The saved note is emitted before the screen returns to the list and reloads it.
    Q_EMIT restored(saved);
    Snackbar::showMessage(this, t.versionRestored());
    // The replaced text is now the newest version; the list shows it.
    showList();
    auto reloading = reload();
    co_await std::move(reloading);
}

} // namespace quillon
