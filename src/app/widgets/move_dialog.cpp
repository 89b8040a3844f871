/*
 * Builds a folder picker: a title over a scrolling list of flat buttons, first the root, then one
 * per given folder, indented by path depth. A click records the choice and accepts the dialog.
 * ask() awaits the dialog, reads the choice only if the dialog still exists, then schedules its
 * deletion. rows_ counts the root plus the folders and sets the card's height.
 */
#include "widgets/move_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "widgets/dialog_await.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {
// Card width; optionButton works out from it the room left for a name.
constexpr int kOptionWidth = 320;

// One option row: indent, icon, 8 px gap, the name cut with an ellipsis.
QPushButton *optionButton(const QString &iconName, const QString &text, int indent, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("moveOption"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setToolTip(text);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(24 + indent, 0, 24, 0);
    row->setSpacing(8);
    auto *icon = new QLabel(button);
    icon->setPixmap(materialIcons::pixmap(iconName, 20, MaterialTheme::scheme().onSurfaceVariant));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *label = new QLabel(button);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The width minus the 24+24 px margins, the indent, and 28 px for the 20 px icon and 8 px gap;
    // indent 32 leaves 212 px, and the name never gets less than 40.
    const int room = kOptionWidth - 48 - indent - 28;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 40)));
    row->addWidget(icon);
    row->addWidget(label, 1);
    return button;
}
} // namespace

std::vector<Folder> MoveDialog::candidatesForFolder(const std::vector<Folder> &all, const Folder &moving)
{
    std::vector<Folder> out;
    // The trailing slash keeps a sibling that shares a prefix: moving "a" keeps "ab" but drops
    // "a/b".
    const QString below = moving.path + QLatin1Char('/');
    for (const Folder &f : all) {
        if (f.id == moving.id || f.path == moving.path || f.path.startsWith(below))
            continue;
        out.push_back(f);
    }
    return out;
}

// "a/b/c" has two slashes and so an indent of 32.
int MoveDialog::indentFor(const Folder &folder) { return kIndentPerLevel * int(folder.path.count(QLatin1Char('/'))); }

MoveDialog::MoveDialog(const std::vector<Folder> &options, QWidget *context) : DialogFrame(context)
{
    const AppL10n &t = AppL10n::of();
    setWindowTitle(t.moveFolderTo());
    setObjectName(QStringLiteral("moveDialog"));
    QWidget *card = this->card();
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 24, 0, 16);
    layout->setSpacing(8);
    auto *title = new QLabel(t.moveFolderTo(), card);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setContentsMargins(24, 0, 24, 8);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *root = optionButton(QStringLiteral("home"), t.rootFolder(), 0, list);
    // An empty string stands for the root in choice().
    connect(root, &QPushButton::clicked, this, [this] { choose(QString()); });
    rows->addWidget(root);
    for (const Folder &f : options) {
        // Recorded in the same order the buttons are added, so offeredIds matches the visible
        // list.
        offered_ << f.id;
        auto *b = optionButton(QStringLiteral("folder"), f.name, indentFor(f), list);
        // The indent is also stored as a property, so it can be read back from the button.
        b->setProperty("indent", indentFor(f));
        connect(b, &QPushButton::clicked, this, [this, id = f.id] { choose(id); });
        rows->addWidget(b);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    rows_ = int(options.size()) + 1;
    // A dialog in its own window sizes itself: 88 px for the title and margins plus 40 px per row,
    // capped at 560; three folders make four rows and 248 px.
    if (!isOverlay())
        resize(kOptionWidth, std::min(560, 88 + 40 * rows_));
}

int MoveDialog::cardWidth(int room) const { return std::min(room, kOptionWidth); }

// Every option when they fit, up to 560 px; the list scrolls beyond.
int MoveDialog::cardHeight(int, int room) const { return std::min({room, 560, 88 + 40 * rows_}); }

void MoveDialog::choose(const QString &idOrRoot)
{
    choice_ = idOrRoot;
    // Accepting after storing the choice lets ask() read it once the await returns.
    accept();
}

QCoro::Task<std::optional<QString>> MoveDialog::ask(QWidget *parent, std::vector<Folder> options)
{
    QPointer<MoveDialog> dialog = new MoveDialog(options, parent);
    // The dialog can be gone when the await resumes; the QPointer turns that into no answer
    // instead of a dangling read.
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    const auto choice = dialog->choice();
    // The choice is copied before deletion is scheduled.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return choice;
}

} // namespace quillon
