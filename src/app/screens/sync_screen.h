#pragma once
// Shows the sync engine's file transfers as they happen during the visit and offers a button
// that starts a sync. Records come newest first, at most 300; a record whose status changes
// is updated in its place. The button is disabled while a sync is known to run: one that ran
// when the screen opened (for the whole visit) or one the button started.
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "sync/sync_activity.h"
#include "widgets/sync_activity_model.h"

class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace quillon {

class AppState;
class EmptyState;
class ProgressRing;
class SyncActivityDelegate;

class SyncScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRecords = SyncActivityModel::kMaxRecords;

    // The engine's records arrive through addActivity. runningAtStart: a sync pass is under
    // way as the screen opens. manualSync: the application state's manual sync; its error is
    // shown as a transient message.
    SyncScreen(bool runningAtStart, std::function<QCoro::Task<void>()> manualSync, QWidget *parent = nullptr);
    // Over the application state: its running pass, its records and its manual sync.
    explicit SyncScreen(AppState &state, QWidget *parent = nullptr);

    const std::vector<SyncActivityPtr> &records() const { return model_->records(); }
    const SyncActivityModel *model() const { return model_; }
    QListView *list() const { return list_; }
    bool busy() const { return busy_; }
    QPushButton *syncButton() const { return syncButton_; }

    static QString cloudName(const QString &id) { return SyncActivityModel::cloudName(id); }

    // One record of the engine, new or updated in place.
    void addActivity(const SyncActivityPtr &record);

Q_SIGNALS:
    // The back arrow was pressed.
    void backRequested();
    // A transient message for the shell to show (an error of the sync).
    void message(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> syncNow();
    void updateBusy();
    void tint();

    std::function<QCoro::Task<void>()> manualSync_;
    bool busy_ = false;
    SyncActivityModel *model_ = nullptr;
    SyncActivityDelegate *delegate_ = nullptr;
    QPushButton *syncButton_ = nullptr;
    ProgressRing *buttonSpinner_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QListView *list_ = nullptr;
    EmptyState *empty_ = nullptr;
    // Turns the running rows' spinners while any record runs.
    QTimer *spin_ = nullptr;
};

} // namespace quillon
