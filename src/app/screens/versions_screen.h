#pragma once
// Every stored text of one note, newest first (time, action, the edit's snippet, size), from
// the merged history of all computers, paged as the list nears its end. Choosing a version
// shows it against the note's current text as a line diff (lines only in the current text
// "- ", lines only in that version "+ "), with "Restore this version": after a confirmation
// the note's text becomes that version through the ordinary save, so the replaced text is
// itself kept as a version. Refused for a locked note and for one in the trash (restored from
// the trash, its versions are restorable again). Lists and texts are read on the library
// worker; the comparison runs on a pool thread.
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "data/history_event.h"
#include "data/models.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quillon {

class AppState;
class EmptyState;
class LineDiffView;
class TopBar;

class VersionsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoadMoreDistance = 400; // px left below the visible part

    // openTs: a version to show at once (as from a history event), else the list.
    VersionsScreen(AppState &state, QString noteId, std::optional<int64_t> openTs = std::nullopt,
                   QWidget *parent = nullptr);

    // The first page again (the list shows a ring until it is read on the library worker).
    QCoro::Task<void> reload();
    QCoro::Task<void> loadMore();
    // Shows one version against the current text; false when the note has none at ts.
    QCoro::Task<bool> showVersion(int64_t ts);
    void showList();
    // Asks, then restores the shown version.
    QCoro::Task<void> restoreShown();

    const std::vector<NoteVersion> &versions() const { return versions_; }
    bool hasMore() const { return hasMore_; }
    // While the first page is being read.
    bool isLoading() const { return loading_; }
    std::optional<int64_t> shownVersion() const { return shownTs_; }
    QListWidget *list() const { return list_; }
    LineDiffView *diffView() const { return diff_; }
    QPushButton *restoreButton() const { return restore_; }
    // Why the shown version cannot be restored ("" when it can).
    QString refusal() const;
    bool isShowingDiff() const;

Q_SIGNALS:
    // The note's text became a version's: the editor showing it takes the new text.
    void restored(const Note &note);

protected:
    void changeEvent(QEvent *event) override;

private:
    void openVersion(int64_t ts); // showVersion, started from a click
    void buildListPage();
    void buildDiffPage();
    void showRows(size_t from);
    void maybeLoadMore();
    void back();
    void applyTheme();
    void showNotice();

    AppState &state_;
    QString noteId_;
    std::optional<Note> note_;
    std::vector<NoteVersion> versions_;
    bool hasMore_ = false;
    bool loading_ = true;
    bool loadingMore_ = false;
    int listRequest_ = 0; // numbers the first-page reads; only the newest is shown
    std::optional<int64_t> shownTs_;
    int diffRequest_ = 0; // numbers the diffs asked for; only the newest is shown

    QStackedWidget *pages_;
    QWidget *listPage_;
    QWidget *diffPage_;
    TopBar *listBar_;
    TopBar *diffBar_;
    QToolButton *listBack_;
    QToolButton *diffBack_;
    QStackedWidget *listBody_;
    QListWidget *list_;
    EmptyState *empty_;
    QLabel *legend_;
    QLabel *notice_; // why a restore is refused, shown above the diff
    QStackedWidget *diffBody_;
    LineDiffView *diff_;
    QPushButton *restore_;
};

} // namespace quillon
