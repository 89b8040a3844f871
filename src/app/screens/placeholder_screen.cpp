/*
 * Shows a top bar with the given title above empty, stretching space; title() reads the text back
 * from that top bar.
 */
#include "screens/placeholder_screen.h"

#include <QVBoxLayout>

#include "widgets/top_bar.h"

namespace quillon {

PlaceholderScreen::PlaceholderScreen(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("surfacePane"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TopBar(title, this));
    layout->addStretch(1);
}

QString PlaceholderScreen::title() const { return findChild<TopBar *>()->title(); }

} // namespace quillon
