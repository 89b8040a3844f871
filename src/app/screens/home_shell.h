#pragma once
// The main window's root screen once the agreement is accepted. At 900 px and wider it shows
// the split view; below, one section at a time over a bottom navigation bar. While it exists
// it is the application's sync conflict chooser.
#include <QList>
#include <QPointer>
#include <QWidget>

#include "screens/section_screens.h"
#include "widgets/navigation_bar.h"

namespace quillon {

class AppState;
class NavigationStack;
class NotesSplitView;

class HomeShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSplitMinWidth = 900;
    static constexpr int kBottomBarHeight = 80;

    enum class Layout { none, split, singlePane };

    explicit HomeShell(AppState &state, SectionScreens screens = SectionScreens::defaults(),
                       QWidget *parent = nullptr);
    ~HomeShell() override;

    // The three sections' destinations, in Section order.
    static QList<NavigationBar::Destination> destinations();

    Layout layoutKind() const { return layout_; }
    NotesSplitView *splitView() const { return split_; }
    // Single-pane layout only.
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int index);
    NavigationBar *bottomBar() const { return bottomBar_; }
    QWidget *tabBody() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyLayout(int width);
    void buildSplit();
    void buildSinglePane();
    QWidget *buildTabBody();
    void clearLayout();

    AppState &state_;
    SectionScreens screens_;
    Layout layout_ = Layout::none;
    int tabIndex_ = 0;
    bool firstFrameDone_ = false;

    QWidget *content_ = nullptr;
    NotesSplitView *split_ = nullptr;
    NavigationStack *tabStack_ = nullptr;
    NavigationBar *bottomBar_ = nullptr;
};

} // namespace quillon
