/*
 * Shows the folder trail as a row of buttons inside a frameless scroll area whose scroll bars are
 * hidden. Each setPath that changes the names, and each palette change, makes rebuild throw away
 * every widget in the row and create them again. The colours are fixed into icons and style sheets
 * at that moment. A click on the home button or on a crumb emits jumpTo with how many folders stay
 * on the trail.
 */
#include "widgets/breadcrumbs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "theme/material_theme.h"
#include "widgets/material_icons.h"

namespace quillon {

Breadcrumbs::Breadcrumbs(QWidget *parent) : QScrollArea(parent), row_(new QWidget), layout_(new QHBoxLayout(row_))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable row fills the viewport when it is short, so the stretch added at the end keeps
    // the crumbs on the left.
    setWidgetResizable(true);
    setFixedHeight(30);
    layout_->setContentsMargins(4, 0, 4, 0);
    layout_->setSpacing(2);
    row_->setAutoFillBackground(false);
    setWidget(row_);
    viewport()->setAutoFillBackground(false);
    // Builds once here so the home button is there before any setPath.
    rebuild();
}

void Breadcrumbs::setPath(const QStringList &names)
{
    // An unchanged path rebuilds nothing and does not scroll back to the end.
    if (names == names_)
        return;
    names_ = names;
    rebuild();
}

void Breadcrumbs::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Icon and text colours are set when the widgets are built, so a new palette needs a fresh
    // build.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void Breadcrumbs::rebuild()
{
    // A crumb may be the sender of the click that led here: remove now, delete later.
    while (QLayoutItem *item = layout_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Clearing the name keeps a child lookup by name from finding the hidden crumbs that
            // are still waiting for deletion.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const ColorScheme &c = MaterialTheme::scheme();
    const QColor muted = c.onSurfaceVariant;

    auto *home = new QToolButton(row_);
    home->setObjectName(QStringLiteral("breadcrumbHome"));
    home->setAutoRaise(true);
    // The home icon is highlighted only at the root, where home is the current level.
    home->setIcon(materialIcons::icon(QStringLiteral("home"), names_.isEmpty() ? c.primary : muted, 18));
    home->setIconSize(QSize(18, 18));
    home->setCursor(Qt::PointingHandCursor);
    connect(home, &QToolButton::clicked, this, [this] { Q_EMIT jumpTo(0); });
    layout_->addWidget(home);

    for (int i = 0; i < names_.size(); ++i) {
        auto *chevron = new QLabel(row_);
        chevron->setPixmap(materialIcons::pixmap(QStringLiteral("chevron_right"), 16, muted));
        layout_->addWidget(chevron);
        const bool last = i == names_.size() - 1;
        auto *crumb = new QToolButton(row_);
        crumb->setObjectName(QStringLiteral("breadcrumb"));
        crumb->setAutoRaise(true);
        crumb->setText(names_[i]);
        crumb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QFont f = crumb->font();
        f.setWeight(last ? QFont::DemiBold : QFont::Normal);
        crumb->setFont(f);
        crumb->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 4px; }")
                                 .arg((last ? c.primary : muted).name()));
        if (!last) {
            crumb->setCursor(Qt::PointingHandCursor);
            // Crumb i keeps i + 1 folders. For {A, B, C}, clicking "A" emits 1. The last crumb
            // gets no connection.
            connect(crumb, &QToolButton::clicked, this, [this, i] { Q_EMIT jumpTo(i + 1); });
        }
        layout_->addWidget(crumb);
    }
    layout_->addStretch(1);
    // Keep the current folder in view once the new row is laid out.
    QTimer::singleShot(0, this, [this] { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); });
}

} // namespace quillon
