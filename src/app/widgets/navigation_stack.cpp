/*
 * Keeps the root page at index 0 of the stacked widget and treats the last index as the top, so
 * push appends and pop removes the highest index.
 */
#include "widgets/navigation_stack.h"

namespace quillon {

NavigationStack::NavigationStack(QWidget *root, QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigationStack"));
    addWidget(root);
}

NavigationStack *NavigationStack::of(QWidget *widget)
{
    // Tests each widget's parent up the chain, so a stack passed itself finds only an enclosing
    // stack.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *stack = qobject_cast<NavigationStack *>(w->parentWidget()))
            return stack;
    return nullptr;
}

void NavigationStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
}

bool NavigationStack::pop()
{
    if (count() <= 1)
        return false;
    QWidget *page = top();
    removeWidget(page);
    page->deleteLater();
    // The page below the removed one becomes current.
    setCurrentIndex(count() - 1);
    return true;
}

void NavigationStack::replaceRoot(QWidget *root)
{
    QWidget *old = widget(0);
    const bool rootShown = currentIndex() == 0;
    // Inserting before removing keeps index 0 filled at every moment and leaves the top page
    // current.
    insertWidget(0, root);
    removeWidget(old);
    old->deleteLater();
    if (rootShown)
        setCurrentIndex(0);
}

} // namespace quillon
