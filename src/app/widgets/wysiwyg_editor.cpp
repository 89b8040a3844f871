/*
 * Makes a QTextEdit edit a note as formatted blocks, with a floating toolbar, task boxes that
 * toggle on a click, and Markdown typed into the view turned into the formatting it stands for.
 * The toolbar class reads the formats at the caret to light its buttons, and changes the selection
 * through setBlockKind, makeList and its own toggleMark. The editor repositions the toolbar on
 * every selection change, scroll and resize. keyPressEvent handles Enter around object blocks,
 * lists, quotes, headings and dividers before QTextEdit runs; the typed-Markdown conversions run
 * after it. paintEvent draws quote bars and divider rules over the base paint.
 */
#include "widgets/wysiwyg_editor.h"

#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>

#include <cmath>

#include "theme/material_theme.h"
#include "widgets/material_icons.h"
#include "widgets/wysiwyg_block_views.h"
#include "widgets/wysiwyg_codec.h"

namespace quillon {

namespace {

// Turns every block the cursor's selection touches into a paragraph (level 0, no kind), a
// heading of `level`, or a block of `kind` ("quote"), taking it out of any list.
void setBlockKind(QTextDocument &doc, const QTextCursor &c, int level, const QString &kind)
{
    // The loop goes from the block holding the selection start through the block holding the
    // selection end. A block that starts exactly at `end` is included. With no selection both are
    // the caret, so only its block changes.
    const int end = c.selectionEnd();
    QTextBlock b = doc.findBlock(c.selectionStart());
    while (b.isValid() && b.position() <= end) {
        QTextCursor bc(b);
        // The block leaves its list before its format is read, so the format written back no
        // longer carries list membership.
        if (QTextList *list = b.textList())
            list->remove(b);
        QTextBlockFormat bf = b.blockFormat();
        bf.setHeadingLevel(level);
        bf.setProperty(wysiwyg::BlockKind, kind);
        bf.setMarker(QTextBlockFormat::MarkerType::NoMarker);
        bf.setIndent(0);
        // Quote blocks get a 20 px left margin, and paintEvent draws the 3 px bar 4 px in from the
        // block's left edge.
        bf.setLeftMargin(kind == QLatin1String("quote") ? 20 : 0);
        // Headings get 8 px above and 2 px below; every other kind gets 1 px on each side.
        bf.setTopMargin(level ? 8 : 1);
        bf.setBottomMargin(level ? 2 : 1);
        bc.setBlockFormat(bf);
        // Heading text gets its size and weight; other kinds the body's.
        QTextCharFormat cf;
        if (level) {
            cf.setProperty(QTextFormat::FontPixelSize, wysiwyg::headingPixelSize(level));
            cf.setFontWeight(700);
        } else {
            cf.setProperty(QTextFormat::FontPixelSize, WysiwygNoteEditor::kBodySize);
            cf.setFontWeight(400);
        }
        // The block char format covers an empty block and text typed at its start. The selected
        // merge then restyles the characters already there, so both are needed for the size to
        // hold either way.
        bc.mergeBlockCharFormat(cf);
        bc.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        bc.mergeCharFormat(cf);
        b = b.next();
    }
}

// Makes the selected blocks a list of `style`, or paragraphs when they already are one.
void makeList(QTextDocument &doc, QTextCursor &c, QTextListFormat::Style style)
{
    // Choosing the style the caret's list already has turns the blocks back into paragraphs.
    // Otherwise a new list of that style is made at indent 1.
    if (QTextList *list = c.currentList(); list && list->format().style() == style) {
        setBlockKind(doc, c, 0, {});
        return;
    }
    QTextListFormat lf;
    lf.setStyle(style);
    lf.setIndent(1);
    c.createList(lf);
}

} // namespace

// The floating formatting toolbar: shown over a text selection, 32 px high, black with white
// icons and light-blue icons for what the selection already has.
class WysiwygToolbar : public QWidget {
public:
    // The enum order must match the constructor's items table and refresh's active[] array: button
    // i of buttons_ is item i.
    enum Item { Paragraph, H1, H2, H3, Underline, Bold, Italic, Strike, Code, Quote, Bulleted, Numbered, Link };

    explicit WysiwygToolbar(WysiwygNoteEditor *editor) : QWidget(editor), editor_(editor)
    {
        setObjectName(QStringLiteral("wysiwygToolbar"));
        // A plain QWidget paints a style-sheet background only with this attribute set.
        setAttribute(Qt::WA_StyledBackground);
        setFixedHeight(32);
        setStyleSheet(QStringLiteral("#wysiwygToolbar { background: #000000; border-radius: 6px; }"
                                     "QToolButton { border: none; background: transparent; padding: 0 2px; color: white; }"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(0);
        const struct {
            Item item;
            const char *icon;
            const char *text;
        } items[] = {{Paragraph, "notes", nullptr},       {H1, nullptr, "H1"},
                     {H2, nullptr, "H2"},                 {H3, nullptr, "H3"},
                     {Underline, "format_underlined", nullptr}, {Bold, "format_bold", nullptr},
                     {Italic, "format_italic", nullptr},  {Strike, "format_strikethrough", nullptr},
                     {Code, "code", nullptr},             {Quote, "format_quote", nullptr},
                     {Bulleted, "format_list_bulleted", nullptr}, {Numbered, "format_list_numbered", nullptr},
                     {Link, "link", nullptr}};
        for (const auto &i : items) {
            auto *b = new QToolButton(this);
            // Buttons take no focus, so a click leaves keyboard focus and the selection in the
            // editor.
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedSize(28, 28);
            b->setIconSize(QSize(18, 18));
            // refresh reads this property back: a non-empty name means an icon button, an empty
            // one means a text button (H1 to H3).
            b->setProperty("iconName", i.icon ? QString::fromLatin1(i.icon) : QString());
            if (i.text)
                b->setText(QString::fromLatin1(i.text));
            connect(b, &QToolButton::clicked, this, [this, item = i.item] { apply(item); });
            buttons_.append(b);
            layout->addWidget(b);
        }
        // The toolbar starts hidden; updateToolbar shows and places it once there is a selection.
        adjustSize();
        hide();
    }

    void refresh()
    {
        const QTextCursor c = editor_->textCursor();
        const QTextCharFormat f = c.charFormat();
        const QTextBlockFormat bf = c.blockFormat();
        const QTextList *list = c.currentList();
        // Entries follow Item order. Bold counts only outside headings, because setBlockKind gives
        // heading text weight 700 and the button would otherwise always be lit there.
        const bool active[] = {
            bf.headingLevel() == 0 && !list && bf.stringProperty(wysiwyg::BlockKind).isEmpty(),
            bf.headingLevel() == 1, bf.headingLevel() == 2, bf.headingLevel() == 3,
            f.boolProperty(wysiwyg::UnderlineMark), f.fontWeight() >= 600 && bf.headingLevel() == 0, f.fontItalic(),
            f.fontStrikeOut(), f.boolProperty(wysiwyg::CodeMark),
            bf.stringProperty(wysiwyg::BlockKind) == QLatin1String("quote"),
            list && list->format().style() == QTextListFormat::ListDisc, list && list->format().style() == QTextListFormat::ListDecimal,
            f.isAnchor()};
        const QColor lightBlue(0x4F, 0xC3, 0xF7);
        for (int i = 0; i < buttons_.size(); ++i) {
            QToolButton *b = buttons_[i];
            const QColor color = active[i] ? lightBlue : QColor(Qt::white);
            const QString icon = b->property("iconName").toString();
            // Icon buttons get a recoloured icon. Text buttons get their colour through a style
            // sheet instead.
            if (!icon.isEmpty())
                b->setIcon(materialIcons::icon(icon, color, 18));
            else
                b->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
        }
    }

    void apply(Item item)
    {
        QTextCursor c = editor_->textCursor();
        // Every item's change is one edit block, so a single undo reverts it. refresh afterwards
        // relights the buttons for the new formats.
        c.beginEditBlock();
        switch (item) {
        case Paragraph: setBlockKind(*editor_->document(), c, 0, {}); break;
        case H1: setBlockKind(*editor_->document(), c, 1, {}); break;
        case H2: setBlockKind(*editor_->document(), c, 2, {}); break;
        case H3: setBlockKind(*editor_->document(), c, 3, {}); break;
        case Quote: setBlockKind(*editor_->document(), c, 0, QStringLiteral("quote")); break;
        case Bulleted: makeList(*editor_->document(), c, QTextListFormat::ListDisc); break;
        case Numbered: makeList(*editor_->document(), c, QTextListFormat::ListDecimal); break;
        case Underline: toggleMark(c, wysiwyg::Underline); break;
        case Bold: toggleMark(c, wysiwyg::Bold); break;
        case Italic: toggleMark(c, wysiwyg::Italic); break;
        case Strike: toggleMark(c, wysiwyg::Strike); break;
        case Code: toggleMark(c, wysiwyg::Code); break;
        case Link: {
            bool ok = false;
            // The dialog opens with the current link address. Cancel changes nothing, and an empty
            // address turns the link off, dropping its underline and colour.
            const QString url = QInputDialog::getText(editor_, QStringLiteral("Link"), QStringLiteral("URL"),
                                                      QLineEdit::Normal, c.charFormat().anchorHref(), &ok);
            if (ok) {
                QTextCharFormat f;
                f.setAnchor(!url.isEmpty());
                f.setAnchorHref(url);
                if (url.isEmpty()) {
                    f.setFontUnderline(false);
                    f.clearForeground();
                } else {
                    f.merge(wysiwyg::spanFormat(0, url));
                }
                c.mergeCharFormat(f);
            }
            break;
        }
        }
        c.endEditBlock();
        refresh();
    }

private:
    void toggleMark(QTextCursor &c, int mark)
    {
        // Each mark is flipped from its state at the caret and merged over the whole selection. A
        // mixed selection therefore takes the opposite of the caret's state; for example, weight
        // 700 becomes 400 and 400 becomes 700.
        const QTextCharFormat current = c.charFormat();
        QTextCharFormat f;
        switch (mark) {
        case wysiwyg::Bold: f.setFontWeight(current.fontWeight() >= 600 ? 400 : 700); break;
        case wysiwyg::Italic: f.setFontItalic(!current.fontItalic()); break;
        case wysiwyg::Strike: f.setFontStrikeOut(!current.fontStrikeOut()); break;
        case wysiwyg::Underline: {
            const bool on = !current.boolProperty(wysiwyg::UnderlineMark);
            // The mark has its own property beside the font underline, and refresh reads the
            // property, so other underlined text does not light the button.
            f.setProperty(wysiwyg::UnderlineMark, on);
            f.setFontUnderline(on);
            break;
        }
        case wysiwyg::Code: {
            const bool on = !current.boolProperty(wysiwyg::CodeMark);
            if (on) {
                f = wysiwyg::spanFormat(wysiwyg::Code, {});
            } else {
                f.setProperty(wysiwyg::CodeMark, false);
                f.setFontFixedPitch(false);
                f.setFontFamilies({editor_->font().family()});
                f.setBackground(Qt::transparent);
            }
            break;
        }
        }
        c.mergeCharFormat(f);
    }

    WysiwygNoteEditor *editor_;
    QList<QToolButton *> buttons_;
};

WysiwygNoteEditor::WysiwygNoteEditor(QTextDocument *doc, QString noteDir, QWidget *parent)
    : QTextEdit(parent), noteDir_(std::move(noteDir))
{
    setObjectName(QStringLiteral("wysiwygEditor"));
    setFrameShape(QFrame::NoFrame);
    // Rich text is not accepted from outside the editor, so pasted content arrives as plain text.
    setAcceptRichText(false);
    setCursorWidth(2);
    setViewportMargins(kHorizontalMargin, kVerticalMargin, kHorizontalMargin, kVerticalMargin);
    objects_ = new BlockObjectView(this);
    objects_->setNoteDir(noteDir_);
    toolbar_ = new WysiwygToolbar(this);
    connect(objects_, &BlockObjectView::diagramTapped, this, [this](int position) {
        QTextCursor c(document());
        // The object character sits at `position`, and charFormat reads the character before the
        // cursor, so position + 1 gives the object's own format. For example, an object at 10 is
        // read with the cursor at 11.
        c.setPosition(position + 1);
        Q_EMIT diagramTapped(position, c.charFormat().stringProperty(wysiwyg::Delta));
    });
    // Selection changes, scrolling (below) and resizeEvent all lead to updateToolbar, so the
    // toolbar tracks the selection.
    connect(this, &QTextEdit::selectionChanged, this, &WysiwygNoteEditor::updateToolbar);
    // The toolbar stays over the selection while the text scrolls under it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WysiwygNoteEditor::updateToolbar);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &WysiwygNoteEditor::updateToolbar);
    // Every caret move repaints the whole viewport, so paintEvent's drawing follows the caret.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { viewport()->update(); });
    // The document comes in before applyTheme, and applyTheme needs toolbar_, which already exists
    // by this point.
    setDocumentState(doc);
    applyTheme();
}

WysiwygNoteEditor::~WysiwygNoteEditor() = default;

QWidget *WysiwygNoteEditor::floatingToolbar() const { return toolbar_; }

void WysiwygNoteEditor::setDocumentState(QTextDocument *doc)
{
    // A null document or the one already shown is ignored, so re-setting the same state keeps its
    // scroll position.
    if (!doc || doc == document())
        return;
    QFont body = font();
    body.setPixelSize(kBodySize);
    doc->setDefaultFont(body);
    doc->setDocumentMargin(0);
    // objects_ is registered as the handler for the block-object type before the document is
    // shown, so the first layout already hands those characters to it.
    doc->documentLayout()->registerHandler(wysiwyg::kBlockObject, objects_);
    setDocument(doc);
    // A new document state starts with its own scroll position.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void WysiwygNoteEditor::applyTheme()
{
    // Setting the palette below comes back here as a palette change.
    if (property("applyingTheme").toBool())
        return;
    // A dynamic property guards against re-entry, because setPalette sends a PaletteChange back
    // through changeEvent.
    setProperty("applyingTheme", true);
    const ColorScheme &c = MaterialTheme::scheme();
    QPalette p = palette();
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::Text, c.onSurface);
    QColor selection = c.primary;
    // The selection is the primary colour at 25% opacity, with text keeping its normal colour over
    // it.
    selection.setAlphaF(0.25);
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, c.onSurface);
    setPalette(p);
    viewport()->setPalette(p);
    setStyleSheet(QStringLiteral("QTextEdit#wysiwygEditor { background: %1; border: none; }").arg(c.surface.name()));
    toolbar_->refresh();
    setProperty("applyingTheme", false);
}

void WysiwygNoteEditor::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // Palette changes before toolbar_ exists are skipped, because applyTheme refreshes the
    // toolbar.
    if (event->type() == QEvent::PaletteChange && toolbar_)
        applyTheme();
}

void WysiwygNoteEditor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A new width changes the clamp bounds of the toolbar's position.
    updateToolbar();
}

void WysiwygNoteEditor::paintEvent(QPaintEvent *event)
{
    // The base paint runs between objects_'s beginPaint and endPaint calls.
    objects_->beginPaint();
    QTextEdit::paintEvent(event);
    objects_->endPaint();
    // Quote bars (a 3 px rule beside each quote block) and dividers (a 1 px rule across the
    // middle of the block), for the visible blocks only: a paint follows every keystroke.
    QPainter painter(viewport());
    // Block rectangles are in document coordinates; subtracting the scroll values places them in
    // the viewport.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QColor rule = MaterialTheme::scheme().outlineVariant;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // The walk starts at the block under the viewport's top-left and stops at the first block
    // below the bottom. Blocks wholly above the top are skipped.
    for (QTextBlock b = cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b).translated(offset);
        if (r.top() > viewport()->height())
            break;
        if (r.bottom() < 0)
            continue;
        const QString kind = b.blockFormat().stringProperty(wysiwyg::BlockKind);
        if (kind == QLatin1String("quote"))
            painter.fillRect(QRectF(r.left() + 4, r.top(), 3, r.height()), rule);
        else if (kind == QLatin1String("divider"))
            painter.fillRect(QRectF(r.left(), std::floor(r.center().y()), r.width(), 1), rule);
    }
}

// Without a selection the toolbar hides. Otherwise it is centred on the selection start, 6 px
// above it, or below the selection end when there is no room above.
void WysiwygNoteEditor::updateToolbar()
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        toolbar_->hide();
        return;
    }
    toolbar_->refresh();
    toolbar_->adjustSize();
    QTextCursor start = c;
    start.setPosition(c.selectionStart());
    QTextCursor end = c;
    end.setPosition(c.selectionEnd());
    // Viewport coordinates: they follow the scroll position.
    const QRect first = cursorRect(start);
    const QRect last = cursorRect(end);
    if (last.bottom() < 0 || first.top() > viewport()->height()) {
        toolbar_->hide(); // the whole selection is scrolled out of sight
        return;
    }
    // The toolbar is a child of the editor, so the caret rectangle moves from viewport coordinates
    // to editor coordinates by the viewport's offset.
    const QRect caret = first.translated(viewport()->pos());
    // The max keeps the upper bound at least 4 when the editor is narrower than the toolbar. For
    // example, width 400, toolbar 380 and caret at 10 give 10 − 190 = −180, which is clamped to 4.
    int x = std::clamp(caret.left() - toolbar_->width() / 2, 4, std::max(4, width() - toolbar_->width() - 4));
    // With a 32 px toolbar, y is the caret top minus 38. A caret top of 20 gives −18, so the
    // branch below places the toolbar under the selection.
    int y = caret.top() - toolbar_->height() - 6;
    if (y < 0) {
        // No room above the selection's start: below its end, kept inside the editor.
        y = std::clamp(last.bottom() + viewport()->pos().y() + 6, 4, std::max(4, height() - toolbar_->height() - 4));
    }
    toolbar_->move(x, y);
    toolbar_->show();
    toolbar_->raise();
}

void WysiwygNoteEditor::insertPlainTextAtSelection(const QString &text)
{
    QTextCursor c = textCursor();
    // insertText replaces any selection. setTextCursor then moves the editor's caret to just after
    // the inserted text.
    c.insertText(text);
    setTextCursor(c);
}

void WysiwygNoteEditor::replaceBlockAttributes(int position, const QString &language, const QString &delta)
{
    QTextCursor c(document());
    // The object character at `position` is selected, and the format written back starts from its
    // existing format. setCharFormat replaces the whole format, so only Language and Delta change,
    // as a single edit.
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    if (f.objectType() != wysiwyg::kBlockObject) {
        c.setPosition(position + 1);
        f = c.charFormat();
        c.setPosition(position);
        c.setPosition(position + 1, QTextCursor::KeepAnchor);
    }
    f.setProperty(wysiwyg::Language, language);
    f.setProperty(wysiwyg::Delta, delta);
    c.setCharFormat(f);
}

bool WysiwygNoteEditor::picturesSettled() const { return objects_->picturesSettled(); }

void WysiwygNoteEditor::reloadImage(const QString &path)
{
    // After the path is dropped from objects_, the whole document is marked dirty so layout runs
    // again, since the picture's size may differ.
    objects_->forget(path);
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

// The object character under a point of the viewport, or -1.
int WysiwygNoteEditor::objectAt(const QPoint &viewportPos) const
{
    // Viewport points become document coordinates by adding the scroll values, to match lastRect's
    // rectangles.
    const QPointF docPos = viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (int position : objects_->drawnPositions())
        if (objects_->lastRect(position).contains(docPos) &&
            document()->characterAt(position) == QChar::ObjectReplacementCharacter)
            return position;
    return -1;
}

// Only task items, that is list blocks with a checked or unchecked marker, have a box. A hit must
// lie left of the item's text and within the height of its first line.
bool WysiwygNoteEditor::toggleCheckAt(const QPoint &viewportPos)
{
    const QTextCursor hit = cursorForPosition(viewportPos);
    QTextBlock block = hit.block();
    const QTextBlockFormat bf = block.blockFormat();
    if (!block.textList() || bf.marker() == QTextBlockFormat::MarkerType::NoMarker)
        return false;
    // The box sits left of the text of its item.
    QTextCursor start(block);
    const QRect textStart = cursorRect(start);
    if (viewportPos.x() >= textStart.left() || viewportPos.y() < textStart.top() || viewportPos.y() > textStart.bottom())
        return false;
    QTextBlockFormat toggled = bf;
    toggled.setMarker(bf.marker() == QTextBlockFormat::MarkerType::Checked ? QTextBlockFormat::MarkerType::Unchecked
                                                                          : QTextBlockFormat::MarkerType::Checked);
    // Setting the format through a cursor makes the flip an ordinary undoable edit. Checked
    // becomes Unchecked and Unchecked becomes Checked.
    start.setBlockFormat(toggled);
    return true;
}

void WysiwygNoteEditor::mousePressEvent(QMouseEvent *event)
{
    // The press position is kept for the tap-distance test on release.
    pressPos_ = event->position().toPoint();
    pressToggledBox_ = event->button() == Qt::LeftButton && toggleCheckAt(pressPos_);
    // A press that toggled a box is consumed, so QTextEdit does not move the caret or start a
    // selection.
    if (pressToggledBox_) {
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void WysiwygNoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    // The press already toggled the box. QTextEdit toggles a task marker under the pointer on
    // release as well (remembered while hovering), and writes that marker block's format, list
    // membership included, onto the block holding the caret: a click on one item's box would
    // flip it back, or turn the caret's paragraph into an item of that list.
    if (std::exchange(pressToggledBox_, false) && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
    // A tap is a left release within 4 px, in Manhattan distance, of the press. For example, press
    // (100,50) and release (102,53) give 5, which is not a tap.
    if (event->button() != Qt::LeftButton || (event->position().toPoint() - pressPos_).manhattanLength() > 4)
        return;
    const int position = objectAt(event->position().toPoint());
    if (position < 0)
        return;
    QTextCursor c(document());
    // As with the diagram signal, position + 1 reads the object character's own format.
    c.setPosition(position + 1);
    const QTextCharFormat f = c.charFormat();
    if (f.stringProperty(wysiwyg::ObjectKind) == QLatin1String("image")) {
        const QString url = f.stringProperty(wysiwyg::Url);
        // Only SVG images, matched without regard to case, are drawings; other images do nothing
        // on a tap.
        if (url.toLower().endsWith(QStringLiteral(".svg")))
            Q_EMIT drawingTapped(position, BlockObjectView::imageFile(url, noteDir_));
    } else if (f.stringProperty(wysiwyg::Language) == QLatin1String("mermaid")) {
        Q_EMIT diagramTapped(position, f.stringProperty(wysiwyg::Delta));
    }
}

namespace {

// A paragraph of body text: not a heading, quote, divider, list item or table cell.
bool isPlainParagraph(const QTextCursor &c)
{
    // Used by convertBlockMarker and convertDivider, which convert only body text.
    const QTextBlockFormat bf = c.blockFormat();
    return bf.headingLevel() == 0 && bf.stringProperty(wysiwyg::BlockKind).isEmpty() && !c.currentList() &&
           !c.currentTable();
}

// The caret is at the end of its block's text; the blank marker an empty note's paragraph
// holds does not count as text.
bool onlyBlankAfter(const QTextCursor &c)
{
    // For example, block text "Hi" with the caret at 2 leaves nothing after the caret, so the
    // result is true.
    return c.block().text().mid(c.positionInBlock()).remove(wysiwyg::kBlankMarker).isEmpty();
}

} // namespace

void WysiwygNoteEditor::keyPressEvent(QKeyEvent *event)
{
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    // A block's length counts its separator, so 2 means the block holds only one object character.
    const bool objectBlock = block.length() == 2 && block.text().at(0) == QChar::ObjectReplacementCharacter &&
                             !c.hasSelection();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (objectBlock && (enter || !event->text().isEmpty()) && event->text() != QStringLiteral("\b") &&
        event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) {
        // Typing next to a code block, diagram or picture starts a paragraph after it.
        c.movePosition(QTextCursor::EndOfBlock);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        startPlainText(c);
        if (enter)
            return;
    } else if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter skips this branch and goes straight to QTextEdit.
        const bool emptyBlock = QString(block.text()).remove(wysiwyg::kBlankMarker).isEmpty();
        const bool inQuote = block.blockFormat().stringProperty(wysiwyg::BlockKind) == QLatin1String("quote");
        if ((block.textList() || inQuote) && emptyBlock && !c.currentTable()) {
            // Enter on an empty item or quote line ends the list or quote. The empty line stays
            // as a blank line: without it the text typed next would be written right under the
            // list and read back as part of its last item.
            c.beginEditBlock();
            if (QTextList *list = block.textList())
                list->remove(block);
            QTextBlockFormat bf;
            // A fresh block format drops list, quote kind, marker and heading. Depth is written
            // explicitly as 0.
            bf.setProperty(wysiwyg::Depth, 0);
            c.setBlockFormat(bf);
            c.movePosition(QTextCursor::StartOfBlock);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // The blank marker fills the emptied line, and the caret continues in a new plain
            // block after it.
            c.insertText(QString(wysiwyg::kBlankMarker), QTextCharFormat());
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
            c.endEditBlock();
            startPlainText(c);
            return;
        }
        if (block.blockFormat().headingLevel() > 0 && onlyBlankAfter(c)) {
            // After a heading comes a paragraph. A blank marker after the caret goes: it would
            // move into the paragraph with the heading's format.
            c.beginEditBlock();
            // Anything after the caret is removed: by onlyBlankAfter, that is at most the blank
            // marker.
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
            c.endEditBlock();
            startPlainText(c);
            return;
        }
        // When no divider is made, Enter goes on to QTextEdit as usual.
        if (!isReadOnly() && convertDivider())
            return;
    }
    // The text is read before the base handler runs. Only a single character typed without Ctrl or
    // Alt can trigger a conversion, and the conversion runs after the character is already in.
    const QString typed = event->text();
    QTextEdit::keyPressEvent(event);
    if (!isReadOnly() && typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        convertTypedMarkdown(typed.at(0));
}

void WysiwygNoteEditor::startPlainText(QTextCursor c)
{
    // insertBlock keeps the cursor's own character format: without this, text typed after a
    // heading went on bold and large, and text after a picture took the picture's format.
    c.setCharFormat(QTextCharFormat());
    setTextCursor(c);
}

void WysiwygNoteEditor::convertTypedMarkdown(QChar typed)
{
    // A space can end a block marker such as "# " or "- "; the four delimiter characters can close
    // an inline mark.
    if (typed == QLatin1Char(' '))
        convertBlockMarker();
    else if (typed == QLatin1Char('*') || typed == QLatin1Char('_') || typed == QLatin1Char('`') ||
             typed == QLatin1Char('~'))
        convertInlineMark();
}

bool WysiwygNoteEditor::convertBlockMarker()
{
    QTextCursor c = textCursor();
    if (c.hasSelection() || c.currentTable())
        return false;
    const QTextBlock block = c.block();
    // What was typed from the start of the block, the space included.
    const QString head = block.text().left(c.positionInBlock());
    // Groups: 1 is one to six hashes (the heading level is their count), 2 a bullet, 3 up to nine
    // digits followed by "." or ")", 4 a ">", and 5 a box's contents. For example, "12. " makes a
    // decimal list starting at 12, and "- [x] " a checked task.
    static const QRegularExpression marker(QStringLiteral(
        "^(?:(#{1,6})|([-*+])|(\\d{1,9})[.)]|(>)|(?:[-*+] )?\\[([ xX]?)\\]) $"));
    // The blank marker of an empty note's paragraph may sit before the caret.
    const QRegularExpressionMatch m = marker.match(QString(head).remove(wysiwyg::kBlankMarker));
    if (!m.hasMatch())
        return false;
    // An empty box "[] " still has group 5 taking part with an empty match, so it counts as a
    // task, unchecked.
    const bool todo = m.capturedStart(5) >= 0;
    // The case that qualifies here is a bulleted item that is not already a task.
    const bool inBulletedItem = c.currentList() && c.currentList()->format().style() == QTextListFormat::ListDisc &&
                                block.blockFormat().marker() == QTextBlockFormat::MarkerType::NoMarker;
    // A paragraph takes every marker; an item of a bulleted list only a box, which makes it a task.
    if (!isPlainParagraph(c) && !(todo && inBulletedItem))
        return false;

    c.beginEditBlock();
    c.setPosition(block.position());
    // head.size() counts the blank marker too, so the marker is removed along with the typed
    // characters.
    c.setPosition(block.position() + int(head.size()), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QTextDocument &doc = *document();
    if (m.capturedStart(1) >= 0) {
        setBlockKind(doc, c, int(m.capturedLength(1)), {});
    } else if (m.capturedStart(4) >= 0) {
        setBlockKind(doc, c, 0, QStringLiteral("quote"));
    } else if (m.capturedStart(3) >= 0) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        lf.setIndent(1);
        lf.setProperty(wysiwyg::ListStart, m.captured(3).toInt());
        c.createList(lf);
    } else {
        // A bulleted item that gets a box keeps its list. Only a paragraph gets a new disc list.
        if (!c.currentList()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(1);
            c.createList(lf);
        }
        if (todo) {
            QTextBlockFormat bf = c.blockFormat();
            bf.setMarker(m.captured(5).trimmed().isEmpty() ? QTextBlockFormat::MarkerType::Unchecked
                                                           : QTextBlockFormat::MarkerType::Checked);
            c.setBlockFormat(bf);
        }
    }
    c.endEditBlock();
    // The caret is placed where the removed markers were, at the start of the converted block.
    setTextCursor(c);
    return true;
}

bool WysiwygNoteEditor::convertInlineMark()
{
    QTextCursor c = textCursor();
    // Nothing converts inside code or a link, or with a selection.
    if (c.hasSelection() || c.charFormat().boolProperty(wysiwyg::CodeMark) || c.charFormat().isAnchor())
        return false;
    const QTextBlock block = c.block();
    const QString head = block.text().left(c.positionInBlock());
    // The closing delimiter was just typed. The text inside starts and ends with a non-space and
    // holds no delimiter of its own kind; an escaped or intra-word opening does not count.
    static const struct {
        QRegularExpression pattern;
        int mark;
    } rules[] = {
        {QRegularExpression(QStringLiteral("(?<![\\\\*])(\\*\\*)(?=[^\\s*])((?:(?!\\*\\*).)+?)(?<=[^\\s\\\\])\\*\\*$")),
         wysiwyg::Bold},
        {QRegularExpression(QStringLiteral("(?<![\\\\\\w_])(__)(?=[^\\s_])((?:(?!__).)+?)(?<=[^\\s\\\\])__$")), wysiwyg::Bold},
        {QRegularExpression(QStringLiteral("(?<![\\\\~])(~~)(?=[^\\s~])((?:(?!~~).)+?)(?<=[^\\s\\\\])~~$")), wysiwyg::Strike},
        {QRegularExpression(QStringLiteral("(?<![\\\\`])(`)([^`]+)`$")), wysiwyg::Code},
        {QRegularExpression(QStringLiteral("(?<![\\\\*\\w])(\\*)(?=[^\\s*])([^*]+?)(?<=[^\\s\\\\])\\*$")), wysiwyg::Italic},
        {QRegularExpression(QStringLiteral("(?<![\\\\_\\w])(_)(?=[^\\s_])([^_]+?)(?<=[^\\s\\\\])_$")), wysiwyg::Italic},
    };
    // Double delimiters come before single ones, so "**x**" becomes bold rather than italic around
    // a "*x*". Only the first rule that matches is applied.
    for (const auto &rule : rules) {
        const QRegularExpressionMatch m = rule.pattern.match(head);
        // Text holding an object character is not marked.
        if (!m.hasMatch() || m.captured(2).contains(QChar::ObjectReplacementCharacter))
            continue;
        const int delimiter = int(m.capturedLength(1));
        const int open = block.position() + int(m.capturedStart(1));
        const int inner = block.position() + int(m.capturedStart(2));
        const int innerEnd = inner + int(m.capturedLength(2));
        const QTextCharFormat outside = c.charFormat(); // what typing goes on with afterwards
        c.beginEditBlock();
        // The closing delimiter is removed first, so the earlier offsets stay valid. For example,
        // with "say **hi**" at block position 100: the close 108–110 goes, "hi" at 106–108 is
        // marked, then the opening 104–106 goes.
        c.setPosition(innerEnd);
        c.setPosition(innerEnd + delimiter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setPosition(inner);
        c.setPosition(innerEnd, QTextCursor::KeepAnchor);
        c.mergeCharFormat(wysiwyg::spanFormat(rule.mark, {}));
        c.setPosition(open);
        c.setPosition(open + delimiter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.endEditBlock();
        // After both removals, the end of the marked text is innerEnd − delimiter (106 in that
        // example). Giving the caret the format from before the conversion keeps further typing
        // outside the mark.
        c.setPosition(innerEnd - delimiter);
        c.setCharFormat(outside);
        setTextCursor(c);
        return true;
    }
    return false;
}

bool WysiwygNoteEditor::convertDivider()
{
    QTextCursor c = textCursor();
    static const QRegularExpression rule(QStringLiteral("^(?:-{3,}|\\*{3,}|_{3,})$"));
    // The block's text, minus the blank marker, must be three or more of a single one of the three
    // characters, and nothing may follow the caret.
    if (c.hasSelection() || !isPlainParagraph(c) || !onlyBlankAfter(c) ||
        !rule.match(c.block().text().remove(wysiwyg::kBlankMarker)).hasMatch())
        return false;
    c.beginEditBlock();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // No blank line is added after a divider, after an empty line, or at the start of the
    // document.
    const QTextBlock previous = c.block().previous();
    if (previous.isValid() && previous.blockFormat().stringProperty(wysiwyg::BlockKind) != QLatin1String("divider") &&
        !QString(previous.text()).remove(wysiwyg::kBlankMarker).trimmed().isEmpty()) {
        // A blank line before it: "---" right under a line of text makes that text a heading.
        c.insertText(QString(wysiwyg::kBlankMarker), QTextCharFormat());
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    QTextBlockFormat bf = c.blockFormat();
    bf.setProperty(wysiwyg::BlockKind, QStringLiteral("divider")); // paintEvent draws its rule
    c.setBlockFormat(bf);
    // The divider block is followed by a new block, where startPlainText puts the caret. For
    // example, "---" under "Intro" gives: Intro, a blank line, the divider, then the caret's
    // paragraph.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.endEditBlock();
    startPlainText(c);
    return true;
}

} // namespace quillon
