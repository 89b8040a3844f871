#include "widgets/whats_new_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "theme/material_theme.h"
#include "util/config.h"

namespace quillon {

QWidget *makeChangeList(const QStringList &items, bool small, QWidget *parent)
{
    auto *list = new QWidget(parent);
    list->setObjectName(QStringLiteral("changeList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(small ? 6 : 8);
    const QColor dotColour = MaterialTheme::scheme().primary;
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *text = new QLabel(item, list);
        text->setObjectName(QStringLiteral("whatsNewItem"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        if (small) {
            QFont f = text->font();
            f.setPointSizeF(f.pointSizeF() * 0.92);
            text->setFont(f);
        }
        // The dot sits in a box one line high, so it is centred on the item's first line.
        auto *dotBox = new QWidget(list);
        dotBox->setFixedSize(6, text->fontMetrics().height());
        auto *dot = new QWidget(dotBox);
        dot->setGeometry(0, (dotBox->height() - 6) / 2, 6, 6);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(dotColour.name()));
        row->addWidget(dotBox, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    return list;
}

WhatsNewDialog::WhatsNewDialog(const WhatsNew &entry, QWidget *context) : DialogFrame(context)
{
    setObjectName(QStringLiteral("whatsNewDialog"));
    const AppL10n &t = AppL10n::of();
    setWindowTitle(t.whatsNewTitle() + QStringLiteral(" · ") + entry.version);
    QWidget *card = this->card();
    QVBoxLayout *layout = cardColumn(windowTitle());

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list lies on the dialog's own surface, not on a panel of its own.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidgetResizable(true);
    scroll->setMaximumWidth(460);
    auto *content = new QWidget(scroll);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    if (!entry.date.isEmpty()) {
        auto *date = new QLabel(entry.date, content);
        date->setObjectName(QStringLiteral("whatsNewDate"));
        QFont f = date->font();
        f.setPixelSize(12);
        date->setFont(f);
        // Digits alone read left to right, which would put the date on the left of an
        // Arabic dialog: it keeps to the leading side of the layout instead.
        date->setAlignment((date->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
        date->setStyleSheet(QStringLiteral("color: %1;").arg(MaterialTheme::scheme().onSurfaceVariant.name()));
        rows->addWidget(date);
    }
    rows->addWidget(makeChangeList(entry.items, false, content));
    rows->addStretch(1);
    scroll->setWidget(content);
    // A short list takes just its height; a long one starts at 360 and scrolls. Measured
    // with the application's style applied (its fonts decide where the lines wrap) and
    // without the scroll bar's width, so a line that would wrap beside the bar is counted
    // wrapped and the bar never appears for a list that fits.
    content->ensurePolished();
    scroll->ensurePolished();
    const int listHeight = rows->totalHeightForWidth(460 - scroll->verticalScrollBar()->sizeHint().width());
    if (listHeight > 0 && listHeight <= 360)
        scroll->setFixedHeight(listHeight);
    else
        scroll->setMinimumHeight(360);
    layout->addWidget(scroll, 1);

    auto *gotIt = new QPushButton(t.whatsNewGotIt(), card);
    gotIt_ = gotIt;
    gotIt->setObjectName(QStringLiteral("gotItButton"));
    gotIt->setProperty("variant", QStringLiteral("filled"));
    gotIt->setDefault(true);
    connect(gotIt, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(gotIt);
    layout->addLayout(buttons);
}

int WhatsNewDialog::cardWidth(int room) const { return std::min(room, 460 + 48); }

QWidget *WhatsNewDialog::initialFocus() const { return gotIt_; }

void maybeShowWhatsNew(AppState &state, QWidget *context, const QString &changelogPath)
{
    const QString current = config::appVersion();
    const QString lastSeen = state.lastSeenVersion();
    if (!shouldShowWhatsNew(current, lastSeen)) {
        if (lastSeen != current)
            state.setLastSeenVersion(current);
        return;
    }
    if (!context)
        return;
    const std::optional<WhatsNew> entry = loadWhatsNew(current, AppL10n::of().language(), changelogPath);
    // Recorded before showing, so a version without an entry is not tried again.
    state.setLastSeenVersion(current);
    if (!entry)
        return;
    auto *dialog = new WhatsNewDialog(*entry, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace quillon
