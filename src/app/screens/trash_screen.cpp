#include "screens/trash_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"
#include "util/time_format.h"
#include "widgets/empty_state.h"
#include "widgets/confirm_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_stack.h"
#include "widgets/snackbar.h"

namespace quillon {

namespace {
QToolButton *iconButton(const QString &tooltip, const char *objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setProperty("variant", QStringLiteral("icon"));
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tooltip);
    return b;
}

// One trashed note: a check box, the first line and the time of trashing.
class TrashRow : public QWidget {
public:
    TrashRow(const Note &note, bool ticked, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 6, 16, 6);
        layout->setSpacing(16);
        check = new QCheckBox(this);
        check->setChecked(ticked);
        layout->addWidget(check);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(this);
        title->setFullText(note.firstLine.isEmpty() ? QStringLiteral("—") : note.firstLine);
        subtitle = new QLabel(timefmt::milliseconds(note.deletedAt.value_or(note.updatedAt)), this);
        QFont f = subtitle->font();
        f.setPointSizeF(f.pointSizeF() * 0.92);
        subtitle->setFont(f);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
    }
    QCheckBox *check;
    QLabel *subtitle;
};
} // namespace

TrashScreen::TrashScreen(AppState &state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("trashScreen"));
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(64);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    back_ = iconButton(QString(), "backButton", bar);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (NavigationStack *stack = NavigationStack::of(this); stack && stack->top() == this)
            stack->pop();
        else if (isWindow())
            close();
    });
    barLayout->addWidget(back_);
    auto *title = new ElidedLabel(bar);
    title->setObjectName(QStringLiteral("topBarTitle"));
    title->setFullText(t.tabTrash());
    barLayout->addWidget(title, 1);
    restore_ = iconButton(t.restore(), "restoreButton", bar);
    delete_ = iconButton(t.delete_(), "deleteForeverButton", bar);
    empty_ = iconButton(t.emptyTrash(), "emptyTrashButton", bar);
    connect(restore_, &QToolButton::clicked, this, [this] { startDetached(restoreSelected(), log::task, "restoreSelected"); });
    connect(delete_, &QToolButton::clicked, this, [this] { startDetached(deleteSelected(), log::task, "deleteSelected"); });
    connect(empty_, &QToolButton::clicked, this, [this] { startDetached(emptyTrash(), log::task, "emptyTrash"); });
    barLayout->addWidget(restore_);
    barLayout->addWidget(delete_);
    barLayout->addWidget(empty_);
    layout->addWidget(bar);

    body_ = new QStackedWidget(this);
    emptyLabel_ = new EmptyState(QStringLiteral("delete"), t.trashEmpty(), body_);
    list_ = new QListWidget(body_);
    list_->setObjectName(QStringLiteral("trashList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    body_->addWidget(emptyLabel_);
    body_->addWidget(list_);
    layout->addWidget(body_, 1);
    applyTheme();
    reload();
}

void TrashScreen::applyTheme()
{
    const QColor c = MaterialTheme::scheme().onSurfaceVariant;
    back_->setIcon(materialIcons::icon(QStringLiteral("arrow_back"), c));
    restore_->setIcon(materialIcons::icon(QStringLiteral("restore_from_trash"), c));
    delete_->setIcon(materialIcons::icon(QStringLiteral("delete_forever"), c));
    empty_->setIcon(materialIcons::icon(QStringLiteral("delete_sweep"), c));
}

void TrashScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

void TrashScreen::reload()
{
    try {
        trashed_ = state_.trashedNotes();
    } catch (...) {
        trashed_.clear();
        Snackbar::showMessage(this, currentExceptionText());
    }
    QStringList kept;
    for (const QString &id : selected_)
        if (std::any_of(trashed_.begin(), trashed_.end(), [&](const Note &n) { return n.id == id; }))
            kept << id;
    selected_ = kept;

    filling_ = true;
    list_->clear();
    const QColor muted = MaterialTheme::scheme().onSurfaceVariant;
    for (const Note &n : trashed_) {
        auto *item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, n.id);
        auto *row = new TrashRow(n, selected_.contains(n.id), list_);
        row->subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
        connect(row->check, &QCheckBox::toggled, this, [this, id = n.id](bool on) {
            if (!filling_)
                setTicked(id, on);
        });
        item->setSizeHint(QSize(0, 64));
        list_->setItemWidget(item, row);
    }
    filling_ = false;
    showState();
}

void TrashScreen::setTicked(const QString &noteId, bool ticked)
{
    if (ticked && !selected_.contains(noteId))
        selected_ << noteId;
    else if (!ticked)
        selected_.removeAll(noteId);
    // Keep the check box in step when ticked from code.
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toString() != noteId)
            continue;
        if (auto *row = static_cast<TrashRow *>(list_->itemWidget(list_->item(i)))) {
            const QSignalBlocker block(row->check);
            row->check->setChecked(ticked);
        }
    }
    showState();
}

void TrashScreen::showState()
{
    restore_->setEnabled(!selected_.isEmpty());
    delete_->setEnabled(!selected_.isEmpty());
    empty_->setEnabled(!trashed_.empty());
    body_->setCurrentWidget(trashed_.empty() ? static_cast<QWidget *>(emptyLabel_) : list_);
}

QCoro::Task<void> TrashScreen::restoreSelected()
{
    QPointer<TrashScreen> self(this);
    for (const QString &id : QStringList(selected_)) {
        try {
            const auto note = state_.noteById(id);
            if (note) {
                auto restoring = state_.restoreNote(*note);
                co_await std::move(restoring);
            }
        } catch (...) {
            const QString text = currentExceptionText();
            if (self) {
                Snackbar::showMessage(this, text);
                reload(); // what was restored before the failure leaves the list
            }
            co_return;
        }
        if (!self)
            co_return;
    }
    selected_.clear();
    reload();
}

QCoro::Task<bool> TrashScreen::destroyAll(std::vector<Note> notes)
{
    QPointer<TrashScreen> self(this);
    try {
        auto destroying = state_.destroyNotes(std::move(notes));
        co_await std::move(destroying);
    } catch (...) {
        const QString text = currentExceptionText();
        if (self) {
            Snackbar::showMessage(this, text);
            reload();
        }
        co_return false;
    }
    co_return bool(self);
}

QCoro::Task<void> TrashScreen::deleteSelected()
{
    QPointer<TrashScreen> self(this);
    auto confirming = confirmAction(this, AppL10n::of().confirmDeleteForever(), true);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self)
        co_return;
    std::vector<Note> notes;
    for (const QString &id : selected_)
        for (const Note &n : trashed_)
            if (n.id == id)
                notes.push_back(n);
    auto destroying = destroyAll(std::move(notes));
    if (!co_await std::move(destroying))
        co_return;
    selected_.clear();
    reload();
}

QCoro::Task<void> TrashScreen::emptyTrash()
{
    QPointer<TrashScreen> self(this);
    auto confirming = confirmAction(this, AppL10n::of().confirmEmptyTrash(), true);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self)
        co_return;
    auto destroying = destroyAll(trashed_);
    if (!co_await std::move(destroying))
        co_return;
    selected_.clear();
    reload();
}

} // namespace quillon
