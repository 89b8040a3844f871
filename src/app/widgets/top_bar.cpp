#include "widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "widgets/elided_label.h"

namespace quillon {

TopBar::TopBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(24, 0, 16, 0);
    layout_->setSpacing(4);
    // A long title (a note's) is cut, never widening the bar past its window.
    title_ = new ElidedLabel(this);
    title_->setObjectName(QStringLiteral("topBarTitle"));
    title_->setFullText(title);
    layout_->addWidget(title_, 1);
}

void TopBar::setTitle(const QString &title) { title_->setFullText(title); }

QString TopBar::title() const { return title_->fullText(); }

void TopBar::addTrailing(QWidget *action) { layout_->addWidget(action); }

void TopBar::insertLeading(QWidget *navigation)
{
    layout_->insertWidget(0, navigation);
    layout_->setContentsMargins(8, 0, 16, 0);
}

QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        line->setFixedWidth(1);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return line;
}

} // namespace quillon
