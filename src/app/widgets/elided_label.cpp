/*
 * Keeps the whole text in full_ and shows only its elided form through QLabel::setText. The elided
 * form is redone on every new text, resize, font change and style change, so it always matches the
 * current width.
 */
#include "widgets/elided_label.h"

#include <QEvent>

namespace quillon {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets layouts shrink the label below its text's width, which is
    // what makes elision happen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    full_ = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width()));
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

} // namespace quillon
