#pragma once
// Shows the sync engine's file transfers as they happen during the visit and offers a button
// that starts a sync. Records come newest first, at most 300; a record whose status changes
// is updated in its place. The button is disabled while a sync is known to run: one that ran
// when the screen opened (for the whole visit) or one the button started.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "sync/sync_activity.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace quillon {

class AppState;
class EmptyState;
class ProgressSpinner;

class SyncScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRecords = 300;

    // The engine's records arrive through addActivity. runningAtStart: a sync pass is under
    // way as the screen opens. manualSync: the application state's manual sync; its error is
    // shown as a transient message.
    SyncScreen(bool runningAtStart, std::function<QCoro::Task<void>()> manualSync, QWidget *parent = nullptr);
    // Over the application state: its running pass, its records and its manual sync.
    explicit SyncScreen(AppState &state, QWidget *parent = nullptr);
    ~SyncScreen() override;

    const std::vector<SyncActivityPtr> &records() const { return records_; }
    bool busy() const { return busy_; }
    QPushButton *syncButton() const { return syncButton_; }

    // "google-drive" → Google Drive; "yandex-disk" → Yandex Disk; "local-folder" → the folder on
    // this computer, in words; another id → the id.
    static QString cloudName(const QString &id);

    // One record of the engine, new or updated in place.
    void addActivity(const SyncActivityPtr &record);

Q_SIGNALS:
    // The back arrow was pressed.
    void backRequested();
    // A transient message for the shell to show (an error of the sync).
    void message(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> syncNow();
    void updateBusy();
    QWidget *makeRow(const SyncActivity &record) const;

    std::function<QCoro::Task<void>()> manualSync_;
    std::vector<SyncActivityPtr> records_;
    bool busy_ = false;
    QPushButton *syncButton_ = nullptr;
    ProgressSpinner *buttonSpinner_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QListWidget *list_ = nullptr;
    EmptyState *empty_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace quillon
