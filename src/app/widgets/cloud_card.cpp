/*
 * Shows one cloud service as an outlined card with an icon, a name, an optional detail line, a
 * status line and one button. setConnected and setBusy only set two flags and then call
 * updateButtonText, which picks the label from them. A click emits cancelClicked while the card is
 * cancellable and buttonClicked otherwise. The caller tells connecting from disconnecting by its
 * own state. applyTheme fixes the current colours into a pixmap and style sheets and runs again on
 * each palette change.
 */
#include "widgets/cloud_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "widgets/material_icons.h"

namespace quillon {

CloudCard::CloudCard(const QString &cloudId, const QString &icon, const QString &name, QWidget *parent)
    : QWidget(parent), id_(cloudId), iconName_(icon)
{
    setObjectName(QStringLiteral("cloudCard"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(16);
    icon_ = new QLabel(this);
    icon_->setFixedSize(32, 32);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new QLabel(name, this);
    // Plain text, so a name containing markup is shown as written.
    name_->setTextFormat(Qt::PlainText);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("cloudDetail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until setDetail gives it text.
    detail_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("cloudStatus"));
    status_->setTextFormat(Qt::PlainText);
    texts->addWidget(name_);
    texts->addWidget(detail_);
    texts->addWidget(status_);
    layout->addLayout(texts, 1);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("cloudButton"));
    button_->setProperty("variant", QStringLiteral("text"));
    button_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QPushButton::clicked, this, [this] {
        // The flag is read at click time, so the same button switches between cancel and its
        // normal action.
        if (cancellable_)
            Q_EMIT cancelClicked();
        else
            Q_EMIT buttonClicked();
    });
    // Needs button_ and status_ to exist already. It leaves the card with the dash status and the
    // connect label.
    setConnected(false);
    applyTheme();
}

void CloudCard::setConnected(bool connected)
{
    connected_ = connected;
    // "OK" and the em dash are the same in every language.
    status_->setText(connected ? QStringLiteral("OK") : QStringLiteral("\u2014"));
    updateButtonText();
}

void CloudCard::updateButtonText()
{
    const AppL10n &t = AppL10n::of();
    // Cancel wins over the connection state: a cancellable card that is busy and connected reads
    // "cancel".
    button_->setText(cancellable_ ? t.cancel() : connected_ ? t.disconnect() : t.connect());
}

void CloudCard::setDetail(const QString &detail)
{
    detail_->setText(detail);
    // An empty detail hides the label, so it leaves no blank line in the card.
    detail_->setVisible(!detail.isEmpty());
}

// This text lasts until the next setConnected, which writes "OK" or the dash over it.
void CloudCard::setStatus(const QString &status) { status_->setText(status); }

void CloudCard::setBusy(bool busy, bool cancellable)
{
    // Cancellable only while busy, so setBusy(false, true) clears it too.
    cancellable_ = busy && cancellable;
    // The button is disabled only when busy and not cancellable. When busy and cancellable it
    // stays enabled as "cancel".
    button_->setEnabled(!busy || cancellable_);
    updateButtonText();
}

QString CloudCard::name() const { return name_->text(); }
QString CloudCard::statusText() const { return status_->text(); }
QString CloudCard::detailText() const { return detail_->text(); }

void CloudCard::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    // Drawing at the device pixel ratio keeps the icon sharp on high-density screens.
    icon_->setPixmap(materialIcons::pixmap(iconName_, 32, c.primary, devicePixelRatioF()));
    name_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(c.onSurface.name()));
    detail_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(c.onSurfaceVariant.name()));
    status_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(c.onSurfaceVariant.name()));
}

void CloudCard::paintEvent(QPaintEvent *)
{
    // An outlined card (Material's outlined variant): no fill, a 1 px outline-variant border.
    const ColorScheme &c = MaterialTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surface);
    // A half-pixel inset puts the 1 px pen on pixel centres, so the outline is not cut off at the
    // widget's edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void CloudCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

} // namespace quillon
