#include "screens/trash_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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
#include "screens/navigator.h"
#include "widgets/snackbar.h"
#include "widgets/top_bar.h"

namespace quillon {

namespace {
// One trashed note (its first line) or deleted folder's content (a folder icon and its name):
// a check box, the title and the time of trashing.
class TrashRow : public QWidget {
public:
    TrashRow(const QString &titleText, int64_t trashedAt, bool folder, bool ticked, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 6, 16, 6);
        layout->setSpacing(16);
        check = new QCheckBox(this);
        check->setChecked(ticked);
        layout->addWidget(check);
        if (folder) {
            auto *icon = new QLabel(this);
            icon->setPixmap(materialIcons::icon(QStringLiteral("folder"), MaterialTheme::scheme().onSurfaceVariant)
                                .pixmap(24, 24));
            layout->addWidget(icon);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(this);
        title->setFullText(titleText.isEmpty() ? QStringLiteral("—") : titleText);
        subtitle = new QLabel(timefmt::milliseconds(trashedAt), this);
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
    auto *bar = new TopBar(t.tabTrash(), this);
    bar->addNavigation(QString());
    connect(bar, &TopBar::navigationClicked, this, [this] { navigator::close(this); });
    restore_ = bar->addIconAction(QStringLiteral("restore_from_trash"), t.restore(), QStringLiteral("restoreButton"));
    delete_ = bar->addIconAction(QStringLiteral("delete_forever"), t.delete_(), QStringLiteral("deleteForeverButton"));
    empty_ = bar->addIconAction(QStringLiteral("delete_sweep"), t.emptyTrash(), QStringLiteral("emptyTrashButton"));
    connect(restore_, &QToolButton::clicked, this, [this] { startDetached(restoreSelected(), log::task, "restoreSelected"); });
    connect(delete_, &QToolButton::clicked, this, [this] { startDetached(deleteSelected(), log::task, "deleteSelected"); });
    connect(empty_, &QToolButton::clicked, this, [this] { startDetached(emptyTrash(), log::task, "emptyTrash"); });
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
    reload();
}

void TrashScreen::reload()
{
    try {
        trashed_ = state_.trashedNotes();
    } catch (...) {
        trashed_.clear();
        Snackbar::showMessage(this, currentExceptionText());
    }
    try {
        folders_ = state_.trashedFolders();
    } catch (...) {
        folders_.clear();
        Snackbar::showMessage(this, currentExceptionText());
    }
    QSet<QString> keys;
    for (const Note &n : trashed_)
        keys.insert(n.id);
    for (const TrashedFolder &f : folders_)
        keys.insert(f.trashDir);
    QStringList kept;
    for (const QString &key : selected_)
        if (keys.contains(key))
            kept << key;
    selected_ = kept;

    // Notes and folders in one list, most recently trashed first.
    struct Row {
        QString key;
        QString title;
        int64_t at;
        bool folder;
    };
    std::vector<Row> rows;
    for (const Note &n : trashed_)
        rows.push_back({n.id, n.firstLine, n.deletedAt.value_or(n.updatedAt), false});
    for (const TrashedFolder &f : folders_)
        rows.push_back({f.trashDir, f.name, f.deletedAt, true});
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.at > b.at; });

    filling_ = true;
    list_->clear();
    const QColor muted = MaterialTheme::scheme().onSurfaceVariant;
    for (const Row &r : rows) {
        auto *item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, r.key);
        auto *row = new TrashRow(r.title, r.at, r.folder, selected_.contains(r.key), list_);
        row->subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
        connect(row->check, &QCheckBox::toggled, this, [this, key = r.key](bool on) {
            if (!filling_)
                setTicked(key, on);
        });
        item->setSizeHint(QSize(0, 64));
        list_->setItemWidget(item, row);
    }
    filling_ = false;
    showState();
}

void TrashScreen::setTicked(const QString &key, bool ticked)
{
    if (ticked && !selected_.contains(key))
        selected_ << key;
    else if (!ticked)
        selected_.removeAll(key);
    // Keep the check box in step when ticked from code.
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toString() != key)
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
    empty_->setEnabled(!isEmpty());
    body_->setCurrentWidget(isEmpty() ? static_cast<QWidget *>(emptyLabel_) : list_);
}

QCoro::Task<void> TrashScreen::restoreSelected()
{
    QPointer<TrashScreen> self(this);
    const std::vector<TrashedFolder> folders = folders_;
    for (const QString &key : QStringList(selected_)) {
        try {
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
    std::vector<TrashedFolder> folders;
    for (const QString &key : selected_) {
        for (const Note &n : trashed_)
            if (n.id == key)
                notes.push_back(n);
        for (const TrashedFolder &f : folders_)
            if (f.trashDir == key)
                folders.push_back(f);
    }
    auto destroying = destroyAll(std::move(notes), std::move(folders));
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
    auto destroying = destroyAll(trashed_, folders_);
    if (!co_await std::move(destroying))
        co_return;
    selected_.clear();
    reload();
}

} // namespace quillon
