/*
 * Builds the wide layout: a fixed-width left column with the notes list screen over the section
 * tabs, a vertical divider, and a right pane holding a NavigationStack. Each public change
 * (select, selectFromHistory, noteChanged, clearPane, setSection) updates the section, the
 * selected note id, the refresh tick or the reveal request, then calls rebuild(). rebuild()
 * decides whether the right pane needs a new stack, a new first page or nothing, and always emits
 * changed() so the list can follow. Callbacks given to the list, history and editor capture a
 * QPointer, so a call arriving after this view is destroyed does nothing.
 */
#include "screens/notes_split_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "screens/empty_pane.h"
#include "screens/home_shell.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigation_stack.h"
#include "widgets/top_bar.h"

namespace quillon {

NotesSplitView::NotesSplitView(AppState &state, const SectionScreens &screens, QWidget *parent)
    : QWidget(parent), state_(state), screens_(screens)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QWidget(this);
    column->setFixedWidth(kListWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    // The callback is kept in the list screen's context and can run after this view is gone; the
    // QPointer turns such a late call into nothing.
    QPointer<NotesSplitView> self(this);
    NotesListContext context;
    context.onOpenNote = [self](const Note &note) {
        if (self)
            self->select(note);
    };
    // With split set, the list hands opened notes to this view and follows its selection, refresh
    // tick and reveal requests instead of pushing pages over itself.
    context.split = this;
    notesList_ = screens_.notesList(state_, context, column);
    columnLayout->addWidget(notesList_, 1);
    columnLayout->addWidget(makeDivider(Qt::Horizontal, column));
    sectionTabs_ = new NavigationBar(kSectionBarHeight, column);
    sectionTabs_->setObjectName(QStringLiteral("sectionTabs"));
    sectionTabs_->setDestinations(HomeShell::destinations());
    // The tab index is cast straight to Section and rebuild() casts back with int(section_), so
    // the order of HomeShell::destinations() has to match notes, history, profile.
    connect(sectionTabs_, &NavigationBar::destinationSelected, this,
            [this](int index) { setSection(Section(index)); });
    columnLayout->addWidget(sectionTabs_);

    row->addWidget(column);
    row->addWidget(makeDivider(Qt::Vertical, this));
    auto *right = new QWidget(this);
    rightLayout_ = new QVBoxLayout(right);
    rightLayout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(right, 1);
    // rightStack_ is still null here, so this first rebuild always creates the stack with the
    // notes section's first page.
    rebuild();
}

std::optional<QString> NotesSplitView::listSelection() const
{
    // Outside the notes section nothing is highlighted, even though selectedNoteId_ keeps the last
    // note for when the user comes back.
    return section_ == Section::notes ? selectedNoteId_ : std::nullopt;
}

void NotesSplitView::select(const Note &note)
{
    section_ = Section::notes;
    selectedNoteId_ = note.id;
    rebuild();
}

void NotesSplitView::selectFromHistory(const Note &note)
{
    section_ = Section::notes;
    selectedNoteId_ = note.id;
    // The sequence number changes on every call, so opening the same note from history twice still
    // gives a request that differs from the last one a listener saw.
    revealRequest_ = RevealRequest{note.id, ++revealSequence_};
    rebuild();
}

void NotesSplitView::noteChanged()
{
    // After detach() a late save or trash notice from the editor leaves the pane and the list as
    // they are.
    if (detached_)
        return;
    // Only the tick changes; the pane key is the same, so rebuild() keeps the open editor and the
    // list reloads.
    ++listRefreshTick_;
    rebuild();
}

void NotesSplitView::clearPane()
{
    if (detached_)
        return;
    // Clearing the id changes the pane key to none, so rebuild() swaps the editor for the empty
    // pane; the tick bump reloads the list.
    selectedNoteId_.reset();
    ++listRefreshTick_;
    rebuild();
}

void NotesSplitView::setSection(Section section)
{
    section_ = section;
    rebuild();
}

std::optional<QString> NotesSplitView::rightPaneKey() const
{
    // Same rule as listSelection(): the key only carries a note in the notes section, so history
    // and profile pages never get replaced by a note change.
    return section_ == Section::notes ? selectedNoteId_ : std::nullopt;
}

QWidget *NotesSplitView::buildRightPane()
{
    switch (section_) {
    case Section::profile:
        return screens_.profile(state_, nullptr);
    case Section::history: {
        QPointer<NotesSplitView> self(this);
        return screens_.history(
            state_,
            [self](const Note &note) {
                if (self)
                    self->selectFromHistory(note);
            },
            nullptr);
    }
    case Section::notes:
        break;
    }
    // With no note selected the notes section shows an empty pane instead of an editor.
    if (!selectedNoteId_)
        return new EmptyPane;
    QPointer<NotesSplitView> self(this);
    return screens_.noteEditor(
        state_, *selectedNoteId_,
        [self] {
            if (self)
                self->clearPane();
        },
        [self] {
            if (self)
                self->noteChanged();
        },
        nullptr);
}

void NotesSplitView::rebuild()
{
    sectionTabs_->setSelectedIndex(int(section_));
    const std::optional<QString> key = rightPaneKey();
    // Three cases: no stack yet or another section gives a new stack; same section with another
    // key replaces the first page; otherwise the pane is left alone, e.g. noteChanged() keeps the
    // editor that is saving.
    if (!rightStack_ || stackSection_ != section_) {
        // A new section starts a new stack; the pages pushed in the old one go with it.
        if (rightStack_) {
            rightLayout_->removeWidget(rightStack_);
            rightStack_->hide(); // an editor on it saves as it is hidden
            // deleteLater waits for the event loop, so a page whose callback started this rebuild
            // (the history page in selectFromHistory) is not destroyed while that callback still
            // runs.
            rightStack_->deleteLater();
        }
        rightStack_ = new NavigationStack(buildRightPane(), rightLayout_->parentWidget());
        rightStack_->setObjectName(QStringLiteral("navigationStack"));
        rightLayout_->addWidget(rightStack_);
        stackSection_ = section_;
        // Recording the key with the section is what lets a later rebuild tell a new note from the
        // same one.
        stackKey_ = key;
    } else if (key != stackKey_) {
        // Another note in the same section: a fresh editor (the old one saves as it goes).
        rightStack_->replaceRoot(buildRightPane());
        stackKey_ = key;
    }
    // Emitted on every rebuild, including when the pane itself did not change.
    Q_EMIT changed();
}

} // namespace quillon
