/*
 * Shows the profile and settings page: a scrollable, centred column of setting rows and cloud
 * cards. refresh() copies AppState into every control and runs again on each AppState::changed,
 * while user input writes back only when the value really differs. Clicks start coroutine commands
 * without awaiting them; each keeps a QPointer, returns early if the screen was destroyed while it
 * waited, re-enables its control and reports failures in a snackbar. Folder choice and the merge
 * question go through replaceable function members whose defaults open dialogs, and every new
 * connection ends with offerMerge().
 */
#include "screens/profile_screen.h"

#include <QPushButton>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "screens/navigator.h"
#include "state/app_state.h"
#include "theme/material_theme.h"
#include "util/cloud_errors.h"
#include "util/config.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/log.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_await.h"
#include "widgets/material_icons.h"
#include "widgets/snackbar.h"
#include "widgets/top_bar.h"

namespace quillon {

namespace {

// The text of the exception being handled, for a connection or sync that failed. A sign-in a
// service refused (revoked, expired) says so in words, with the service's own answer below it
// for the record; anything else shows its own text.
QString cloudFailureText()
{
    // A bare throw rethrows the exception being handled so its type can be inspected; calling this
    // outside a catch handler has no exception to rethrow and ends the program.
    try {
        throw;
    } catch (const CloudHttpError &e) {
        // Only a refused sign-in gets the worded message; any other CloudHttpError, and any other
        // exception, falls through to currentExceptionText().
        if (e.refusesSignIn()) {
            const AppL10n &t = AppL10n::of();
            const QString service =
                e.cloudId() == QLatin1String("yandex-disk") ? t.cloudYandex() : QStringLiteral("Google Drive");
            return t.cloudSignInRefused(service) + QLatin1Char('\n') + e.text();
        }
    } catch (...) {
    }
    return currentExceptionText();
}

// The widest the list grows; wider panes centre it.
constexpr int kMaxColumnWidth = 760;

QString megabytes(int64_t bytes)
{
    // Bytes to mebibytes with one decimal in the user's locale: 1572864 bytes is 1572864 / 1048576
    // = 1.5, shown as "1.5" or "1,5".
    return QLocale().toString(double(bytes) / 1024.0 / 1024.0, 'f', 1);
}

QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionHeading"));
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(20, 16, 20, 4);
    return label;
}

} // namespace

int ProfileScreen::thresholdForStep(int step)
{
    // Maps slider steps 0..kThresholdSteps linearly onto kThresholdMin..kThresholdMax days,
    // rounded to the nearest day, so step 0 gives kThresholdMin and the last step gives
    // kThresholdMax.
    const double span = double(kThresholdMax - kThresholdMin);
    return int(std::lround(kThresholdMin + step * span / kThresholdSteps));
}

int ProfileScreen::stepForThreshold(int days)
{
    const double span = double(kThresholdMax - kThresholdMin);
    // The inverse mapping, rounded to the nearest step and clamped, so a stored day count outside
    // the range pins the slider to an end. A round trip may not give back the same days, which is
    // why refresh() shows the label from the state and not from the slider.
    const long step = std::lround((days - kThresholdMin) * kThresholdSteps / span);
    return int(std::clamp<long>(step, 0, kThresholdSteps));
}

QString ProfileScreen::formatTs(std::optional<int64_t> ms, const QString &fallback)
{
    if (!ms)
        return fallback;
    // Local time with a fixed pattern, independent of the locale; with no timestamp the caller's
    // fallback text is returned.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

ProfileScreen::ProfileScreen(AppState &state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("profileScreen"));
    versionText_ = QStringLiteral("…");
    // The defaults open dialogs; since these are function members, other code can replace them
    // without changing the handlers that call them.
    chooseFolder_ = [this] { return chooseFolderWithDialog(); };
    askMerge_ = [this] { return askMergeWithDialog(); };
    buildUi();
    refresh();
    connect(&state_, &AppState::changed, this, &ProfileScreen::refresh);

    // On opening: the storage figures, and the version once the package information is read.
    startDetached(recalcStorage(), log::task, "recalcStorage");
    QPointer<ProfileScreen> self(this);
    // The version text is built after the constructor has returned; until then the version row
    // shows the ellipsis set above, and buildRevision is cut to nine characters.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->versionText_ = config::appVersion() + QStringLiteral("+") + config::buildNumber() + QStringLiteral(" (") +
                             QStringLiteral("prod") + QStringLiteral(", ") + config::buildRevision().left(9) +
                             QStringLiteral(")");
        self->refresh();
    });
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::buildUi()
{
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TopBar(t.tabProfile(), this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("profileScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("surfacePane"));
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(8, 0, 8, 24);
    // The column takes the pane's width up to its maximum; wider panes centre it.
    auto *columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(kMaxColumnWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    // Stretches of 1 on each side against 100 for the column let it take nearly all the width
    // until its maximum, after which the two stretches share the rest equally and centre it.
    centre->addWidget(columnWidget, 100);
    centre->addStretch(1);
    column_ = new QVBoxLayout(columnWidget);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    scroll_->setWidget(page);
    layout->addWidget(scroll_, 1);

    auto addRow = [this](SettingRow *row, const char *name) {
        row->setObjectName(QString::fromLatin1(name));
        column_->addWidget(row);
        return row;
    };
    auto addDivider = [this, columnWidget] {
        QWidget *line = makeDivider(Qt::Horizontal, columnWidget);
        line->setContentsMargins(16, 0, 16, 0);
        column_->addSpacing(8);
        column_->addWidget(line);
        column_->addSpacing(8);
    };
    auto heading = [this, columnWidget](const QString &text) {
        QLabel *label = sectionHeading(text, columnWidget);
        headings_ << label;
        column_->addWidget(label);
    };
    auto run = [this](auto command, const char *what) {
        // Each click starts a fresh run of the command; the commands stop overlap themselves,
        // syncNow through syncing_ and the others by disabling their own control while they run.
        return [this, command, what] { startDetached((this->*command)(), log::task, what); };
    };

    // Sync now and rescan.
    syncRow_ = addRow(new SettingRow(QStringLiteral("sync"), t.syncNow(), columnWidget), "syncNowRow");
    syncRow_->setClickable(true);
    connect(syncRow_, &SettingRow::clicked, this, run(&ProfileScreen::syncNow, "syncNow"));
    rescanRow_ = addRow(new SettingRow(QStringLiteral("manage_search"), t.rescan(), columnWidget), "rescanRow");
    rescanRow_->setClickable(true);
    connect(rescanRow_, &SettingRow::clicked, this, run(&ProfileScreen::rescan, "rescan"));
    addDivider();

    // The sync targets.
    heading(t.profileClouds());
    auto addCard = [this, columnWidget](CloudCard *card) {
        auto *holder = new QWidget(columnWidget);
        auto *l = new QVBoxLayout(holder);
        l->setContentsMargins(16, 4, 16, 4);
        card->setParent(holder);
        l->addWidget(card);
        column_->addWidget(holder);
        return card;
    };
    googleCard_ = addCard(new CloudCard(QStringLiteral("google-drive"), QStringLiteral("cloud"),
                                        QStringLiteral("Google Drive"), columnWidget));
    connect(googleCard_, &CloudCard::buttonClicked, this, run(&ProfileScreen::handleGoogle, "handleGoogle"));
    // The browser sign-in waits up to five minutes for the user; Cancel (or Escape) ends it now.
    connect(googleCard_, &CloudCard::cancelClicked, this, [this] { state_.cancelGoogleSignIn(); });
    // Escape is enabled only while a Google sign-in is under way (see handleGoogle), and
    // WidgetWithChildrenShortcut makes it fire only while focus is inside this screen.
    cancelSignIn_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelSignIn_->setContext(Qt::WidgetWithChildrenShortcut);
    cancelSignIn_->setEnabled(false);
    connect(cancelSignIn_, &QShortcut::activated, this, [this] { state_.cancelGoogleSignIn(); });
    yandexCard_ = addCard(new CloudCard(QStringLiteral("yandex-disk"), QStringLiteral("cloud"), t.cloudYandex(),
                                        columnWidget));
    connect(yandexCard_, &CloudCard::buttonClicked, this, run(&ProfileScreen::handleYandex, "handleYandex"));
    folderCard_ = addCard(new CloudCard(QStringLiteral("local-folder"), QStringLiteral("folder_shared"),
                                        t.cloudFolder(), columnWidget));
    connect(folderCard_, &CloudCard::buttonClicked, this, run(&ProfileScreen::handleFolder, "handleFolder"));
    addDivider();

    // Auto-sync period.
    intervalRow_ = addRow(new SettingRow(QStringLiteral("schedule"), t.syncInterval(), columnWidget), "intervalRow");
    interval_ = new QComboBox;
    interval_->setObjectName(QStringLiteral("intervalBox"));
    for (int minutes : kIntervals)
        interval_->addItem(minutes == 0 ? t.syncOff() : t.everyNMinutes(QLocale().toString(minutes)), minutes);
    interval_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    intervalRow_->setTrailing(interval_);
    // activated is emitted only for a user's choice, not for refresh()'s setCurrentIndex, so
    // mirroring the state never writes it back; an equal value is skipped too.
    connect(interval_, &QComboBox::activated, this, [this](int index) {
        const int minutes = interval_->itemData(index).toInt();
        if (minutes != state_.syncIntervalMinutes())
            state_.setSyncIntervalMinutes(minutes);
    });

    // Theme.
    auto *themeRow = addRow(new SettingRow(QStringLiteral("palette"), t.themeTitle(), columnWidget), "themeRow");
    swatches_ = new SwatchRow(std::vector<uint32_t>(kSwatches.begin(), kSwatches.end()));
    themeRow->setBelow(swatches_);
    connect(swatches_, &SwatchRow::picked, this, [this](uint32_t argb) {
        // Writes only a different colour, so picking the current swatch again causes no state
        // change.
        if (argb != state_.themeSeedArgb())
            state_.setThemeSeed(argb);
    });

    // Open in edit mode.
    openInEditRow_ = addRow(new SettingRow(QStringLiteral("edit_note"), t.openInEdit(), columnWidget), "openInEditRow");
    openInEdit_ = new ToggleSwitch;
    openInEditRow_->setTrailing(openInEdit_);
    openInEditRow_->setClickable(true);
    connect(openInEditRow_, &SettingRow::clicked, openInEdit_, &ToggleSwitch::toggle);
    connect(openInEdit_, &ToggleSwitch::toggled, this, [this](bool on) { state_.setOpenInEdit(on); });
    addDivider();

    // Storage.
    heading(t.storageTitle());
    storageRow_ = addRow(new SettingRow(QStringLiteral("storage"), QStringLiteral("…"), columnWidget), "storageRow");
    recalc_ = new QToolButton;
    recalc_->setObjectName(QStringLiteral("storageRecalc"));
    recalc_->setProperty("variant", QStringLiteral("icon"));
    recalc_->setAutoRaise(true);
    recalc_->setIconSize(QSize(24, 24));
    recalc_->setToolTip(t.storageRecalc());
    recalc_->setAccessibleName(t.storageRecalc());
    storageRow_->setTrailing(recalc_);
    connect(recalc_, &QToolButton::clicked, this, run(&ProfileScreen::recalcStorage, "recalcStorage"));
    clearRow_ = addRow(new SettingRow(QStringLiteral("cleaning_services"), t.storageClearCache(), columnWidget),
                       "clearCacheRow");
    clearRow_->setClickable(true);
    connect(clearRow_, &SettingRow::clicked, this, run(&ProfileScreen::clearCache, "clearCache"));
    thresholdRow_ = addRow(new SettingRow(QStringLiteral("auto_delete"), t.mediaThresholdLabel(), columnWidget),
                           "thresholdRow");
    auto *sliderLine = new QWidget;
    auto *sliderLayout = new QHBoxLayout(sliderLine);
    sliderLayout->setContentsMargins(0, 0, 0, 0);
    sliderLayout->setSpacing(12);
    threshold_ = new QSlider(Qt::Horizontal, sliderLine);
    threshold_->setObjectName(QStringLiteral("thresholdSlider"));
    threshold_->setRange(0, kThresholdSteps);
    threshold_->setPageStep(4);
    thresholdValue_ = new QLabel(sliderLine);
    thresholdValue_->setObjectName(QStringLiteral("thresholdValue"));
    // The label is kept at least as wide as four digits, so the slider does not shift as the day
    // count changes width.
    thresholdValue_->setMinimumWidth(QFontMetrics(thresholdValue_->font()).horizontalAdvance(QStringLiteral("0000")));
    thresholdValue_->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    sliderLayout->addWidget(threshold_, 1);
    sliderLayout->addWidget(thresholdValue_);
    thresholdRow_->setBelow(sliderLine);
    // valueChanged fires for drags, keys and clicks; refresh() sets the slider under a
    // QSignalBlocker, so this handler only runs for user input and never writes the state back.
    connect(threshold_, &QSlider::valueChanged, this, [this](int step) {
        const int days = thresholdForStep(step);
        thresholdValue_->setText(QLocale().toString(days));
        threshold_->setToolTip(QLocale().toString(days));
        if (days != state_.mediaThresholdDays())
            state_.setMediaThresholdDays(days);
    });
    addDivider();

    // The sync and trash screens, the version and the licences.
    auto *syncScreenRow = addRow(new SettingRow(QStringLiteral("cloud_sync"), t.tabSync(), columnWidget), "syncScreenRow");
    syncScreenRow->setClickable(true);
    connect(syncScreenRow, &SettingRow::clicked, this, [this] { navigator::sync(this, state_); });
    auto *trashRow = addRow(new SettingRow(QStringLiteral("delete"), t.tabTrash(), columnWidget), "trashRow");
    trashRow->setClickable(true);
    connect(trashRow, &SettingRow::clicked, this, [this] { navigator::trash(this, state_); });
    addDivider();
    versionRow_ = addRow(new SettingRow(QStringLiteral("info"), t.profileVersion(versionText_), columnWidget), "versionRow");
    auto *updateRow = addRow(new SettingRow(QStringLiteral("system_update"), t.profileCheckUpdates(), columnWidget),
                             "updateRow");
    updateRow->setClickable(true);
    connect(updateRow, &SettingRow::clicked, this, [this] { navigator::update(this); });
    auto *licensesRow = addRow(new SettingRow(QStringLiteral("gavel"), t.profileLicenses(), columnWidget), "licensesRow");
    licensesRow->setClickable(true);
    connect(licensesRow, &SettingRow::clicked, this, [this] { navigator::licenses(this, versionText_); });
    column_->addStretch(1);
    applyTheme();
}

void ProfileScreen::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    // Headings are kept in headings_ so a theme change can recolour them with the new primary
    // colour.
    for (QLabel *h : std::as_const(headings_))
        h->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 500;").arg(c.primary.name()));
    recalc_->setIcon(materialIcons::icon(QStringLiteral("refresh"), c.onSurfaceVariant));
}

void ProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change means the theme changed, so headings and the refresh icon are redrawn in
    // the new colours.
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

QString ProfileScreen::lastSyncText() const
{
    const AppL10n &t = AppL10n::of();
    return t.lastSync(formatTs(state_.lastSyncAt(), t.neverSynced()));
}

QString ProfileScreen::storageText() const
{
    // Until the first count succeeds storage_ is empty and the row shows an ellipsis; afterwards
    // the first figure is a plain number and the second is shown as megabytes.
    if (!storage_)
        return QStringLiteral("…");
    return AppL10n::of().storageSummary(QLocale().toString(qlonglong(storage_->first)), megabytes(storage_->second));
}

void ProfileScreen::refresh()
{
    const AppL10n &t = AppL10n::of();
    syncRow_->setSubtitle(lastSyncText());
    syncRow_->setEnabled(!syncing_);

    googleCard_->setConnected(state_.googleConnected());
    yandexCard_->setConnected(state_.yandexConnected());
    const QString folder = state_.syncFolder();
    const bool folderChosen = !folder.isEmpty();
    folderCard_->setConnected(folderChosen);
    folderCard_->setDetail(folderChosen ? QDir::toNativeSeparators(folder) : t.cloudFolderHint());
    // A folder that was chosen but is not connected now gets a status line saying it is missing.
    if (folderChosen && !state_.syncFolderConnected())
        folderCard_->setStatus(t.cloudFolderMissing());

    // A value stored outside the offered ones is shown as it is.
    const int minutes = state_.syncIntervalMinutes();
    int index = interval_->findData(minutes);
    // A stored minute count that is not among kIntervals is appended as an extra item so it can be
    // shown; on the next refresh findData finds it, so it is added only once.
    if (index < 0) {
        interval_->addItem(minutes == 0 ? t.syncOff() : t.everyNMinutes(QLocale().toString(minutes)), minutes);
        index = interval_->count() - 1;
    }
    interval_->setCurrentIndex(index);

    swatches_->setCurrent(state_.themeSeedArgb());
    openInEdit_->setChecked(state_.openInEdit());

    showStorage();
    // The cache can be cleared where the files can be fetched again: Yandex Disk or the
    // folder on this computer.
    clearRow_->setEnabled(!clearing_ && (state_.yandexConnected() || state_.syncFolderConnected()));

    const int days = state_.mediaThresholdDays();
    // The slider is not moved under a user who is dragging it, and the blocker keeps the
    // programmatic move from triggering the handler that writes to the state.
    if (!threshold_->isSliderDown()) {
        const QSignalBlocker block(threshold_);
        threshold_->setValue(stepForThreshold(days));
    }
    thresholdValue_->setText(QLocale().toString(days));
    threshold_->setToolTip(QLocale().toString(days));

    // The version row is updated here because versionText_ is only filled in after the
    // constructor's first refresh.
    versionRow_->setTitle(t.profileVersion(versionText_));
}

void ProfileScreen::showStorage() { storageRow_->setTitle(storageText()); }

QCoro::Task<void> ProfileScreen::syncNow()
{
    // A second click while a sync runs does nothing; refresh() also disables the sync row while
    // syncing_ is set.
    if (syncing_)
        co_return;
    QPointer<ProfileScreen> self(this);
    syncing_ = true;
    refresh();
    QString error;
    try {
        auto syncing = state_.manualSync();
        // Any exception is turned into snackbar text, so a failed sync still clears syncing_ and
        // re-enables the row.
        co_await std::move(syncing);
    } catch (...) {
        error = cloudFailureText();
    }
    // The screen can be destroyed while the sync runs; after that, members must not be touched.
    if (!self)
        co_return;
    syncing_ = false;
    refresh();
    if (!error.isEmpty())
        Snackbar::showMessage(this, error);
}

QCoro::Task<void> ProfileScreen::rescan()
{
    QPointer<ProfileScreen> self(this);
    rescanRow_->setEnabled(false);
    // On success the snackbar repeats the rescan label; on failure it shows the error text
    // instead.
    QString message = AppL10n::of().rescan();
    try {
        auto rescanning = state_.rescanLibrary();
        co_await std::move(rescanning);
    } catch (...) {
        message = currentExceptionText();
    }
    if (!self)
        co_return;
    rescanRow_->setEnabled(true);
    Snackbar::showMessage(this, message);
}

QCoro::Task<void> ProfileScreen::recalcStorage()
{
    QPointer<ProfileScreen> self(this);
    recalc_->setEnabled(false);
    std::optional<std::pair<int64_t, int64_t>> figures;
    QString error;
    try {
        auto counting = state_.libraryStats();
        figures = co_await std::move(counting);
    } catch (...) {
        error = currentExceptionText();
    }
    if (!self)
        co_return;
    recalc_->setEnabled(true);
    // A failed count keeps the previous figures, if any, rather than clearing the row.
    if (figures)
        storage_ = figures;
    showStorage();
    if (!error.isEmpty())
        Snackbar::showMessage(this, error);
    // storageKnown is emitted after every count, whether it succeeded or failed.
    Q_EMIT storageKnown();
}

QCoro::Task<void> ProfileScreen::clearCache()
{
    QPointer<ProfileScreen> self(this);
    auto asking = confirmAction(this, AppL10n::of().storageClearConfirm(), true);
    const bool confirmed = co_await std::move(asking);
    // Nothing is cleared unless the user confirms and the screen still exists.
    if (!self || !confirmed)
        co_return;
    clearing_ = true;
    // refresh() disables the clear row while clearing_ is set, so a second clear cannot start.
    refresh();
    QString message;
    try {
        auto clearing = state_.clearMediaCache();
        const int64_t freed = co_await std::move(clearing);
        message = AppL10n::of().storageFreed(megabytes(freed));
    } catch (...) {
        message = currentExceptionText();
    }
    if (!self)
        co_return;
    clearing_ = false;
    refresh();
    Snackbar::showMessage(this, message);
    // The figures are recounted after every clear, successful or not; recalcStorage checks for a
    // destroyed screen itself.
    auto recounting = recalcStorage();
    co_await std::move(recounting);
}

QCoro::Task<void> ProfileScreen::handleGoogle()
{
    // Connected: the button disconnects. Otherwise the browser sign-in runs, then the merge
    // question. A failure (not configured, sign-in refused, no network) is shown; a sign-in the
    // user cancelled is not a failure and shows nothing.
    QPointer<ProfileScreen> self(this);
    const bool connected = state_.googleConnected();
    // The card goes busy for both directions; the second argument is true only when a sign-in
    // starts.
    googleCard_->setBusy(true, !connected);
    cancelSignIn_->setEnabled(!connected);
    QString error;
    bool cancelled = false;
    try {
        if (connected) {
            auto disconnecting = state_.disconnectGoogleDrive();
            co_await std::move(disconnecting);
        } else {
            auto connecting = state_.connectGoogleDrive();
            co_await std::move(connecting);
        }
    } catch (const SignInCancelled &) {
        cancelled = true; // back to "not connected", quietly
    } catch (...) {
        error = cloudFailureText();
    }
    if (!self)
        co_return;
    // Escape is disarmed and the card released on every ending, including cancel and failure.
    cancelSignIn_->setEnabled(false);
    googleCard_->setBusy(false);
    if (cancelled)
        co_return;
    if (!error.isEmpty()) {
        Snackbar::showMessage(this, error);
        co_return;
    }
    // The merge question follows only a new connection, never a disconnect.
    if (!connected) {
        auto merging = offerMerge();
        co_await std::move(merging);
    }
}

QCoro::Task<void> ProfileScreen::handleYandex()
{
    // Connected: the button disconnects. Otherwise Yandex's sign-in screen runs; with a token
    // the state checks it against the service before storing it, then the merge question.
    // Going back from the sign-in does nothing; a rejected token is shown.
    QPointer<ProfileScreen> self(this);
    const bool connected = state_.yandexConnected();
    yandexCard_->setBusy(true);
    QString error;
    try {
        if (connected) {
            auto disconnecting = state_.disconnectYandexDisk();
            co_await std::move(disconnecting);
        } else {
            auto signingIn = signInToYandex();
            const std::optional<QString> token = co_await std::move(signingIn);
            if (!self)
                co_return;
            // No token means the user went back from the sign-in; the card is released here
            // because the common path below is skipped.
            if (!token) {
                yandexCard_->setBusy(false);
                co_return;
            }
            // The token is checked against the service inside connectYandexDisk; a rejection
            // arrives as an exception and is shown by the handler below.
            auto connecting = state_.connectYandexDisk(*token);
            co_await std::move(connecting);
        }
    } catch (...) {
        error = cloudFailureText();
    }
    if (!self)
        co_return;
    yandexCard_->setBusy(false);
    if (!error.isEmpty()) {
        Snackbar::showMessage(this, error);
        co_return;
    }
    if (!connected) {
        auto merging = offerMerge();
        co_await std::move(merging);
    }
}

QCoro::Task<std::optional<QString>> ProfileScreen::signInToYandex()
{
    co_return co_await navigator::yandexSignIn(this);
}

QCoro::Task<void> ProfileScreen::handleFolder()
{
    QPointer<ProfileScreen> self(this);
    // A folder already set is disconnected at once, with no busy state and no confirmation.
    if (!state_.syncFolder().isEmpty()) {
        state_.disconnectSyncFolder();
        co_return;
    }
    folderCard_->setBusy(true);
    auto choosing = chooseFolder_();
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self)
        co_return;
    // A cancelled dialog or an empty path is treated the same: the card is released and nothing is
    // connected.
    if (!chosen || chosen->isEmpty()) {
        folderCard_->setBusy(false);
        co_return;
    }
    QString error;
    try {
        auto connecting = state_.connectSyncFolder(*chosen);
        co_await std::move(connecting);
    } catch (...) {
        error = currentExceptionText();
    }
    if (!self)
        co_return;
    folderCard_->setBusy(false);
    if (!error.isEmpty()) {
        Snackbar::showMessage(this, error);
        co_return;
    }
    // Reached only after the folder connected without error.
    auto merging = offerMerge();
    co_await std::move(merging);
}

QCoro::Task<void> ProfileScreen::offerMerge()
{
    QPointer<ProfileScreen> self(this);
    auto asking = askMerge_();
    const bool merge = co_await std::move(asking);
    if (!self || !merge)
        co_return;
    // The library is rescanned under the sync lock, then a sync uploads it to the new target;
    // the state logs a failure.
    QString error;
    try {
        auto merging = state_.mergeLocalIntoCloud();
        co_await std::move(merging);
    } catch (...) {
        error = currentExceptionText();
    }
    // The merge can outlive the screen, so the error is shown only if the screen still exists.
    if (self && !error.isEmpty())
        Snackbar::showMessage(this, error);
}

QCoro::Task<std::optional<QString>> ProfileScreen::chooseFolderWithDialog()
{
    // Read after it closed, then deleted: the chosen path lives in the dialog.
    auto *dialog = new QFileDialog(this, AppL10n::of().cloudFolderChoose());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QPointer<QFileDialog> guard(dialog);
    auto waiting = awaitDialog(dialog);
    const int result = co_await std::move(waiting);
    // If the dialog was destroyed while waiting, no path can be read and the choice counts as
    // cancelled.
    if (!guard)
        co_return std::nullopt;
    const QStringList chosen = guard->selectedFiles();
    // The path is read before deletion is scheduled, and the dialog is deleted later whether it
    // was accepted or not.
    guard->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    // In Directory mode the first selected entry is the chosen folder.
    co_return chosen.constFirst();
}

QCoro::Task<bool> ProfileScreen::askMergeWithDialog()
{
    co_return co_await confirmAction(this, AppL10n::of().mergeLocalLibraryPrompt(), false);
}

// Rows are found by the object names addRow gave them, e.g. "syncNowRow" or "thresholdRow".
SettingRow *ProfileScreen::row(const QString &name) const { return findChild<SettingRow *>(name); }

CloudCard *ProfileScreen::card(const QString &cloudId) const
{
    // Matches one of the three cards by cloud id, such as "google-drive"; an unknown id gives
    // nullptr.
    for (CloudCard *c : {googleCard_, yandexCard_, folderCard_})
        if (c->cloudId() == cloudId)
            return c;
    return nullptr;
}

} // namespace quillon
