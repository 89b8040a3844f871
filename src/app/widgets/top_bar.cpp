#include "widgets/top_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "theme/material_theme.h"
#include "widgets/elided_label.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {
// The Material icon an icon button of the bar draws, kept so the theme can tint it again.
constexpr char kIconProperty[] = "topBarIcon";
} // namespace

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

void TopBar::addLeading(QWidget *widget)
{
    // No spacer of its own: a mark that is hidden (a lock on an unlocked note) leaves the title
    // where it was.
    layout_->insertWidget(layout_->indexOf(title_), widget);
}

namespace {
// The icon a button draws in the current direction: a back arrow points the way the text reads
// from.
QString directed(const QString &icon, Qt::LayoutDirection direction)
{
    if (direction == Qt::RightToLeft && icon == QLatin1String("arrow_back"))
        return QStringLiteral("arrow_forward");
    return icon;
}
} // namespace

QToolButton *TopBar::addNavigation(const QString &tooltip, const QString &icon)
{
    QToolButton *button = makeIconButton(icon, tooltip, QStringLiteral("backButton"));
    button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    connect(button, &QToolButton::clicked, this, &TopBar::navigationClicked);
    layout_->insertWidget(0, button);
    layout_->insertSpacing(1, 8);
    // An icon button before the title sits closer to the edge, as Material places it.
    layout_->setContentsMargins(8, 0, 16, 0);
    return button;
}

QToolButton *TopBar::addIconAction(const QString &icon, const QString &tooltip, const QString &objectName)
{
    QToolButton *button = makeIconButton(icon, tooltip, objectName);
    addTrailing(button);
    return button;
}

QToolButton *TopBar::addMenu(QMenu *menu, const QString &tooltip, const QString &objectName)
{
    QToolButton *button = makeIconButton(QStringLiteral("more_vert"), tooltip, objectName);
    button->setPopupMode(QToolButton::InstantPopup);
    // The three dots are the whole button: no arrow beside them.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setMenu(menu);
    addTrailing(button);
    return button;
}

void TopBar::setActionIcon(QToolButton *button, const QString &icon)
{
    button->setProperty(kIconProperty, icon);
    button->setIcon(materialIcons::icon(directed(icon, layoutDirection()), MaterialTheme::scheme().onSurfaceVariant));
}

QToolButton *TopBar::makeIconButton(const QString &icon, const QString &tooltip, const QString &objectName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("icon"));
    button->setProperty(kIconProperty, icon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    setActionIcon(button, icon);
    return button;
}

void TopBar::tintIcons()
{
    const QColor color = MaterialTheme::scheme().onSurfaceVariant;
    for (QToolButton *button : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (const QString icon = button->property(kIconProperty).toString(); !icon.isEmpty())
            button->setIcon(materialIcons::icon(directed(icon, layoutDirection()), color));
}

void TopBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange)
        tintIcons();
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
