/*
 * Checks for a newer build when it opens and shows the result, the changes the new version brings
 * and the progress of downloading it. The constructor creates the UpdateManager and starts check,
 * which asks UpdateService and then fetches the change list for the version found. All display
 * goes through rebuild, which throws away the body's column and builds it again from checking_,
 * info_, changes_ and the manager's phase; buildActions adds the part that depends on the phase.
 * While a download runs, rebuild only moves the bar and label through showProgress. The destructor
 * disconnects from the manager and disposes of the service and the manager.
 */
#include "screens/update_screen.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "screens/navigator.h"
#include "util/config.h"
#include "widgets/material_icons.h"
#include "widgets/progress_ring.h"
#include "widgets/top_bar.h"
#include "widgets/whats_new_dialog.h"

namespace quillon {

namespace {

// The 48-pixel icon is drawn in the primary colour at the parent's device pixel ratio, so it stays
// sharp on high-density screens.
QLabel *iconLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(materialIcons::pixmap(name, 48, MaterialTheme::scheme().primary, parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Plain text format keeps release notes and error texts from being read as rich text, and word
// wrap lets long ones break inside the column.
QLabel *centred(const QString &text, QWidget *parent, const char *objectName)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Reads the "site_url" setting, falling back to the address given here when it is not set.
QString UpdateScreen::siteUrl()
{
    return config::value(QStringLiteral("site_url"), QStringLiteral("https://quillon.app"));
}

UpdateScreen::UpdateScreen(QWidget *parent, UpdateManager::Opener opener)
    : QWidget(parent), service_(std::make_unique<UpdateService>())
{
    setObjectName(QStringLiteral("updateScreen"));
    // Without an opener, a downloaded package is opened as a local file through QDesktopServices.
    if (!opener)
        opener = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    manager_ = new UpdateManager(std::move(opener), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TopBar(AppL10n::of().profileCheckUpdates(), this);
    bar->addNavigation(QString());
    connect(bar, &TopBar::navigationClicked, this, [this] { navigator::close(this); });
    layout->addWidget(bar);
    // The body sits in a scroll area so a long change list or narrow window can scroll; rebuild
    // puts its layout on body_.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    body_ = new QWidget(scroll);
    scroll->setWidget(body_);
    layout->addWidget(scroll, 1);
    // Every notification of the manager redraws the action area.
    connect(manager_, &UpdateManager::changed, this, &UpdateScreen::rebuild);
    // check starts at once and runs up to its first await; it calls rebuild itself, so the spinner
    // shows straight away.
    rebuild();
    check();
}

UpdateScreen::~UpdateScreen()
{
    // Disconnecting first means nothing the manager emits while being disposed can reach rebuild.
    disconnect(manager_, nullptr, this, nullptr);
    service_->dispose();
    manager_->dispose();
}

// Sets checking_ and clears the old change list so the spinner shows, then awaits the service.
// After every await the QPointer is checked before any member is touched.
QCoro::Task<void> UpdateScreen::check()
{
    QPointer<UpdateScreen> self(this);
    checking_ = true;
    changes_.reset();
    rebuild();
    UpdateInfo found = co_await service_->check();
    if (!self)
        co_return;
    info_ = found;
    checking_ = false;
    rebuild();
    // Without an update, or without a version to ask about, no change list is fetched.
    if (!found.available || found.version.isEmpty())
        co_return;
    const QString language = AppL10n::of().language();
    std::optional<WhatsNew> changes = co_await fetchWhatsNew(found.version, language);
    // When no change list arrives, changes_ stays empty and rebuild falls back to the notes in
    // info_.
    if (!self || !changes)
        co_return;
    changes_ = std::move(changes);
    rebuild();
}

void UpdateScreen::rebuild()
{
    // A received chunk only moves the bar and the percentage; the column stays.
    if (builtPhase_ == UpdatePhase::downloading && manager_->phase() == UpdatePhase::downloading && progressBar_ &&
        phaseLabel_ && !checking_) {
        // Only this path keeps the existing widgets; it needs the bar and label still alive, which
        // the QPointers confirm.
        showProgress(manager_->progress());
        return;
    }
    builtPhase_ = manager_->phase();
    // The body is rebuilt from the state; the old widgets go with their layout.
    QWidget *old = body_->findChild<QWidget *>(QStringLiteral("updateColumn"), Qt::FindDirectChildrenOnly);
    delete body_->layout();
    delete old;
    auto *outer = new QVBoxLayout(body_);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *columnWidget = new QWidget(body_);
    columnWidget->setObjectName(QStringLiteral("updateColumn"));
    columnWidget->setMaximumWidth(560);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The column takes the whole width up to 560 and stays centred: the stretches share
    // only what is left over.
    auto *across = new QHBoxLayout;
    across->addStretch(1);
    // With stretch factors of 1, 1000 and 1 the column gets nearly all the width up to its 560
    // maximum, and the side stretches share the rest.
    across->addWidget(columnWidget, 1000);
    across->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(across);
    outer->addStretch(1);

    const AppL10n &t = AppL10n::of();
    const ColorScheme &scheme = MaterialTheme::scheme();
    // While checking, the column holds only the spinner and its text, with no actions or site
    // button.
    if (checking_) {
        column->addWidget(new ProgressRing(40, 4, columnWidget), 0, Qt::AlignHCenter);
        column->addWidget(centred(t.updateChecking(), columnWidget, "updateStatus"));
        return;
    }
    // No result yet, or a result with no update, shows the up-to-date state.
    if (!info_ || !info_->available) {
        column->addWidget(iconLabel(QStringLiteral("check_circle"), columnWidget));
        column->addWidget(centred(t.updateUpToDate(), columnWidget, "updateStatus"));
        return;
    }
    column->addWidget(iconLabel(QStringLiteral("system_update"), columnWidget));
    QLabel *title = centred(t.updateAvailable(info_->version), columnWidget, "updateStatus");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    title->setFont(titleFont);
    column->addWidget(title);

    if (changes_) {
        // At most 520 wide and 260 high; shorter lists take only the height they need.
        auto *scroll = new QScrollArea(columnWidget);
        scroll->setObjectName(QStringLiteral("updateChanges"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        QWidget *list = makeChangeList(changes_->items, true, scroll);
        scroll->setWidget(list);
        scroll->setMaximumWidth(520);
        // The list's height is measured at 500 wide, and sizeHint is used when the layout does not
        // report a width-dependent height. A wanted height of 180 gives 180, while 400 is capped
        // at 260 and the area scrolls.
        const int wanted = list->layout()->totalHeightForWidth(500);
        scroll->setFixedHeight(std::min(260, wanted > 0 ? wanted : list->sizeHint().height()));
        column->addWidget(scroll);
    } else if (!info_->notes.isEmpty()) {
        QLabel *notes = centred(info_->notes, columnWidget, "updateNotes");
        QFont small = notes->font();
        small.setPointSizeF(small.pointSizeF() * 0.92);
        notes->setFont(small);
        column->addWidget(notes);
    }

    buildActions(column);

    auto *site = new QPushButton(materialIcons::icon(QStringLiteral("language"), scheme.primary, 18), t.openSite(),
                                 columnWidget);
    site->setObjectName(QStringLiteral("openSiteButton"));
    site->setProperty("variant", QStringLiteral("text"));
    // siteUrl is read at click time, so the current setting is used.
    connect(site, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(siteUrl())); });
    column->addWidget(site, 0, Qt::AlignHCenter);
}

void UpdateScreen::buildActions(QVBoxLayout *column)
{
    const AppL10n &t = AppL10n::of();
    QWidget *parent = column->parentWidget();
    const auto installButton = [&] {
        auto *install = new QPushButton(
            materialIcons::icon(QStringLiteral("download"), MaterialTheme::scheme().onPrimary, 18), t.updateInstall(),
            parent);
        install->setObjectName(QStringLiteral("installButton"));
        install->setProperty("variant", QStringLiteral("filled"));
        // The phase is checked again at click time, so a click is ignored unless the manager is
        // idle or has failed.
        connect(install, &QPushButton::clicked, this, [this] {
            if (info_ && (manager_->phase() == UpdatePhase::idle || manager_->phase() == UpdatePhase::error))
                manager_->downloadAndApply(*info_);
        });
        column->addWidget(install, 0, Qt::AlignHCenter);
    };
    const auto bar = [&] {
        progressBar_ = new QProgressBar(parent);
        progressBar_->setObjectName(QStringLiteral("updateProgressBar"));
        progressBar_->setFixedWidth(220);
        progressBar_->setTextVisible(false);
        progressBar_->setFixedHeight(4);
        column->addWidget(progressBar_, 0, Qt::AlignHCenter);
    };
    switch (manager_->phase()) {
    case UpdatePhase::idle:
        installButton();
        break;
    // Only the downloading phase creates phaseLabel_, which rebuild's early path and showProgress
    // rely on.
    case UpdatePhase::downloading:
        bar();
        phaseLabel_ = centred(QString(), parent, "updatePhase");
        column->addWidget(phaseLabel_);
        showProgress(manager_->progress());
        break;
    case UpdatePhase::verifying:
    case UpdatePhase::launching:
    case UpdatePhase::ready:
        bar();
        // A range of 0 to 0 makes the bar indeterminate while verifying, launching or ready.
        progressBar_->setRange(0, 0);
        column->addWidget(centred(t.updateVerifying(), parent, "updatePhase"));
        break;
    case UpdatePhase::error: {
        // The manager's error text follows the failure message, or nothing when it has none, and
        // the install button below offers a retry.
        QLabel *error = centred(t.updateFailed() + QStringLiteral(": ") + manager_->err().value_or(QString()), parent,
                                "updateError");
        error->setStyleSheet(QStringLiteral("color: %1;").arg(MaterialTheme::scheme().error.name()));
        column->addWidget(error);
        installButton();
        break;
    }
    }
}

void UpdateScreen::showProgress(double fraction)
{
    QString text = AppL10n::of().updateProgress();
    // A negative fraction means the download size is not known.
    if (fraction < 0) {
        progressBar_->setRange(0, 0); // indeterminate while the size is unknown
    } else {
        progressBar_->setRange(0, 1000);
        // 0.4567 sets the bar to 457 of 1000 and appends " 46%" to the text.
        progressBar_->setValue(int(std::lround(fraction * 1000)));
        text += QStringLiteral(" %1%").arg(std::lround(fraction * 100));
    }
    phaseLabel_->setText(text);
}

void UpdateScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // body_ is null until the constructor creates it. Clearing builtPhase_ makes rebuild skip its
    // early path and rebuild the whole column, so icons and colours baked in at build time take on
    // the new theme.
    if (event->type() == QEvent::PaletteChange && body_) {
        builtPhase_.reset();
        rebuild();
    }
}

} // namespace quillon
