#pragma once
// The notes in the trash, and what deleted folders left there besides their notes, most
// recently trashed first: tick rows, then restore them, destroy them for good, or empty the
// whole trash. A page of its own, left with the back button.
// The actions do not take the sync lock; an error stops an action at the note it failed on
// (the notes before it stay handled) and is shown as a transient message.
#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

#include "data/models.h"
#include "widgets/empty_state.h"

class QListView;
class QStackedWidget;
class QToolButton;

namespace quillon {

class AppState;
class TrashListModel;

class TrashScreen : public QWidget {
    Q_OBJECT
public:
    explicit TrashScreen(AppState &state, QWidget *parent = nullptr);

    void reload();
    QCoro::Task<void> restoreSelected();
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> emptyTrash();
    // key: a note's id, or a trashed folder's directory in the trash.
    void setTicked(const QString &key, bool ticked);

    const std::vector<Note> &trashed() const { return trashed_; }
    const std::vector<TrashedFolder> &trashedFolders() const { return folders_; }
    // The ticked rows' keys, in the order they were ticked.
    const QStringList &selected() const;
    QToolButton *restoreButton() const { return restore_; }
    QToolButton *deleteButton() const { return delete_; }
    QToolButton *emptyButton() const { return empty_; }
    QListView *list() const { return list_; }
    EmptyState *emptyLabel() const { return emptyLabel_; }

private:
    void showState();
    // Destroys notes one after the other; stops at the first failure. Answers success.
    // Destroys the notes under the sync lock; false (and the error shown) when one fails or
    // the screen went away meanwhile.
    QCoro::Task<bool> destroyAll(std::vector<Note> notes, std::vector<TrashedFolder> folders);
    bool isEmpty() const { return trashed_.empty() && folders_.empty(); }

    AppState &state_;
    std::vector<Note> trashed_;
    std::vector<TrashedFolder> folders_;
    QToolButton *restore_;
    QToolButton *delete_;
    QToolButton *empty_;
    QStackedWidget *body_;
    TrashListModel *model_;
    QListView *list_;
    EmptyState *emptyLabel_;
};

} // namespace quillon
