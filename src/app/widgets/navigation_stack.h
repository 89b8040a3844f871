#pragma once
// A stack of pages in one area of the window: the root page at the bottom, pages pushed over
// it and popped again. Screens find the stack they live in with NavigationStack::of.
#include <QStackedWidget>

namespace quillon {

class NavigationStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit NavigationStack(QWidget *root, QWidget *parent = nullptr);

    // The nearest stack that holds `widget`, or nullptr.
    static NavigationStack *of(QWidget *widget);

    // Shows `page` over the current one; the stack owns it.
    void push(QWidget *page);
    // Removes and deletes the top page; the root page is never popped. Answers whether a page
    // was popped.
    bool pop();
    // Replaces the root page; pages pushed over it stay.
    void replaceRoot(QWidget *root);
    QWidget *root() const { return widget(0); }
    QWidget *top() const { return widget(count() - 1); }
    int depth() const { return count(); }
};

} // namespace quillon
