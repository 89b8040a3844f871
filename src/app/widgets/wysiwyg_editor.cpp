#include "widgets/wysiwyg_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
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

// The floating formatting toolbar: shown over a text selection, 32 px high, black with white
// icons and light-blue icons for what the selection already has.
class WysiwygToolbar : public QWidget {
public:
    enum Item { Paragraph, H1, H2, H3, Underline, Bold, Italic, Strike, Code, Quote, Bulleted, Numbered, Link };

    explicit WysiwygToolbar(WysiwygNoteEditor *editor) : QWidget(editor), editor_(editor)
    {
        setObjectName(QStringLiteral("wysiwygToolbar"));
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
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedSize(28, 28);
            b->setIconSize(QSize(18, 18));
            b->setProperty("iconName", i.icon ? QString::fromLatin1(i.icon) : QString());
            if (i.text)
                b->setText(QString::fromLatin1(i.text));
            connect(b, &QToolButton::clicked, this, [this, item = i.item] { apply(item); });
            buttons_.append(b);
            layout->addWidget(b);
        }
        adjustSize();
        hide();
    }

    void refresh()
    {
        const QTextCursor c = editor_->textCursor();
        const QTextCharFormat f = c.charFormat();
        const QTextBlockFormat bf = c.blockFormat();
        const QTextList *list = c.currentList();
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
            if (!icon.isEmpty())
                b->setIcon(materialIcons::icon(icon, color, 18));
            else
                b->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
        }
    }

    void apply(Item item)
    {
        QTextCursor c = editor_->textCursor();
        c.beginEditBlock();
        switch (item) {
        case Paragraph: setBlockKind(c, 0, {}); break;
        case H1: setBlockKind(c, 1, {}); break;
        case H2: setBlockKind(c, 2, {}); break;
        case H3: setBlockKind(c, 3, {}); break;
        case Quote: setBlockKind(c, 0, QStringLiteral("quote")); break;
        case Bulleted: makeList(c, QTextListFormat::ListDisc); break;
        case Numbered: makeList(c, QTextListFormat::ListDecimal); break;
        case Underline: toggleMark(c, wysiwyg::Underline); break;
        case Bold: toggleMark(c, wysiwyg::Bold); break;
        case Italic: toggleMark(c, wysiwyg::Italic); break;
        case Strike: toggleMark(c, wysiwyg::Strike); break;
        case Code: toggleMark(c, wysiwyg::Code); break;
        case Link: {
            bool ok = false;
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
    void setBlockKind(QTextCursor &c, int level, const QString &kind)
    {
        const int end = c.selectionEnd();
        QTextBlock b = editor_->document()->findBlock(c.selectionStart());
        while (b.isValid() && b.position() <= end) {
            QTextCursor bc(b);
            if (QTextList *list = b.textList())
                list->remove(b);
            QTextBlockFormat bf = b.blockFormat();
            bf.setHeadingLevel(level);
            bf.setProperty(wysiwyg::BlockKind, kind);
            bf.setMarker(QTextBlockFormat::MarkerType::NoMarker);
            bf.setIndent(0);
            bf.setLeftMargin(kind == QLatin1String("quote") ? 20 : 0);
            bf.setTopMargin(level ? 8 : 1);
            bf.setBottomMargin(level ? 2 : 1);
            bc.setBlockFormat(bf);
            // Heading text gets its size and weight; other kinds the body's.
            bc.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat cf;
            static constexpr int kSizes[] = {26, 22, 19};
            if (level) {
                cf.setProperty(QTextFormat::FontPixelSize, kSizes[level - 1]);
                cf.setFontWeight(700);
            } else {
                cf.setProperty(QTextFormat::FontPixelSize, WysiwygNoteEditor::kBodySize);
                cf.setFontWeight(400);
            }
            bc.mergeCharFormat(cf);
            b = b.next();
        }
    }

    void makeList(QTextCursor &c, QTextListFormat::Style style)
    {
        if (QTextList *list = c.currentList(); list && list->format().style() == style) {
            setBlockKind(c, 0, {});
            return;
        }
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(1);
        c.createList(lf);
    }

    void toggleMark(QTextCursor &c, int mark)
    {
        const QTextCharFormat current = c.charFormat();
        QTextCharFormat f;
        switch (mark) {
        case wysiwyg::Bold: f.setFontWeight(current.fontWeight() >= 600 ? 400 : 700); break;
        case wysiwyg::Italic: f.setFontItalic(!current.fontItalic()); break;
        case wysiwyg::Strike: f.setFontStrikeOut(!current.fontStrikeOut()); break;
        case wysiwyg::Underline: {
            const bool on = !current.boolProperty(wysiwyg::UnderlineMark);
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
    setAcceptRichText(false);
    setCursorWidth(2);
    setViewportMargins(kHorizontalMargin, kVerticalMargin, kHorizontalMargin, kVerticalMargin);
    objects_ = new BlockObjectView(this);
    objects_->setNoteDir(noteDir_);
    toolbar_ = new WysiwygToolbar(this);
    connect(objects_, &BlockObjectView::diagramTapped, this, [this](int position) {
        QTextCursor c(document());
        c.setPosition(position + 1);
        Q_EMIT diagramTapped(position, c.charFormat().stringProperty(wysiwyg::Delta));
    });
    connect(this, &QTextEdit::selectionChanged, this, &WysiwygNoteEditor::updateToolbar);
    // The toolbar stays over the selection while the text scrolls under it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WysiwygNoteEditor::updateToolbar);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &WysiwygNoteEditor::updateToolbar);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { viewport()->update(); });
    setDocumentState(doc);
    applyTheme();
}

WysiwygNoteEditor::~WysiwygNoteEditor() = default;

QWidget *WysiwygNoteEditor::floatingToolbar() const { return toolbar_; }

void WysiwygNoteEditor::setDocumentState(QTextDocument *doc)
{
    if (!doc || doc == document())
        return;
    QFont body = font();
    body.setPixelSize(kBodySize);
    doc->setDefaultFont(body);
    doc->setDocumentMargin(0);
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
    setProperty("applyingTheme", true);
    const ColorScheme &c = MaterialTheme::scheme();
    QPalette p = palette();
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::Text, c.onSurface);
    QColor selection = c.primary;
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
    if (event->type() == QEvent::PaletteChange && toolbar_)
        applyTheme();
}

void WysiwygNoteEditor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    updateToolbar();
}

void WysiwygNoteEditor::paintEvent(QPaintEvent *event)
{
    objects_->beginPaint();
    QTextEdit::paintEvent(event);
    objects_->endPaint();
    // Quote bars (a 3 px rule beside each quote block) and dividers (a 1 px rule across the
    // middle of the block), for the visible blocks only: a paint follows every keystroke.
    QPainter painter(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QColor rule = MaterialTheme::scheme().outlineVariant;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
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
    const QRect caret = first.translated(viewport()->pos());
    int x = std::clamp(caret.left() - toolbar_->width() / 2, 4, std::max(4, width() - toolbar_->width() - 4));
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
    c.insertText(text);
    setTextCursor(c);
}

void WysiwygNoteEditor::replaceBlockAttributes(int position, const QString &language, const QString &delta)
{
    QTextCursor c(document());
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
    objects_->forget(path);
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

// The object character under a point of the viewport, or -1.
int WysiwygNoteEditor::objectAt(const QPoint &viewportPos) const
{
    const QPointF docPos = viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (int position : objects_->drawnPositions())
        if (objects_->lastRect(position).contains(docPos) &&
            document()->characterAt(position) == QChar::ObjectReplacementCharacter)
            return position;
    return -1;
}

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
    start.setBlockFormat(toggled);
    return true;
}

void WysiwygNoteEditor::mousePressEvent(QMouseEvent *event)
{
    pressPos_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton && toggleCheckAt(pressPos_)) {
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void WysiwygNoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || (event->position().toPoint() - pressPos_).manhattanLength() > 4)
        return;
    const int position = objectAt(event->position().toPoint());
    if (position < 0)
        return;
    QTextCursor c(document());
    c.setPosition(position + 1);
    const QTextCharFormat f = c.charFormat();
    if (f.stringProperty(wysiwyg::ObjectKind) == QLatin1String("image")) {
        const QString url = f.stringProperty(wysiwyg::Url);
        if (url.toLower().endsWith(QStringLiteral(".svg")))
            Q_EMIT drawingTapped(position, BlockObjectView::imageFile(url, noteDir_));
    } else if (f.stringProperty(wysiwyg::Language) == QLatin1String("mermaid")) {
        Q_EMIT diagramTapped(position, f.stringProperty(wysiwyg::Delta));
    }
}

void WysiwygNoteEditor::keyPressEvent(QKeyEvent *event)
{
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const bool objectBlock = block.length() == 2 && block.text().at(0) == QChar::ObjectReplacementCharacter &&
                             !c.hasSelection();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (objectBlock && (enter || !event->text().isEmpty()) && event->text() != QStringLiteral("\b") &&
        event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) {
        // Typing next to a code block, diagram or picture starts a paragraph after it.
        c.movePosition(QTextCursor::EndOfBlock);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        setTextCursor(c);
        if (enter)
            return;
    } else if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        if (block.textList() && block.text().isEmpty()) {
            // Enter on an empty item ends the list.
            QTextBlockFormat bf;
            bf.setProperty(wysiwyg::Depth, 0);
            block.textList()->remove(block);
            c.setBlockFormat(bf);
            return;
        }
        if (block.blockFormat().headingLevel() > 0 && c.atBlockEnd()) {
            // After a heading comes a paragraph.
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
            setTextCursor(c);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace quillon
