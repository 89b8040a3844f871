/*
 * Builds the comparison on the frame's card: the path as title, a legend of the two marks, a
 * LineDiffView filled from diffLines of the two texts, and an OK button that accepts. As an
 * overlay, its size comes from the overrides, at most 720 by 640; as a window of its own it opens
 * at 720 by 560. showDiff opens it without waiting for an answer.
 */
#include "widgets/diff_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/line_diff_view.h"

namespace quillon {

DiffDialog::DiffDialog(const QString &path, const QString &localText, const QString &remoteText, QWidget *context)
    : DialogFrame(context)
{
    const AppL10n &t = AppL10n::of();
    setWindowTitle(path);
    setObjectName(QStringLiteral("diffDialog"));
    QWidget *card = this->card();

    auto *title = new QLabel(path, card);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The legend reuses the two version labels of the conflict picker, so each mark is tied to a
    // name the user saw there.
    auto *legend = new QLabel(QStringLiteral("\u2212  ") + t.conflictUseLocal() + QStringLiteral("   /   +  ") +
                                  t.conflictUseRemote(),
                              card);
    legend->setObjectName(QStringLiteral("dialogBody"));

    list_ = new LineDiffView(card);
    auto *list = list_;
    list->setObjectName(QStringLiteral("diffList"));
    // The diff is computed once, here; lines() reads it back from the view.
    list->setLines(diffLines(localText, remoteText));

    // Tall enough for a screenful of lines; the frame keeps the card inside the window.
    list->setMinimumSize(320, 200);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *ok = new QPushButton(t.ok(), card);
    ok->setObjectName(QStringLiteral("diffOk"));
    ok->setProperty("variant", QStringLiteral("text"));
    ok->setCursor(Qt::PointingHandCursor);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(legend);
    // Stretch 1 gives all spare height to the list.
    layout->addWidget(list, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    if (!isOverlay())
        resize(720, 560);
}

const std::vector<DiffLine> &DiffDialog::lines() const { return list_->lines(); }

int DiffDialog::cardWidth(int room) const { return std::min(room, 720); }

// The width is ignored, and the list expands to fill whatever height the room allows, up to 640.
int DiffDialog::cardHeight(int, int room) const { return std::min(room, 640); }

DiffDialog *DiffDialog::showDiff(QWidget *parent, const QString &path, const QString &localText,
                                 const QString &remoteText)
{
    auto *dialog = new DiffDialog(path, localText, remoteText, parent);
    // The dialog deletes itself when closed, so the returned pointer is only good until then.
    // open() returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace quillon
