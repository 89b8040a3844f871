/*
 * Lays a row out as an optional icon label, a text column with a title and a subtitle hidden while
 * empty, and whatever trailing or below controls the setters append. A row is clickable only after
 * setClickable(true), which also gives it keyboard focus and a hand cursor; mouse release, Return,
 * Enter and Space all go through activate, which emits clicked only for an enabled, clickable row.
 * Hover, focus and press flags drive the rounded overlay in paintEvent, and applyTheme recolours
 * icon and labels from the scheme whenever the palette or enabled state changes.
 */
#include "widgets/setting_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/material_theme.h"
#include "widgets/material_icons.h"

namespace quillon {

SettingRow::SettingRow(const QString &icon, const QString &title, QWidget *parent)
    : QWidget(parent), iconName_(icon)
{
    setObjectName(QStringLiteral("settingRow"));
    setMinimumHeight(56);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    if (!icon.isEmpty()) {
        icon_ = new QLabel(this);
        icon_->setFixedSize(24, 24);
        layout->addWidget(icon_, 0, Qt::AlignTop | Qt::AlignHCenter);
        // This replaces the alignment given just above, leaving the icon vertically centred.
        layout->setAlignment(icon_, Qt::AlignVCenter);
    }
    texts_ = new QVBoxLayout;
    texts_->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("settingTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("settingSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->hide();
    texts_->addWidget(title_);
    texts_->addWidget(subtitle_);
    layout->addLayout(texts_, 1);
    // Runs last because it sets the colours of the labels built above.
    applyTheme();
}

void SettingRow::setTitle(const QString &title) { title_->setText(title); }
QString SettingRow::title() const { return title_->text(); }

void SettingRow::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
    // A hidden subtitle takes no room or spacing in the text column.
    subtitle_->setVisible(!subtitle.isEmpty());
}
QString SettingRow::subtitle() const { return subtitle_->text(); }

void SettingRow::setTrailing(QWidget *widget)
{
    // A second call deletes the earlier trailing widget later; the new one is appended to the
    // row's layout, after the text column.
    if (trailing_)
        trailing_->deleteLater();
    trailing_ = widget;
    widget->setParent(this);
    static_cast<QHBoxLayout *>(layout())->addWidget(widget, 0, Qt::AlignVCenter);
}

void SettingRow::setBelow(QWidget *widget)
{
    widget->setParent(this);
    // Each call adds 8 px and another widget, so several below-controls stack in call order.
    texts_->addSpacing(8);
    // A fixed-size control keeps to the leading side; without the alignment its fixed width
    // would cap the whole column of texts.
    if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        texts_->addWidget(widget, 0, Qt::AlignLeading);
    else
        texts_->addWidget(widget);
}

void SettingRow::setClickable(bool clickable)
{
    clickable_ = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void SettingRow::activate()
{
    if (clickable_ && isEnabled())
        Q_EMIT clicked();
}

void SettingRow::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    const bool enabled = isEnabled();
    // A disabled row draws title, subtitle and icon in onSurface at 38 % opacity.
    const QColor onSurface = enabled ? c.onSurface : withOpacity(c.onSurface, 0.38);
    const QColor variant = enabled ? c.onSurfaceVariant : withOpacity(c.onSurface, 0.38);
    if (icon_)
        icon_->setPixmap(materialIcons::pixmap(iconName_, 24, variant, devicePixelRatioF()));
    title_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(onSurface.name(QColor::HexArgb)));
    subtitle_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(variant.name(QColor::HexArgb)));
}

void SettingRow::mousePressEvent(QMouseEvent *event)
{
    if (clickable_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void SettingRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    // A release counts only when the press started on this row and the pointer is still inside it;
    // letting go outside the row does nothing.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

void SettingRow::keyPressEvent(QKeyEvent *event)
{
    if (clickable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingRow::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SettingRow::leaveEvent(QEvent *event)
{
    hovered_ = false;
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void SettingRow::paintEvent(QPaintEvent *)
{
    // Rows that cannot be clicked, or are disabled, draw no state layer.
    if (!clickable_ || !isEnabled())
        return;
    const ColorScheme &c = MaterialTheme::scheme();
    double layer = 0;
    // Press wins over hover and focus: 0.12 against 0.08.
    if (pressed_)
        layer = 0.12;
    else if (hovered_ || hasFocus())
        layer = 0.08;
    if (layer == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c.onSurface, layer));
    // The layer is inset 4 px on each side with 12 px corners.
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 12, 12);
}

void SettingRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        applyTheme();
}

} // namespace quillon
