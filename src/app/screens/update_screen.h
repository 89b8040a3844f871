#pragma once
// Checks for a newer build as soon as it opens, shows what the new version brings, and lets
// the user download and open the package or visit the web site. Owns its UpdateService and
// UpdateManager for the visit; closing the screen disposes of both.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

#include "services/update_manager.h"
#include "services/update_service.h"
#include "services/whats_new.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quillon {

class UpdateScreen : public QWidget {
    Q_OBJECT
public:
    // opener: how a downloaded package is handed to the system (QDesktopServices by default).
    explicit UpdateScreen(QWidget *parent = nullptr, UpdateManager::Opener opener = {});
    ~UpdateScreen() override;

    bool checking() const { return checking_; }
    const std::optional<UpdateInfo> &info() const { return info_; }
    const std::optional<WhatsNew> &changes() const { return changes_; }
    UpdateManager *manager() const { return manager_; }
    // The web site opened by the site button ("site_url").
    static QString siteUrl();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> check();
    void rebuild();
    void buildActions(QVBoxLayout *column);
    void showProgress(double fraction);

    std::unique_ptr<UpdateService> service_;
    UpdateManager *manager_;
    std::optional<UpdateInfo> info_;
    std::optional<WhatsNew> changes_;
    bool checking_ = true;
    QWidget *body_ = nullptr;
    // What the action area was last built for, so a chunk only moves the bar.
    std::optional<UpdatePhase> builtPhase_;
    QPointer<QProgressBar> progressBar_;
    QPointer<QLabel> phaseLabel_;
};

} // namespace quillon
