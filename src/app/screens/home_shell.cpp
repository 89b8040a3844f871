/*
 * Builds the shell's layout from its width and swaps it whenever the width crosses kSplitMinWidth:
 * a NotesSplitView at or above it, otherwise a column with a NavigationStack for the chosen tab
 * over a bottom NavigationBar. The constructor registers a conflict picker (only when the section
 * screens supply one) and a mass-deletion asker with AppState, both keyed by this shell, and the
 * destructor clears both by the same key. All screens come from the SectionScreens factories, so a
 * layout or tab switch builds fresh ones. tabIndex_ outlives layout switches and picks the body
 * whenever the single pane is built.
 */
#include "screens/home_shell.h"

#include <QLocale>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/notes_split_view.h"
#include "state/app_state.h"
#include "sync/deletion_plan.h"
#include "util/errors.h"
#include "widgets/confirm_dialog.h"
#include "widgets/navigation_stack.h"
#include "l10n/app_localizations.h"

namespace quillon {

HomeShell::HomeShell(AppState &state, SectionScreens screens, QWidget *parent)
    : QWidget(parent), state_(state), screens_(std::move(screens))
{
    setObjectName(QStringLiteral("homeShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (screens_.pickConflictVersion) {
        // The callable and a QPointer are captured by value, so a late call passes self.data(),
        // which is null once the shell is destroyed, instead of a dangling pointer.
        QPointer<HomeShell> self(this);
        auto pick = screens_.pickConflictVersion;
        state_.setConflictPicker(
            [self, pick](QString path, int64_t localMs, int64_t remoteMs, std::optional<QString> localText,
                         std::optional<QString> remoteText) -> QCoro::Task<ConflictChoice> {
                return pick(self.data(), std::move(path), localMs, remoteMs, std::move(localText),
                            std::move(remoteText));
            },
            this);
    }
    {
        // A sync pass that would delete many notes asks here before it deletes anything.
        QPointer<HomeShell> self(this);
        state_.setDeletionAsker(
            [self](DeletionPlan plan) -> QCoro::Task<bool> {
                // Throwing, rather than answering false, makes the awaiting caller see an error
                // instead of a refusal when there is no visible shell to ask from.
                if (!self || !self->isVisible())
                    throw Error(QStringLiteral("UI is gone"));
                // Each count is formatted with the default QLocale, so digit grouping follows the
                // user's locale.
                const QLocale locale;
                const QString question = AppL10n::of().syncMassDelete(
                    plan.cloudId, locale.toString(plan.total()), locale.toString(plan.known),
                    locale.toString(plan.inLibrary), locale.toString(plan.inCloud));
                co_return co_await confirmAction(self.data(), question, true);
            },
            this);
    }
    // layout_ starts as none, and applyLayout only ever wants split or singlePane, so this first
    // call always builds a layout.
    applyLayout(width());
}

HomeShell::~HomeShell()
{
    // Another shell may have registered itself meanwhile: then its chooser stays.
    state_.clearConflictPicker(this);
    state_.clearDeletionAsker(this);
    // The split view is detached explicitly before Qt deletes it as a child of the shell.
    if (split_)
        split_->detach();
}

// The order must match the cases in buildTabBody: index 0 is notes, 1 history, 2 profile.
QList<NavigationBar::Destination> HomeShell::destinations()
{
    return {{QStringLiteral("notes"), AppL10n::of().tabNotes()},
            {QStringLiteral("history"), AppL10n::of().tabHistory()},
            {QStringLiteral("person_outline"), AppL10n::of().tabProfile()}};
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize re-checks the layout, but applyLayout returns early unless the width crosses
    // the threshold: 899 to 900 switches to split, 950 to 1000 changes nothing.
    applyLayout(event->size().width());
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (firstFrameDone_)
        return;
    // Set before the callback check, so a shell hidden and shown again never runs afterFirstFrame
    // a second time.
    firstFrameDone_ = true;
    if (!screens_.afterFirstFrame)
        return;
    // After the first frame has been painted, and only while the shell is still shown.
    QPointer<HomeShell> self(this);
    // A zero-delay timer defers the callback until control returns to the event loop; the QPointer
    // check drops it if the shell was destroyed or hidden meanwhile.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->screens_.afterFirstFrame(self->state_, self);
    });
}

void HomeShell::applyLayout(int width)
{
    // Exactly kSplitMinWidth already chooses the split layout.
    const Layout wanted = width >= kSplitMinWidth ? Layout::split : Layout::singlePane;
    if (wanted == layout_)
        return;
    // The layout that disappears is discarded with the state of its screens.
    clearLayout();
    layout_ = wanted;
    if (wanted == Layout::split)
        buildSplit();
    else
        buildSinglePane();
}

void HomeShell::clearLayout()
{
    if (split_)
        split_->detach();
    if (content_) {
        // The widget leaves the layout and the screen at once but is freed only by deleteLater,
        // after the current event, so handlers still running on it do not touch freed memory.
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = nullptr;
    // split_, tabStack_ and bottomBar_ all live inside content_, which is now scheduled for
    // deletion, so each is cleared with it.
    split_ = nullptr;
    tabStack_ = nullptr;
    bottomBar_ = nullptr;
}

void HomeShell::buildSplit()
{
    split_ = new NotesSplitView(state_, screens_, this);
    content_ = split_;
    layout()->addWidget(content_);
}

void HomeShell::buildSinglePane()
{
    content_ = new QWidget(this);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The root is built for the stored tabIndex_, so a rebuild returns to the last chosen tab,
    // including one chosen while in split layout.
    tabStack_ = new NavigationStack(buildTabBody(), content_);
    column->addWidget(tabStack_, 1);
    bottomBar_ = new NavigationBar(kBottomBarHeight, content_);
    bottomBar_->setObjectName(QStringLiteral("bottomBar"));
    bottomBar_->setDestinations(destinations());
    bottomBar_->setSelectedIndex(tabIndex_);
    connect(bottomBar_, &NavigationBar::destinationSelected, this, &HomeShell::setTabIndex);
    column->addWidget(bottomBar_);
    layout()->addWidget(content_);
}

QWidget *HomeShell::buildTabBody()
{
    switch (tabIndex_) {
    case 1:
        return screens_.history(state_, {}, nullptr);
    case 2:
        return screens_.profile(state_, nullptr);
    // Any index other than 1 or 2 falls back to the notes list.
    default:
        return screens_.notesList(state_, NotesListContext{}, nullptr);
    }
}

QWidget *HomeShell::tabBody() const { return tabStack_ ? tabStack_->root() : nullptr; }

void HomeShell::setTabIndex(int index)
{
    // In split layout only the index is stored; it takes effect the next time the single pane is
    // built.
    if (layout_ != Layout::singlePane) {
        tabIndex_ = index;
        return;
    }
    if (index == tabIndex_)
        return;
    // Each tab starts afresh: the old body and the pages pushed over it are discarded.
    tabIndex_ = index;
    bottomBar_->setSelectedIndex(index);
    // Relies on buildSinglePane having given content_ a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(content_->layout());
    auto *next = new NavigationStack(buildTabBody(), content_);
    // replaceWidget keeps the new stack in the old one's slot, above the bottom bar.
    column->replaceWidget(tabStack_, next);
    tabStack_->hide(); // an editor on it saves as it is hidden
    tabStack_->deleteLater();
    tabStack_ = next;
}

} // namespace quillon
