/*
 * Builds the sync screen: a top bar, a full-width sync-now button, and a stacked body that shows
 * an empty state until the first record arrives, then a list painted by SyncActivityDelegate over
 * SyncActivityModel. The AppState constructor delegates to the testable one and wires the state's
 * syncActivity signal into addActivity. busy_ is the shared state: syncNow sets and clears it,
 * updateBusy reflects it on the button and its spinner, and tint restores the icon only when idle.
 * A 33 ms timer advances the delegate's arc angle while any record runs.
 */
#include "screens/sync_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "theme/material_theme.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"
#include "widgets/empty_state.h"
#include "widgets/material_icons.h"
#include "widgets/progress_ring.h"
#include "widgets/snackbar.h"
#include "widgets/top_bar.h"

namespace quillon {

namespace {

constexpr int kRowHeight = 60;
constexpr int kOpIcon = 24;
constexpr int kStatusIcon = 20;

// A value outside the listed operations falls through to an empty icon name.
QString opIcon(SyncOp op)
{
    switch (op) {
    case SyncOp::upload:
        return QStringLiteral("cloud_upload");
    case SyncOp::download:
        return QStringLiteral("cloud_download");
    case SyncOp::deleteRemote:
        return QStringLiteral("cloud_off");
    case SyncOp::deleteLocal:
        return QStringLiteral("delete");
    case SyncOp::mkdir:
        return QStringLiteral("create_new_folder");
    case SyncOp::conflict:
        return QStringLiteral("call_split");
    }
    return {};
}

} // namespace

// One record: the operation's icon, the path over "operation · cloud · time", and the status
// at the trailing side (a turning arc while it runs, a check when done, an error mark).
class SyncActivityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // One angle is shared by every running row; the screen's timer advances it, and paint only
    // reads it.
    int angle = 0; // of the running rows' arc, in degrees

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, kRowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = MaterialTheme::scheme();
        const QRect r = option.rect;
        // Rectangles are computed in left-to-right coordinates and mirrored within the row for
        // right-to-left layouts.
        const auto place = [&](const QRect &rect) { return QStyle::visualRect(option.direction, r, rect); };
        const Qt::Alignment leading = QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const int mid = r.top() + r.height() / 2;
        materialIcons::paint(*p, opIcon(SyncOp(index.data(SyncActivityModel::OpRole).toInt())),
                             place(QRect(r.left() + 16, mid - kOpIcon / 2, kOpIcon, kOpIcon)), c.onSurfaceVariant);

        const QRect status = place(QRect(r.right() - 16 - kStatusIcon, mid - kStatusIcon / 2, kStatusIcon, kStatusIcon));
        switch (SyncStatus(index.data(SyncActivityModel::StatusRole).toInt())) {
        case SyncStatus::running: {
            QPen pen(c.primary, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            p->setPen(pen);
            // QPainter arcs take sixteenths of a degree; a negative start makes a growing angle
            // turn clockwise, and the 270-degree span leaves a gap that shows the motion. The 2 px
            // inset keeps the 2.5 px pen inside the box.
            p->drawArc(QRectF(status).adjusted(2, 2, -2, -2), -angle * 16, 270 * 16);
            break;
        }
        case SyncStatus::done:
            materialIcons::paint(*p, QStringLiteral("check_circle"), status, c.primary);
            break;
        case SyncStatus::failed:
            materialIcons::paint(*p, QStringLiteral("error"), status, c.error);
            break;
        }

        const int left = r.left() + 16 + kOpIcon + 16;
        // The text sits between the two icons with 16 px gaps, and the width is clamped at 0 for
        // very narrow rows. For a row from x 0 to 399: left = 0+16+24+16 = 56, width =
        // 399-16-20-16-56 = 291.
        const int width = std::max(0, r.right() - 16 - kStatusIcon - 16 - left);
        QFont small = option.font;
        small.setPixelSize(12);
        const QFontMetrics fm(option.font), sm(small);
        // The title and the smaller subtitle are stacked as one block centred on the row's middle.
        const int top = mid - (fm.height() + sm.height()) / 2;
        // The title elides on the side that suits the layout direction; the subtitle always elides
        // on the right.
        const Qt::TextElideMode elide = option.direction == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight;
        p->setFont(option.font);
        p->setPen(c.onSurface);
        p->drawText(place(QRect(left, top, width, fm.height())), leading,
                    fm.elidedText(index.data().toString(), elide, width));
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        p->drawText(place(QRect(left, top + fm.height(), width, sm.height())), leading,
                    sm.elidedText(index.data(SyncActivityModel::SubtitleRole).toString(), Qt::ElideRight, width));
        p->restore();
    }
};

// The lambda captures the state by reference, so the state must outlive this screen.
SyncScreen::SyncScreen(AppState &state, QWidget *parent)
    : SyncScreen(state.syncRunning(), [&state] { return state.manualSync(); }, parent)
{
    // Only records emitted after construction reach the list.
    connect(&state, &AppState::syncActivity, this, &SyncScreen::addActivity);
}

SyncScreen::SyncScreen(bool runningAtStart, std::function<QCoro::Task<void>()> manualSync, QWidget *parent)
    : QWidget(parent), manualSync_(std::move(manualSync)), busy_(runningAtStart)
{
    const AppL10n &t = AppL10n::of();
    setObjectName(QStringLiteral("syncScreen"));

    auto *bar = new TopBar(t.tabSync(), this);
    bar->addNavigation(QString());
    connect(bar, &TopBar::navigationClicked, this, &SyncScreen::backRequested);

    // The sync-now button, full width, with a spinner in place of its icon while busy.
    syncButton_ = new QPushButton(t.syncNow(), this);
    syncButton_->setObjectName(QStringLiteral("syncNowButton"));
    syncButton_->setProperty("variant", QStringLiteral("filled"));
    syncButton_->setMinimumHeight(40);
    syncButton_->setCursor(Qt::PointingHandCursor);
    // The spinner is a child of the button; updateBusy places it and shows or hides it.
    buttonSpinner_ = new ProgressRing(18, 2.25, syncButton_);
    buttonSpinner_->setOnPrimary(true);
    buttonSpinner_->hide();
    // A click while busy does nothing, because syncNow returns at once.
    connect(syncButton_, &QPushButton::clicked, this, [this] { startDetached(syncNow(), log::sync, "sync now"); });
    // The filter lets a resize of the button move the spinner with it.
    syncButton_->installEventFilter(this);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 8, 16, 12);
    buttonRow->addWidget(syncButton_);

    // The records, or the empty state.
    model_ = new SyncActivityModel(this);
    delegate_ = new SyncActivityDelegate(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("syncRecords"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The empty state is the first page of the stack, so it shows until addActivity switches to
    // the list.
    empty_ = new EmptyState(QStringLiteral("sync"), t.syncNoTasks(), this);
    empty_->setObjectName(QStringLiteral("syncNoTasks"));
    body_ = new QStackedWidget(this);
    body_->addWidget(empty_);
    body_->addWidget(list_);

    spin_ = new QTimer(this);
    // 33 ms is about 30 frames a second; at 12 degrees a tick, one turn takes 30 ticks, about one
    // second.
    spin_->setInterval(33);
    connect(spin_, &QTimer::timeout, this, [this] {
        // The timer stops itself once no record runs; addActivity starts it again.
        if (!model_->anyRunning()) {
            spin_->stop();
            return;
        }
        delegate_->angle = (delegate_->angle + 12) % 360;
        list_->viewport()->update();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(buttonRow);
    layout->addWidget(makeDivider(Qt::Horizontal, this));
    layout->addWidget(body_, 1);

    // updateBusy runs last, so a sync already running at the start replaces the icon that tint
    // just set with the spinner.
    tint();
    updateBusy();
}

bool SyncScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The spinner sits where the icon would be; it follows the button's size.
    if (watched == syncButton_ && event->type() == QEvent::Resize)
        updateBusy();
    return QWidget::eventFilter(watched, event);
}

void SyncScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tint();
}

void SyncScreen::tint()
{
    const ColorScheme &c = MaterialTheme::scheme();
    // While busy the icon stays empty, so the spinner does not overlap it.
    if (!busy_)
        syncButton_->setIcon(materialIcons::icon(QStringLiteral("sync"), c.onPrimary, 18));
    list_->viewport()->update();
}

void SyncScreen::addActivity(const SyncActivityPtr &record)
{
    model_->add(record);
    // Once a record has arrived, the body never returns to the empty state.
    body_->setCurrentWidget(list_);
    if (record->status == SyncStatus::running && !spin_->isActive())
        spin_->start();
}

QCoro::Task<void> SyncScreen::syncNow()
{
    // Guards against a second sync from this screen while one is known to run.
    if (busy_)
        co_return;
    busy_ = true;
    updateBusy();
    // The screen can be destroyed during the await; the QPointer lets the code after it notice.
    QPointer<SyncScreen> self(this);
    QString error;
    try {
        co_await manualSync_();
    } catch (...) {
        // The failure is captured as text, and the message is shown after the await so that the
        // destroyed-screen check comes first.
        error = currentExceptionText();
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        Q_EMIT message(error);
        Snackbar::showMessage(this, error);
    }
    // busy_ is cleared after success or failure alike, which enables the button again.
    busy_ = false;
    updateBusy();
}

void SyncScreen::updateBusy()
{
    syncButton_->setEnabled(!busy_);
    if (busy_) {
        syncButton_->setIcon(QIcon());
        const QSize hint = syncButton_->fontMetrics().size(0, syncButton_->text());
        // The spinner sits left of the centred label with an 8 px gap, clamped to at least 8. For
        // a 300 px button with a 100 px label: (300-100)/2 - 18 - 8 = 74, and a 40 px height gives
        // y = (40-18)/2 = 11.
        const int x = (syncButton_->width() - hint.width()) / 2 - 18 - 8;
        buttonSpinner_->move(qMax(8, x), (syncButton_->height() - 18) / 2);
        buttonSpinner_->show();
    } else {
        buttonSpinner_->hide();
        syncButton_->setIcon(materialIcons::icon(QStringLiteral("sync"), MaterialTheme::scheme().onPrimary, 18));
    }
}

} // namespace quillon
