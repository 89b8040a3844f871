/*
 * Lists the notes in the trash and the deleted folders' contents in one ticked list, and restores,
 * destroys or empties them. reload reads both listings from AppState into trashed_ and folders_,
 * turns them into rows keyed by note id or trash directory, and hands the rows to TrashListModel;
 * showState then enables the buttons and picks the empty state or the list. TrashDelegate paints
 * each row and turns clicks and Space into check-state writes, and the model's tickedChanged
 * signal calls showState. Each button starts a detached coroutine that checks a QPointer after
 * every await, because the screen may close meanwhile. On success each action clears the ticks and
 * calls reload.
 */
#include "screens/trash_screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"
#include "screens/navigator.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/material_icons.h"
#include "widgets/snackbar.h"
#include "widgets/top_bar.h"
#include "widgets/trash_list_model.h"

namespace quillon {

namespace {
constexpr int kRowHeight = 64;
constexpr int kCheck = 18;   // the tick box, border included
constexpr int kIcon = 24;    // a deleted folder's mark

// One trashed note (its first line) or deleted folder's content (a folder mark and its name):
// a tick box, the title over the time of trashing. A click anywhere on the row, or Space on
// the current row, ticks it or clears it.
class TrashDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Width 0 lets the view stretch the row to its own width, so only the height counts; with
    // uniform item sizes set, the view can take this one height for every row.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, kRowHeight}; }

    // The row is laid out in left-to-right coordinates, and each piece is mirrored through place,
    // so a right-to-left layout puts the tick box and the folder mark on the right.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = MaterialTheme::scheme();
        const QRect r = option.rect;
        // In a row 400 pixels wide at x 0, a right-to-left layout turns the box's span of 16 to 33
        // into 366 to 383.
        const auto place = [&](const QRect &rect) { return QStyle::visualRect(option.direction, r, rect); };
        const Qt::Alignment leading = QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter);
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, withOpacity(c.onSurface, 0.06));
        // The stronger band appears only when focus arrived by keyboard, so a mouse click does not
        // leave a focus band on the row.
        if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange)
            p->fillRect(r, withOpacity(c.onSurface, 0.10));
        // With a row of 64 starting at 0, mid is 32, so the 18-pixel tick box starts at 23.
        const int mid = r.top() + r.height() / 2;
        // The tick box as the theme draws check boxes: an outline, filled with the primary
        // colour and a check mark when ticked.
        const QRectF box = QRectF(place(QRect(r.left() + 16, mid - kCheck / 2, kCheck, kCheck))).adjusted(1, 1, -1, -1);
        if (ticked) {
            p->setPen(Qt::NoPen);
            p->setBrush(c.primary);
            p->drawRoundedRect(box.adjusted(-1, -1, 1, 1), 2, 2);
            materialIcons::paint(*p, QStringLiteral("check"), box.adjusted(-1, -1, 1, 1), c.onPrimary);
        } else {
            p->setPen(QPen(c.onSurfaceVariant, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(box, 2, 2);
        }
        // Text starts after a 16-pixel margin, the box and a 16-pixel gap: 50 pixels in from the
        // row's left edge.
        int left = r.left() + 16 + kCheck + 16;
        // Folder rows put the folder mark where the text would start and push the text a further
        // 40 pixels.
        if (index.data(TrashListModel::FolderRole).toBool()) {
            materialIcons::paint(*p, QStringLiteral("folder"), place(QRect(left, mid - kIcon / 2, kIcon, kIcon)),
                                 c.onSurfaceVariant);
            left += kIcon + 16;
        }
        // The text stops 16 pixels before the right edge and is clamped at zero for very narrow
        // rows: a row spanning 0 to 399 with left at 50 gives 333.
        const int width = std::max(0, r.right() - 16 - left);
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.92);
        const QFontMetrics fm(option.font), sm(small);
        // The title, a 2-pixel gap and the subtitle are centred as one block: with heights of 17
        // and 15 the block is 34, so top is 32 minus 17, that is 15.
        const int top = mid - (fm.height() + 2 + sm.height()) / 2;
        // The eliding side is chosen by the layout direction, and both lines use it.
        const Qt::TextElideMode elide = option.direction == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight;
        p->setFont(option.font);
        p->setPen(c.onSurface);
        p->drawText(place(QRect(left, top, width, fm.height())), leading,
                    fm.elidedText(index.data().toString(), elide, width));
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        p->drawText(place(QRect(left, top + fm.height() + 2, width, sm.height())), leading,
                    sm.elidedText(index.data(TrashListModel::SubtitleRole).toString(), elide, width));
        p->restore();
    }

    // Returning true tells the view the event was used here. Presses only claim the event, and the
    // toggle happens on release. A double click therefore sends press, release, double click and
    // release, and it toggles twice.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        bool toggle = false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Taken here, so a quick second click ticks again instead of doing nothing.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                   option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // A release outside the row, such as after dragging away, toggles nothing.
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            break;
        }
        // Events other than a left click inside the row or Space/Select are left unhandled.
        if (!toggle)
            return false;
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The new state goes back through the model's setData, and its result becomes this
        // method's answer to the view.
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};
} // namespace

// Builds the top bar with a back button and three actions, then a stack holding the empty state
// and the list, and fills both with reload.
TrashScreen::TrashScreen(AppState &state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("trashScreen"));
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TopBar(t.tabTrash(), this);
    bar->addNavigation(QString());
    // The back button leaves this page through navigator::close.
    connect(bar, &TopBar::navigationClicked, this, [this] { navigator::close(this); });
    restore_ = bar->addIconAction(QStringLiteral("restore_from_trash"), t.restore(), QStringLiteral("restoreButton"));
    delete_ = bar->addIconAction(QStringLiteral("delete_forever"), t.delete_(), QStringLiteral("deleteForeverButton"));
    empty_ = bar->addIconAction(QStringLiteral("delete_sweep"), t.emptyTrash(), QStringLiteral("emptyTrashButton"));
    // Each click runs its coroutine detached from the click handler, with a name for the task log.
    connect(restore_, &QToolButton::clicked, this, [this] { startDetached(restoreSelected(), log::task, "restoreSelected"); });
    connect(delete_, &QToolButton::clicked, this, [this] { startDetached(deleteSelected(), log::task, "deleteSelected"); });
    connect(empty_, &QToolButton::clicked, this, [this] { startDetached(emptyTrash(), log::task, "emptyTrash"); });
    layout->addWidget(bar);

    body_ = new QStackedWidget(this);
    emptyLabel_ = new EmptyState(QStringLiteral("delete"), t.trashEmpty(), body_);
    model_ = new TrashListModel(this);
    // The restore and delete buttons follow the ticks through this connection.
    connect(model_, &TrashListModel::tickedChanged, this, &TrashScreen::showState);
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("trashList"));
    list_->setModel(model_);
    // The delegate is parented to the list so it is deleted along with it.
    list_->setItemDelegate(new TrashDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Ticks mark rows, not the view's selection, and the delegate handles the clicks.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    body_->addWidget(emptyLabel_);
    body_->addWidget(list_);
    layout->addWidget(body_, 1);
    reload();
}

void TrashScreen::reload()
{
    // A listing that cannot be read leaves what is shown as it was: an empty trash is never
    // claimed on a failure.
    std::vector<Note> notes;
    std::vector<TrashedFolder> folders;
    // Both listings are read before either field changes, so a failure in the second leaves
    // trashed_ and folders_ as they were.
    try {
        notes = state_.trashedNotes();
        folders = state_.trashedFolders();
    } catch (...) {
        Snackbar::showMessage(this, currentExceptionText());
        return;
    }
    trashed_ = std::move(notes);
    folders_ = std::move(folders);
    // Notes and folders in one list; the model puts the most recently trashed first and keeps
    // the ticks of rows still there.
    std::vector<TrashListModel::Row> rows;
    for (const Note &n : trashed_)
        rows.push_back({n.id, n.firstLine, n.deletedAt.value_or(n.updatedAt), false});
    for (const TrashedFolder &f : folders_)
        rows.push_back({f.trashDir, f.name, f.deletedAt, true});
    model_->setRows(std::move(rows));
    showState();
}

// This is the model's list, returned by reference: code that awaits while walking it works on a
// copy.
const QStringList &TrashScreen::selected() const { return model_->ticked(); }

void TrashScreen::setTicked(const QString &key, bool ticked) { model_->setTicked(key, ticked); }

void TrashScreen::showState()
{
    // Restore and delete need at least one tick, while emptying only needs something in the trash.
    restore_->setEnabled(!selected().isEmpty());
    delete_->setEnabled(!selected().isEmpty());
    empty_->setEnabled(!isEmpty());
    // The cast gives both branches of the conditional the same QWidget pointer type.
    body_->setCurrentWidget(isEmpty() ? static_cast<QWidget *>(emptyLabel_) : list_);
}

// Restores the ticked rows one at a time in tick order, awaiting each before starting the next.
QCoro::Task<void> TrashScreen::restoreSelected()
{
    QPointer<TrashScreen> self(this);
    // The folders are copied so the lookup below does not depend on folders_ staying unchanged
    // across the awaits.
    const std::vector<TrashedFolder> folders = folders_;
    // The ticked keys are copied, because the model's list is held by reference and ticks can
    // change while a restore is awaited.
    for (const QString &key : QStringList(selected())) {
        try {
            // A key matching a trashed folder's directory restores that folder; otherwise it is
            // looked up as a note id, and a key that matches neither is skipped.
            const auto folder = std::find_if(folders.begin(), folders.end(),
                                             [&](const TrashedFolder &f) { return f.trashDir == key; });
            if (folder != folders.end()) {
                auto restoring = state_.restoreTrashedFolder(*folder);
                co_await std::move(restoring);
            } else if (const auto note = state_.noteById(key)) {
                auto restoring = state_.restoreNote(*note);
                co_await std::move(restoring);
            }
        } catch (...) {
            // The message is taken at once in the handler, and the screen is only touched if it
            // still exists.
            const QString text = currentExceptionText();
            if (self) {
                Snackbar::showMessage(this, text);
                reload(); // what was restored before the failure leaves the list
            }
            // The first failure ends the loop, and rows restored before it stay restored.
            co_return;
        }
        if (!self)
            co_return;
    }
    // Ticks are cleared before reloading so keys of rows that have gone do not stay ticked.
    model_->clearTicks();
    reload();
}

// Destroys the notes first and then the folders, each as one awaited call, so a failure among the
// notes means no folder is attempted. The task answers true only when both succeeded and the
// screen still exists. On failure it shows the error and reloads before answering false.
QCoro::Task<bool> TrashScreen::destroyAll(std::vector<Note> notes, std::vector<TrashedFolder> folders)
{
    QPointer<TrashScreen> self(this);
    try {
        auto destroying = state_.destroyNotes(std::move(notes));
        co_await std::move(destroying);
        auto destroyingFolders = state_.destroyTrashedFolders(std::move(folders));
        co_await std::move(destroyingFolders);
    } catch (...) {
        const QString text = currentExceptionText();
        if (self) {
            Snackbar::showMessage(this, text);
            reload();
        }
        co_return false;
    }
    // Success on a closed screen is still false, so callers never touch a deleted screen.
    co_return bool(self);
}

QCoro::Task<void> TrashScreen::deleteSelected()
{
    QPointer<TrashScreen> self(this);
    auto confirming = confirmAction(this, AppL10n::of().confirmDeleteForever(), true);
    const bool confirmed = co_await std::move(confirming);
    // A refused confirmation or a screen closed during the dialog ends the action with nothing
    // destroyed.
    if (!confirmed || !self)
        co_return;
    std::vector<Note> notes;
    std::vector<TrashedFolder> folders;
    // The keys are matched against the listing last loaded: notes and folders are gathered in tick
    // order, and a key found in neither is dropped.
    for (const QString &key : selected()) {
        for (const Note &n : trashed_)
            if (n.id == key)
                notes.push_back(n);
        for (const TrashedFolder &f : folders_)
            if (f.trashDir == key)
                folders.push_back(f);
    }
    auto destroying = destroyAll(std::move(notes), std::move(folders));
    // False means destroyAll has already shown the error and reloaded, or the screen is gone;
    // either way there is nothing more to do.
    if (!co_await std::move(destroying))
        co_return;
    model_->clearTicks();
    reload();
}

// Destroys everything in the listing last loaded, after a confirmation; anything trashed after the
// last reload is not included.
QCoro::Task<void> TrashScreen::emptyTrash()
{
    QPointer<TrashScreen> self(this);
    auto confirming = confirmAction(this, AppL10n::of().confirmEmptyTrash(), true);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self)
        co_return;
    // trashed_ and folders_ are passed by value, so destroyAll works on copies while reload may
    // replace the fields.
    auto destroying = destroyAll(trashed_, folders_);
    if (!co_await std::move(destroying))
        co_return;
    model_->clearTicks();
    reload();
}

} // namespace quillon
