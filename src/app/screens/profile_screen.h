#pragma once
// The settings and account section: sync now with the time of the last sync, rescan, the sync
// targets (Google Drive, Yandex Disk and a folder on this computer), the auto-sync period, the
// colour theme, the edit-mode switch, the storage figures with media cache clearing and the
// eviction threshold, the sync and trash screens, the version, the update check and the
// licences. Every setting goes through an operation of the application state, which stores it
// and notifies; the screen follows every notification.
#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "widgets/cloud_card.h"
#include "widgets/setting_row.h"
#include "widgets/swatch_row.h"
#include "widgets/toggle_switch.h"

class QComboBox;
class QShortcut;
class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace quillon {

class AppState;

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    // The theme's seed colours, as 32-bit ARGB.
    static constexpr std::array<uint32_t, 7> kSwatches{0xFF4C7DF0, 0xFF4F46E5, 0xFF0D9488, 0xFF16A34A,
                                                       0xFFF59E0B, 0xFFDC2626, 0xFF9333EA};
    // The auto-sync periods offered, in minutes (0: off).
    static constexpr std::array<int, 5> kIntervals{0, 5, 15, 30, 60};
    // The eviction threshold's slider: 7 to 365 days in 51 steps.
    static constexpr int kThresholdMin = 7;
    static constexpr int kThresholdMax = 365;
    static constexpr int kThresholdSteps = 51;
    static int thresholdForStep(int step);
    static int stepForThreshold(int days);

    explicit ProfileScreen(AppState &state, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    // ms since the epoch as local "yyyy-MM-dd HH:mm"; none gives the fallback.
    static QString formatTs(std::optional<int64_t> ms, const QString &fallback);

    // The commands of the rows.
    QCoro::Task<void> syncNow();
    QCoro::Task<void> rescan();
    QCoro::Task<void> recalcStorage();
    QCoro::Task<void> clearCache();
    QCoro::Task<void> handleGoogle();
    QCoro::Task<void> handleYandex();
    QCoro::Task<void> handleFolder();

    // Replaceable for tests: the folder dialog (none when cancelled) and the merge question.
    void setFolderChooser(std::function<QCoro::Task<std::optional<QString>>()> chooser)
    {
        chooseFolder_ = std::move(chooser);
    }
    void setMergeAsker(std::function<QCoro::Task<bool>()> asker) { askMerge_ = std::move(asker); }

    // What the screen shows, for tests.
    const QString &versionText() const { return versionText_; }
    std::optional<std::pair<int64_t, int64_t>> storage() const { return storage_; }
    QString lastSyncText() const;
    QString storageText() const;
    SettingRow *row(const QString &name) const;
    CloudCard *card(const QString &cloudId) const;
    QComboBox *intervalBox() const { return interval_; }
    QSlider *thresholdSlider() const { return threshold_; }
    SwatchRow *swatches() const { return swatches_; }
    ToggleSwitch *openInEditSwitch() const { return openInEdit_; }
    QToolButton *recalcButton() const { return recalc_; }
    QScrollArea *scrollArea() const { return scroll_; }

Q_SIGNALS:
    // The storage figures were recalculated (also when the screen closed meanwhile).
    void storageKnown();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void applyTheme();
    // Shows the application state's values.
    void refresh();
    void showStorage();
    // After a connection: the merge question, then the merge of the local library into the
    // newly connected target.
    QCoro::Task<void> offerMerge();
    QCoro::Task<std::optional<QString>> chooseFolderWithDialog();
    QCoro::Task<bool> askMergeWithDialog();
    // The Yandex sign-in screen over this one until it is done: its token, or none.
    QCoro::Task<std::optional<QString>> signInToYandex();

    AppState &state_;
    std::function<QCoro::Task<std::optional<QString>>()> chooseFolder_;
    std::function<QCoro::Task<bool>()> askMerge_;
    std::optional<std::pair<int64_t, int64_t>> storage_;
    QString versionText_;
    bool syncing_ = false;
    bool clearing_ = false;

    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    SettingRow *syncRow_ = nullptr;
    SettingRow *rescanRow_ = nullptr;
    CloudCard *googleCard_ = nullptr;
    CloudCard *yandexCard_ = nullptr;
    CloudCard *folderCard_ = nullptr;
    QShortcut *cancelSignIn_ = nullptr; // Escape while the Google sign-in waits for the browser
    SettingRow *intervalRow_ = nullptr;
    QComboBox *interval_ = nullptr;
    SwatchRow *swatches_ = nullptr;
    SettingRow *openInEditRow_ = nullptr;
    ToggleSwitch *openInEdit_ = nullptr;
    SettingRow *storageRow_ = nullptr;
    QToolButton *recalc_ = nullptr;
    SettingRow *clearRow_ = nullptr;
    SettingRow *thresholdRow_ = nullptr;
    QSlider *threshold_ = nullptr;
    QLabel *thresholdValue_ = nullptr;
    SettingRow *versionRow_ = nullptr;
    QList<QLabel *> headings_;
};

} // namespace quillon
