/*
 * Edits a flowchart held in diagram_: blocks and links are shown as rows, and every change edits
 * diagram_ and then calls rebuild(), which refreshes the preview and recreates all rows. Block
 * labels and new links are entered in dialog frames opened with open(), which write back into
 * diagram_ when accepted. The result is reported once through onDone_: insert() passes
 * diagram::block(diagram_), the back button passes nullopt, and the destructor passes nullopt if
 * neither ran; each clears onDone_ first, so it cannot fire twice. The preview is a MermaidView
 * when that header exists at build time, otherwise the source text in a fixed-width label.
 */
#include "screens/mermaid_builder_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "widgets/dialog_frame.h"
#include "widgets/material_icons.h"
#include "screens/navigator.h"
#include "widgets/top_bar.h"

#if __has_include("widgets/mermaid_view.h")
#include "widgets/mermaid_view.h"
// Tested with #ifdef in rebuildPreview to choose the preview widget.
#define QUILLON_HAS_MERMAID_VIEW 1
#endif

namespace quillon {

namespace {

QToolButton *iconButton(const QString &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setProperty("variant", QStringLiteral("icon"));
    b->setProperty("iconName", icon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    // The icon is tinted with the scheme current when the button is made.
    b->setIcon(materialIcons::icon(icon, MaterialTheme::scheme().onSurfaceVariant));
    return b;
}

void clearLayout(QVBoxLayout *layout)
{
    // Takes items from the front until takeAt returns null; each widget is only scheduled for
    // deletion, since its buttons may be emitting the click that led here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

DialogFrame *makeDialog(QWidget *parent, const QString &title)
{
    auto *d = new DialogFrame(parent);
    d->setWindowTitle(title);
    // The dialog frees itself once closed, so its fields can be read only from handlers that run
    // while it is accepting.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->cardColumn(title);
    return d;
}

QDialogButtonBox *addButtons(DialogFrame *d)
{
    const AppL10n &t = AppL10n::of();
    auto *buttons = new QDialogButtonBox(d);
    QPushButton *cancel = buttons->addButton(t.cancel(), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(t.ok(), QDialogButtonBox::AcceptRole);
    cancel->setProperty("variant", QStringLiteral("text"));
    ok->setProperty("variant", QStringLiteral("text"));
    // OK closes the dialog with accept(), which emits QDialog::accepted for the handlers in
    // editLabel and addLink; Cancel rejects without changing anything.
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    d->card()->layout()->addWidget(buttons);
    return buttons;
}

} // namespace

MermaidBuilderScreen::MermaidBuilderScreen(std::optional<QString> source,
                                           std::function<void(std::optional<QString>)> onDone, QWidget *parent)
    : QWidget(parent), onDone_(std::move(onDone))
{
    setObjectName(QStringLiteral("mermaidBuilderScreen"));
    // A source that fails to parse leaves the default diagram in place.
    if (source)
        if (auto parsed = diagram::parse(*source))
            diagram_ = *parsed;
    // With no blocks and no links, from no source, a failed parse or an empty parsed diagram, the
    // diagram is reset and seeded with a Start and an End block.
    if (diagram_.blocks.isEmpty() && diagram_.links.isEmpty()) {
        diagram_ = diagram::Diagram{};
        diagram_.blocks = {diagram::Block::create(QStringLiteral("Start")), diagram::Block::create(QStringLiteral("End"))};
    }
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TopBar(t.diagBuilder(), this);
    bar->addNavigation(QString());
    // Leaving by the back button reports nullopt, meaning nothing is inserted.
    connect(bar, &TopBar::navigationClicked, this, [this] { finish(std::nullopt); });
    auto *insertButton = new QPushButton(t.insert(), bar);
    insertButton->setObjectName(QStringLiteral("insertButton"));
    insertButton->setProperty("variant", QStringLiteral("text"));
    connect(insertButton, &QPushButton::clicked, this, &MermaidBuilderScreen::insert);
    bar->addTrailing(insertButton);
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(8);
    auto *previewFrame = new QWidget(page);
    previewFrame->setFixedHeight(220);
    previewBox_ = new QVBoxLayout(previewFrame);
    previewBox_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(previewFrame);

    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(t.diagDirection() + QStringLiteral(": "), page));
    direction_ = new QComboBox(page);
    direction_->addItem(t.diagTopDown(), QStringLiteral("TD"));
    direction_->addItem(t.diagLeftRight(), QStringLiteral("LR"));
    // Any direction other than LR, including TD or an unknown value, selects top-down; the index
    // is set before the signal is connected, so this does not call setDirection and rebuild.
    direction_->setCurrentIndex(diagram_.direction == QLatin1String("LR") ? 1 : 0);
    connect(direction_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setDirection(direction_->itemData(i).toString()); });
    dirRow->addWidget(direction_);
    dirRow->addStretch(1);
    col->addLayout(dirRow);

    // Captures page, col and this by reference and is used only inside the constructor; slot is
    // any callable that connect accepts.
    auto header = [&](const QString &title, auto slot) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(title, page);
        label->setObjectName(QStringLiteral("sectionHeader"));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        row->addWidget(label, 1);
        QToolButton *add = iconButton(QStringLiteral("add"), page);
        connect(add, &QToolButton::clicked, this, slot);
        row->addWidget(add);
        col->addLayout(row);
    };
    header(t.diagBlocks(), [this] { addBlock(); });
    blockRows_ = new QVBoxLayout;
    col->addLayout(blockRows_);
    header(t.diagLinks(), [this] { addLink(); });
    linkRows_ = new QVBoxLayout;
    col->addLayout(linkRows_);
    col->addStretch(1);
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);
    // Fills the block and link rows and the first preview from the loaded diagram.
    rebuild();
}

MermaidBuilderScreen::~MermaidBuilderScreen()
{
    // A screen destroyed without finish having run still gives the caller its one answer, nullopt.
    if (onDone_)
        std::exchange(onDone_, nullptr)(std::nullopt);
}

void MermaidBuilderScreen::rebuildPreview()
{
    const QString text = mermaidText();
    // A preview is replaced only when the generated text changed or none exists yet, so a label
    // edit to the same text keeps the current preview.
    if (preview_ && text == previewText_)
        return;
    previewText_ = text;
    if (preview_)
        preview_->deleteLater();
#ifdef QUILLON_HAS_MERMAID_VIEW
    preview_ = new MermaidView(text, this);
#else
    auto *label = new QLabel(text, this);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    preview_ = label;
#endif
    preview_->setObjectName(QStringLiteral("diagramPreview"));
    previewBox_->addWidget(preview_);
}

void MermaidBuilderScreen::rebuild()
{
    rebuildPreview();
    const ColorScheme &c = MaterialTheme::scheme();
    clearLayout(blockRows_);
    for (const diagram::Block &b : diagram_.blocks) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("blockRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(row);
        icon->setPixmap(materialIcons::pixmap(QStringLiteral("crop_square"), 22, c.onSurfaceVariant));
        h->addWidget(icon);
        auto *label = new QPushButton(b.label, row);
        label->setProperty("variant", QStringLiteral("text"));
        label->setStyleSheet(QStringLiteral("text-align: left;"));
        // The block is captured by id, not position, so edits and removals find it by id.
        connect(label, &QPushButton::clicked, this, [this, id = b.id] { editLabel(id); });
        h->addWidget(label, 1);
        QToolButton *del = iconButton(QStringLiteral("delete"), row);
        connect(del, &QToolButton::clicked, this, [this, id = b.id] { removeBlock(id); });
        h->addWidget(del);
        blockRows_->addWidget(row);
    }
    clearLayout(linkRows_);
    for (qsizetype i = 0; i < diagram_.links.size(); ++i) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("linkRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(row);
        icon->setPixmap(materialIcons::pixmap(QStringLiteral("arrow_forward"), 22, c.onSurfaceVariant));
        h->addWidget(icon);
        h->addWidget(new QLabel(diagram::linkText(diagram_, diagram_.links[i]), row), 1);
        QToolButton *del = iconButton(QStringLiteral("delete"), row);
        // Capturing the index is sound because each removal rebuilds all rows, keeping the indices
        // in step with diagram_.links; the range check in removeLink guards anyway.
        connect(del, &QToolButton::clicked, this, [this, i] { removeLink(i); });
        h->addWidget(del);
        linkRows_->addWidget(row);
    }
}

void MermaidBuilderScreen::addBlock()
{
    // A new block starts with the label "..." until it is edited.
    diagram_.blocks.append(diagram::Block::create(QStringLiteral("...")));
    rebuild();
}

void MermaidBuilderScreen::removeBlock(int id)
{
    diagram::removeBlock(diagram_, id);
    rebuild();
}

void MermaidBuilderScreen::removeLink(qsizetype index)
{
    // An index out of range changes nothing, but the rows are still rebuilt.
    if (index >= 0 && index < diagram_.links.size())
        diagram_.links.removeAt(index);
    rebuild();
}

void MermaidBuilderScreen::setDirection(const QString &direction)
{
    diagram_.direction = direction;
    rebuild();
}

void MermaidBuilderScreen::editLabel(int id)
{
    const AppL10n &t = AppL10n::of();
    DialogFrame *d = makeDialog(this, t.diagBlockLabel());
    auto *field = new QLineEdit(diagram::labelOf(diagram_, id), d);
    d->card()->layout()->addWidget(field);
    addButtons(d);
    field->setFocus();
    field->selectAll();
    QPointer<MermaidBuilderScreen> self(this);
    // The label is read when OK is pressed, while the dialog still lives.
    connect(d, &QDialog::accepted, this, [self, field, id] {
        // A label that is empty after trimming is ignored, so the block keeps its old one; every
        // block with a matching id gets the new text.
        const QString text = field->text().trimmed();
        if (!self || text.isEmpty())
            return;
        for (diagram::Block &b : self->diagram_.blocks)
            if (b.id == id)
                b.label = text;
        self->rebuild();
    });
    d->open();
}

void MermaidBuilderScreen::addLink()
{
    // Fewer than two blocks open no dialog, which also keeps the default indices 0 and 1 below
    // valid.
    if (diagram_.blocks.size() < 2)
        return;
    const AppL10n &t = AppL10n::of();
    DialogFrame *d = makeDialog(this, t.diagAddLink());
    auto *form = new QFormLayout;
    auto *from = new QComboBox(d);
    auto *to = new QComboBox(d);
    for (const diagram::Block &b : diagram_.blocks) {
        from->addItem(b.label, b.id);
        to->addItem(b.label, b.id);
    }
    from->setCurrentIndex(0);
    to->setCurrentIndex(1);
    auto *label = new QLineEdit(d);
    form->addRow(t.diagFrom(), from);
    form->addRow(t.diagTo(), to);
    form->addRow(t.diagLabel(), label);
    static_cast<QVBoxLayout *>(d->card()->layout())->addLayout(form);
    addButtons(d);
    QPointer<MermaidBuilderScreen> self(this);
    connect(d, &QDialog::accepted, this, [self, from, to, label] {
        if (!self)
            return;
        // Each combo item holds its block's id as data, so the link stores ids rather than labels
        // or positions.
        self->diagram_.links.append(
            diagram::Link{from->currentData().toInt(), to->currentData().toInt(), label->text().trimmed()});
        self->rebuild();
    });
    d->open();
}

void MermaidBuilderScreen::insert() { finish(diagram::block(diagram_)); }

void MermaidBuilderScreen::finish(std::optional<QString> result)
{
    if (onDone_)
        std::exchange(onDone_, nullptr)(std::move(result));
    // Closes the screen even when onDone_ was already used.
    navigator::close(this);
}

void MermaidBuilderScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Restyling sends palette changes of its own: only the theme's change is followed.
    if (event->type() == QEvent::PaletteChange && !property("restyling").toBool()) {
        // The flag stops the palette changes caused by rebuild from starting another rebuild.
        setProperty("restyling", true);
        rebuild();
        setProperty("restyling", false);
    }
}

} // namespace quillon
