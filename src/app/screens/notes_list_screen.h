#pragma once
// Browsing the library: the sub-folders and notes of one folder, a breadcrumb trail back to
// the root, a search over the whole library (250 ms after the last key), the folder commands
// (new, import, rename, move, delete), import by dropping files, pull-to-refresh (a manual
// sync, then a reload) and the floating new-note button.
//
// Stand-alone (single-pane layout) it opens notes as pages over itself; in the split view's
// column it hands them to the split view, and follows the split view's selection, refresh
// tick and reveal requests.
//
// Every listing goes through reload(), which numbers its runs: only the newest run publishes,
// so a slow search never overwrites a newer result.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "data/models.h"
#include "screens/section_screens.h"
#include "widgets/library_list_model.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace quillon {

class AppState;
class Breadcrumbs;
class TopBar;
class ProgressRing;
class PullToRefresh;

class NotesListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 250;
    // The wait between the last key in the search field and the search (tests inject theirs;
    // changing it while a search waits restarts the wait with the new length).
    void setSearchDelay(int ms);
    int searchDelay() const;
    bool searchPending() const;

    // What one listing found.
    struct Listing {
        std::vector<Folder> folders;
        std::vector<Note> notes;
    };
    // Produces a listing for a query (search mode when not empty) or a folder (none: root).
    using Lister = std::function<QCoro::Task<Listing>(QString query, std::optional<QString> folderId)>;

    NotesListScreen(AppState &state, NotesListContext context, QWidget *parent = nullptr);
    ~NotesListScreen() override;

    QCoro::Task<void> reload();
    void enter(const Folder &folder);
    void jumpTo(int n);
    QCoro::Task<void> revealNote(QString noteId);
    QCoro::Task<void> importPaths(QStringList paths);
    QCoro::Task<void> newNote();
    QCoro::Task<void> newFolder();
    QCoro::Task<void> renameCurrent();
    QCoro::Task<void> moveCurrent();
    QCoro::Task<void> deleteCurrent();
    QCoro::Task<void> syncAndReload();
    void openNote(const Note &note);

    const QString &query() const { return query_; }
    const std::vector<Folder> &folderPath() const { return folderPath_; }
    std::optional<QString> currentFolderId() const;
    const LibraryListModel::Content &shown() const { return model_->content(); }
    bool isLoading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    int reloadSeq() const { return reloadSeq_; }

    QLineEdit *searchField() const { return search_; }
    QListView *listView() const { return list_; }
    Breadcrumbs *breadcrumbs() const { return breadcrumbs_; }
    QWidget *dropTarget() const { return body_; }
    QString title() const;
    QAction *menuAction(const QString &command) const;
    PullToRefresh *pullToRefresh() const { return pull_; }

    // Replaces how listings are produced (tests use it to make runs finish out of order).
    void setListerForTesting(Lister lister) { lister_ = std::move(lister); }

Q_SIGNALS:
    // A reload published its result or its error.
    void reloaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void applyTheme();
    void showState();
    void onStateChanged();
    void followSplit();
    void onRowActivated(int row);
    void runCommand(const QString &command);
    void showError(const QString &text);
    QCoro::Task<std::optional<QString>> askName(QString initial);
    QCoro::Task<void> importFromMd();
    void openEditor(const QString &noteId);
    QCoro::Task<Listing> defaultListing(QString query, std::optional<QString> folderId);
    std::vector<Folder> chainTo(const std::optional<QString> &folderId);

    AppState &state_;
    NotesListContext context_;
    Lister lister_;

    QString query_;
    std::vector<Folder> folderPath_;
    bool loading_ = true;
    std::optional<QString> error_;
    int reloadSeq_ = 0;
    std::optional<int64_t> lastSyncSeen_;
    QStringList unreadableSeen_;
    int lastTick_ = 0;
    std::optional<RevealRequest> lastReveal_;

    TopBar *bar_ = nullptr;
    QToolButton *menuButton_ = nullptr;
    QMenu *menu_ = nullptr;
    QLineEdit *search_ = nullptr;
    QAction *searchIcon_ = nullptr;
    Breadcrumbs *breadcrumbs_ = nullptr;
    QWidget *header_ = nullptr;
    QWidget *body_ = nullptr;
    QStackedWidget *bodyStack_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    ProgressRing *spinner_ = nullptr;
    QListView *list_ = nullptr;
    LibraryListModel *model_ = nullptr;
    PullToRefresh *pull_ = nullptr;
    QToolButton *fab_ = nullptr;
    QTimer *debounce_ = nullptr;
};

} // namespace quillon
