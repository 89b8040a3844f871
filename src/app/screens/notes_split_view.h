#pragma once
// The wide layout of the home shell: a 320 px column with the notes list over the section
// bar, and a right pane with a navigation stack of its own, keyed by the section, whose first
// page shows the open note, the history or the profile.
#include <QPointer>
#include <QWidget>

#include <optional>

#include "screens/section_screens.h"

class QVBoxLayout;

namespace quillon {

class AppState;
class NavigationBar;
class NavigationStack;

enum class Section { notes, history, profile };

class NotesSplitView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 320;
    static constexpr int kSectionBarHeight = 64;

    NotesSplitView(AppState &state, const SectionScreens &screens, QWidget *parent = nullptr);

    Section section() const { return section_; }
    const std::optional<QString> &selectedNoteId() const { return selectedNoteId_; }
    // The note the list highlights: the open note while the notes section is shown.
    std::optional<QString> listSelection() const;
    int listRefreshTick() const { return listRefreshTick_; }
    const std::optional<RevealRequest> &revealRequest() const { return revealRequest_; }

    // The list opened a note.
    void select(const Note &note);
    // The history opened a note: also moves the list to the note's folder.
    void selectFromHistory(const Note &note);
    // The editor saved the note or moved it to the trash: the list reloads.
    void noteChanged();
    // The open note is missing or went to the trash.
    void clearPane();
    void setSection(Section section);

    // Once detached (the shell swapped layouts), the editor's late calls change nothing.
    void detach() { detached_ = true; }

    QWidget *notesList() const { return notesList_; }
    NavigationBar *sectionTabs() const { return sectionTabs_; }
    NavigationStack *rightPane() const { return rightStack_; }

Q_SIGNALS:
    // Any of section, selection, refresh tick or reveal request changed.
    void changed();

private:
    void rebuild();
    QWidget *buildRightPane();
    std::optional<QString> rightPaneKey() const;

    AppState &state_;
    const SectionScreens &screens_;
    Section section_ = Section::notes;
    std::optional<QString> selectedNoteId_;
    int listRefreshTick_ = 0;
    std::optional<RevealRequest> revealRequest_;
    int revealSequence_ = 0;
    bool detached_ = false;

    QWidget *notesList_;
    NavigationBar *sectionTabs_;
    QVBoxLayout *rightLayout_;
    NavigationStack *rightStack_ = nullptr;
    Section stackSection_ = Section::notes;
    std::optional<QString> stackKey_;
};

} // namespace quillon
