/*
 * Builds a read-only page with the top bar over the launch error, set in a fixed-width font;
 * text() reads back exactly what is shown.
 */
#include "main/boot_error_screen.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "widgets/top_bar.h"

namespace quillon {

BootErrorScreen::BootErrorScreen(const QString &error, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(new TopBar(QStringLiteral("Quillon"), this));

    body_ = new QPlainTextEdit(this);
    body_->setReadOnly(true);
    // Mouse and keyboard selection stay on so the error can be copied out.
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    body_->setFont(mono);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setProperty("variant", QStringLiteral("plain"));
    body_->document()->setDocumentMargin(16);
    body_->setPlainText(QStringLiteral("Ошибка запуска / Startup error:\n\n") + error);
    // Stretch 1 gives the text all the height left under the top bar.
    layout->addWidget(body_, 1);
}

QString BootErrorScreen::text() const { return body_->toPlainText(); }

} // namespace quillon
