/*
 * Turns a parsed Markdown tree into a styled QTextDocument, then shows that document in a widget
 * whose height follows its width. MarkdownDocumentWriter keeps one cursor and writes each block in
 * turn. It carries quote and list depth through recursive calls and uses the empty_ flag to reuse
 * the document's empty trailing block instead of adding a blank line. Quote depth and rules are
 * stored as custom block properties; MarkdownTextBlock::paintEvent reads them back to draw bars
 * and lines under the text. The widget caches heights per width because each uncached query lays
 * the whole document out again.
 */
#include "widgets/markdown_text_block.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <optional>

#include "theme/material_theme.h"

namespace quillon {

namespace {
// The rule marker sits right after the quote-depth property, so paintEvent can tell the two custom
// block properties apart.
constexpr int kRuleProperty = MarkdownTextBlock::kQuoteDepthProperty + 1;
// A block at quote depth 2 gets a left margin of 36 px; the bar for level d is painted at d * 18 +
// 2.
constexpr double kQuoteIndent = 18;  // per quote level
constexpr double kIndentWidth = 26;  // per list level
constexpr double kParagraphGap = 12;
// A proportional height of 150 gives each body line one and a half times the font's normal line
// spacing.
constexpr int kLineHeightPercent = 150;
// Inline images are scaled down to fit inside 640 × 420 logical pixels and are never scaled up.
constexpr double kInlineImageMaxHeight = 420;
constexpr double kInlineImageMaxWidth = 640;
} // namespace

PreviewStyle PreviewStyle::fromTheme()
{
    // The fonts and colours are read from the application and the theme when this is called; later
    // theme changes do not reach a style already built.
    PreviewStyle s;
    s.body = QGuiApplication::font();
    s.body.setPixelSize(15);
    s.mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    s.mono.setPixelSize(13);
    s.colors = MaterialTheme::scheme();
    return s;
}

double PreviewStyle::headingSize(int level) const
{
    // Levels outside 1–6 are clamped, so a tag such as "h0" uses the 28 px size and "h9" uses 14
    // px.
    static const double sizes[] = {28, 23, 19.5, 17, 15, 14};
    return sizes[std::clamp(level, 1, 6) - 1];
}

MarkdownDocumentWriter::MarkdownDocumentWriter(QTextDocument *document, PreviewStyle style, InlineImage inlineImage)
    : doc_(document), cursor_(document), style_(std::move(style)), inlineImage_(std::move(inlineImage))
{
    // A zero margin puts text flush with the widget's edges; the indent width is the step the list
    // indent levels use.
    doc_->setDocumentMargin(0);
    doc_->setIndentWidth(kIndentWidth);
    doc_->setDefaultFont(style_.body);
    doc_->setUseDesignMetrics(true);
    QTextOption option = doc_->defaultTextOption();
    // Word-boundary-or-anywhere wrapping lets long words and URLs break inside the word instead of
    // overflowing the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc_->setDefaultTextOption(option);
}

QTextBlockFormat MarkdownDocumentWriter::paragraphFormat(double top, double bottom) const
{
    QTextBlockFormat f;
    f.setTopMargin(top);
    f.setBottomMargin(bottom);
    f.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    // Only blocks inside a quote carry the depth property, and that property is what makes
    // paintEvent draw bars beside them.
    f.setLeftMargin(quoteDepth_ * kQuoteIndent);
    if (quoteDepth_ > 0)
        f.setProperty(MarkdownTextBlock::kQuoteDepthProperty, quoteDepth_);
    return f;
}

QTextCharFormat MarkdownDocumentWriter::charFormat(const Inline &s) const
{
    QTextCharFormat f;
    QFont font = style_.body;
    // A size of 0 means the body size is kept; a heading size such as 19.5 is rounded to 20 px.
    if (s.size > 0)
        font.setPixelSize(int(std::lround(s.size)));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setStrikeOut(s.strike);
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    // Quoted text uses the muted variant colour, and a link's primary colour overrides both
    // colours.
    f.setForeground(quoteDepth_ > 0 ? style_.colors.onSurfaceVariant : style_.colors.onSurface);
    if (s.link) {
        f.setForeground(style_.colors.primary);
        f.setFontUnderline(true);
    }
    return f;
}

void MarkdownDocumentWriter::newBlock(const QTextBlockFormat &format, const QTextCharFormat &chars)
{
    written_ = true;
    // The document's initial block, or the empty block left after a frame or table, is reformatted
    // instead of a new block being inserted. Without this, every document and every frame would
    // gain a blank line.
    if (empty_) {
        cursor_.setBlockFormat(format);
        cursor_.setBlockCharFormat(chars);
        empty_ = false;
        return;
    }
    cursor_.insertBlock(format, chars);
}

void MarkdownDocumentWriter::block(const MdNode &node)
{
    if (node.isText) {
        // Raw HTML is shown as the text it is.
        const QString text = node.text.trimmed();
        if (text.isEmpty())
            return;
        // Non-empty raw text at block level becomes its own monospace paragraph; text that is only
        // whitespace writes nothing.
        newBlock(paragraphFormat(0, kParagraphGap));
        QTextCharFormat f = charFormat({});
        f.setFont(style_.mono);
        cursor_.insertText(text, f);
        return;
    }
    // A two-character tag of "h" plus a digit is a heading, for example "h2" gives level 2.
    if (node.tag.size() == 2 && node.tag[0] == QLatin1Char('h') && node.tag[1].isDigit()) {
        const int level = node.tag[1].digitValue();
        // A heading at the very top of the document gets no top margin. Otherwise the margin is
        // 0.9 of its size, for example 20.7 px for level 2.
        QTextBlockFormat f = paragraphFormat(empty_ ? 0 : style_.headingSize(level) * 0.9, 8);
        f.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
        f.setHeadingLevel(level);
        Inline s;
        s.bold = true;
        s.size = style_.headingSize(level);
        newBlock(f, charFormat(s));
        inlines(node.children, s);
    } else if (node.is("p")) {
        std::vector<const MdNode *> all;
        for (const MdNode &c : node.children)
            all.push_back(&c);
        paragraph(all);
    } else if (node.is("ul") || node.is("ol")) {
        list(node, 0);
    } else if (node.is("blockquote")) {
        quote(node);
    } else if (node.is("pre")) {
        codeBlock(node);
    } else if (node.is("hr")) {
        rule();
    } else if (node.is("table")) {
        table(node);
    } else {
        blockChildren(node);
    }
}

void MarkdownDocumentWriter::blockChildren(const MdNode &node)
{
    for (const MdNode &c : node.children)
        block(c);
}

void MarkdownDocumentWriter::paragraph(const std::vector<const MdNode *> &nodes)
{
    newBlock(paragraphFormat(0, kParagraphGap), charFormat({}));
    for (const MdNode *n : nodes)
        inlineNode(*n, {});
}

void MarkdownDocumentWriter::inlines(const std::vector<MdNode> &nodes, const Inline &s)
{
    for (const MdNode &n : nodes)
        inlineNode(n, s);
}

void MarkdownDocumentWriter::inlineNode(const MdNode &node, const Inline &s)
{
    if (node.isText) {
        // A single line break inside a paragraph reads as a space.
        QString text = node.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        cursor_.insertText(text, charFormat(s));
        return;
    }
    // Emphasis tags only set a flag on a copy of the style; the children then inherit it through
    // the recursive inlines() call at the end.
    Inline inner = s;
    if (node.is("strong") || node.is("b")) {
        inner.bold = true;
    } else if (node.is("em") || node.is("i")) {
        inner.italic = true;
    } else if (node.is("del")) {
        inner.strike = true;
    } else if (node.is("a")) {
        inner.link = true;
    } else if (node.is("code")) {
        QTextCharFormat f = charFormat(s);
        QFont mono = style_.mono;
        // The code font is 0.88 of the surrounding size: 15 px body text gives 13 px, and a
        // level-1 heading gives 25 px.
        mono.setPixelSize(int(std::lround((s.size > 0 ? s.size : style_.body.pixelSize()) * 0.88)));
        f.setFont(mono, QTextCharFormat::FontPropertiesAll);
        f.setBackground(style_.colors.surfaceContainerHighest);
        // Thin spaces keep the background off the neighbouring letters.
        cursor_.insertText(QStringLiteral("\u2009") + node.textContent() + QStringLiteral("\u2009"), f);
        return;
    } else if (node.is("br")) {
        cursor_.insertText(QString(QChar::LineSeparator), charFormat(s));
        return;
    } else if (node.is("input")) {
        // A task box counts as checked only when the attribute is exactly "true"; anything else
        // shows an empty box.
        const bool checked = node.attr(QStringLiteral("checked")) == QLatin1String("true");
        cursor_.insertText(checked ? QStringLiteral("☑ ") : QStringLiteral("☐ "), charFormat(s));
        return;
    } else if (node.is("img")) {
        // The counter is incremented before use, so each image this writer meets gets its own
        // resource name, starting from 1.
        const QUrl name(QStringLiteral("inline-image:%1").arg(++imageCount_));
        const QImage image = inlineImage_ ? inlineImage_(node.attr(QStringLiteral("src")), doc_, name) : QImage();
        // A missing callback or a null image falls back to the alt text in brackets, or to the src
        // when there is no alt attribute.
        if (image.isNull()) {
            const QString alt = node.hasAttr(QStringLiteral("alt")) ? node.attr(QStringLiteral("alt"))
                                                                    : node.attr(QStringLiteral("src"));
            cursor_.insertText(QLatin1Char('[') + alt + QLatin1Char(']'), charFormat(s));
            return;
        }
        doc_->addResource(QTextDocument::ImageResource, name, image);
        // The size is taken in logical pixels. Example: an 800 × 300 image gives a scale of min(1,
        // 1.4, 0.8) = 0.8 and is shown at 640 × 240.
        const double dpr = image.devicePixelRatio();
        double w = image.width() / dpr, h = image.height() / dpr;
        const double scale = std::min({1.0, kInlineImageMaxHeight / h, kInlineImageMaxWidth / w});
        QTextImageFormat f;
        f.setName(name.toString());
        f.setWidth(w * scale);
        f.setHeight(h * scale);
        cursor_.insertImage(f);
        return;
    }
    inlines(node.children, inner);
}

void MarkdownDocumentWriter::list(const MdNode &node, int level)
{
    // Bulleted lists are document lists (their task items get check boxes as markers).
    // Numbered ones write their numbers themselves, in a hanging indent: the document's lists
    // cannot start at another number than 1 here.
    const bool ordered = node.is("ol");
    int number = 1;
    if (ordered) {
        bool ok = false;
        // A missing or non-numeric start attribute makes numbering begin at 1.
        const int start = node.attr(QStringLiteral("start")).toInt(&ok);
        number = ok ? start : 1;
    }
    static const QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                     QTextListFormat::ListSquare};
    QTextListFormat lf;
    // The bullet shape cycles with depth, so level 3 returns to the disc.
    lf.setStyle(bullets[level % 3]);
    lf.setIndent(level + 1);
    QTextList *textList = nullptr;
    ++listLevel_;
    for (const MdNode &li : node.children) {
        if (!li.is("li"))
            continue;
        std::optional<bool> task;
        bool first = true;
        auto itemBlock = [&](bool marker) {
            QTextBlockFormat f = paragraphFormat(0, 4);
            if (ordered) {
                // Numbered items indent by hand: at level 0 the margin is 26 px, and the marker
                // line's negative text indent pulls its number back into that space.
                f.setLeftMargin(f.leftMargin() + (level + 1) * kIndentWidth);
                if (marker)
                    f.setTextIndent(-kIndentWidth);
            } else {
                // Only marker blocks join the QTextList. Later paragraphs of the same item get the
                // list's indent level by hand so they line up under the item's text.
                f.setIndent(marker ? 0 : level + 1);
                // The check-box marker is applied only if the item's input child came before its
                // first paragraph, because task is read when the block is made.
                if (marker && task)
                    f.setMarker(*task ? QTextBlockFormat::MarkerType::Checked : QTextBlockFormat::MarkerType::Unchecked);
            }
            newBlock(f, charFormat({}));
            if (!marker)
                return;
            if (ordered) {
                cursor_.insertText(QString::number(number) + QStringLiteral(".\u2002"), charFormat({}));
            } else if (!textList) {
                textList = cursor_.createList(lf);
            } else {
                textList->add(cursor_.block());
            }
        };
        // Children are written in order, so a nested list or block element splits the item's text
        // at the point where it appears.
        for (const MdNode &c : li.children) {
            if (c.is("input")) {
                // The input is consumed as the task state and produces no text of its own.
                task = c.attr(QStringLiteral("checked")) == QLatin1String("true");
                continue;
            }
            if (c.is("ul") || c.is("ol")) {
                list(c, level + 1);
                first = false;
                continue;
            }
            if (!c.is("p") && !c.isText) {
                // Code, quotes and rules inside an item keep the item's indentation only roughly.
                block(c);
                first = false;
                continue;
            }
            itemBlock(first);
            if (c.isText)
                inlineNode(c, {});
            else
                inlines(c.children, {});
            first = false;
        }
        // first is still true only when the item had no children or only an input child.
        if (first) // an empty item still shows its marker
            itemBlock(true);
        // The number advances once per li element, so items that are skipped as non-li do not use
        // up numbers.
        ++number;
    }
    --listLevel_;
    // Only the outermost call adds the gap, to whichever block was written last, so nested lists
    // do not add space in the middle of their parent.
    if (level == 0) {
        // Space after the whole list, as after a paragraph.
        QTextBlockFormat f = cursor_.blockFormat();
        f.setBottomMargin(kParagraphGap);
        cursor_.setBlockFormat(f);
    }
}

void MarkdownDocumentWriter::quote(const MdNode &node)
{
    ++quoteDepth_;
    blockChildren(node);
    --quoteDepth_;
}

void MarkdownDocumentWriter::codeBlock(const MdNode &node)
{
    QString text = node.textContent();
    // Trailing newlines are stripped so the frame does not end in an empty line.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QTextFrameFormat frame;
    frame.setBackground(style_.colors.surfaceContainerHighest);
    frame.setPadding(12);
    frame.setBorder(0);
    frame.setTopMargin(2);
    frame.setBottomMargin(kParagraphGap);
    // The frame follows both quote and list indentation, for example 18 + 26 = 44 px inside a
    // quote at list level 1.
    frame.setLeftMargin(quoteDepth_ * kQuoteIndent + (listLevel_ > 0 ? listLevel_ * kIndentWidth : 0));
    if (empty_) {
        // The document's own first block would stand empty above the frame.
        QTextBlockFormat tiny;
        // A fixed line height of 0 together with a 1 px font keeps the leftover block from taking
        // up visible height.
        tiny.setLineHeight(0, QTextBlockFormat::FixedHeight);
        cursor_.setBlockFormat(tiny);
        QTextCharFormat small;
        QFont f = style_.body;
        f.setPixelSize(1);
        small.setFont(f);
        cursor_.setBlockCharFormat(small);
    }
    written_ = true;
    cursor_.insertFrame(frame);
    QTextBlockFormat lines;
    lines.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
    cursor_.setBlockFormat(lines);
    QTextCharFormat f;
    f.setFont(style_.mono, QTextCharFormat::FontPropertiesAll);
    f.setForeground(style_.colors.onSurface);
    cursor_.setBlockCharFormat(f);
    cursor_.insertText(text, f);
    cursor_ = doc_->rootFrame()->lastCursorPosition();
    // After a frame the document already holds an empty block: the next block takes it.
    empty_ = true;
}

void MarkdownDocumentWriter::rule()
{
    // A rule is an empty block 4 px high with margins of 6 and 18. The property marks it so that
    // paintEvent draws the line.
    QTextBlockFormat f = paragraphFormat(6, 18);
    f.setProperty(kRuleProperty, true);
    f.setLineHeight(4, QTextBlockFormat::FixedHeight);
    newBlock(f);
}

void MarkdownDocumentWriter::table(const MdNode &node)
{
    // Each row keeps only its cells' plain text and whether it came from a thead section.
    std::vector<std::pair<bool, std::vector<QString>>> rows;
    size_t columns = 0;
    for (const MdNode &section : node.children)
        for (const MdNode &tr : section.children) {
            if (!tr.is("tr"))
                continue;
            std::vector<QString> cells;
            for (const MdNode &cell : tr.children)
                cells.push_back(cell.textContent());
            // The column count is the longest row's length. With a 3-cell header and a 2-cell body
            // row, the table has 3 columns and the body row's last cell stays empty.
            columns = std::max(columns, cells.size());
            rows.emplace_back(section.is("thead"), std::move(cells));
        }
    // A table with no rows or no cells writes nothing and leaves the writer's state unchanged.
    if (rows.empty() || columns == 0)
        return;
    if (empty_) {
        newBlock(paragraphFormat(0, 0));
    }
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderBrush(style_.colors.outlineVariant);
    tf.setBorderCollapse(true);
    tf.setCellPadding(6);
    tf.setCellSpacing(0);
    tf.setBottomMargin(kParagraphGap);
    tf.setLeftMargin(quoteDepth_ * kQuoteIndent);
    // Header cells get bold text on the highest container background; every cell's text uses the
    // current quote colour.
    QTextTable *t = cursor_.insertTable(int(rows.size()), int(columns), tf);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].second.size(); ++c) {
            QTextTableCell cell = t->cellAt(int(r), int(c));
            Inline s;
            s.bold = rows[r].first;
            if (rows[r].first) {
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBackground(style_.colors.surfaceContainerHighest);
                cell.setFormat(cf);
            }
            cell.firstCursorPosition().insertText(rows[r].second[c], charFormat(s));
        }
    // As with a code frame, the cursor jumps past the table to the root frame's end, and empty_
    // lets the next block take the block waiting there.
    cursor_ = doc_->rootFrame()->lastCursorPosition();
    empty_ = true;
}

MarkdownTextBlock::MarkdownTextBlock(std::unique_ptr<QTextDocument> document, QWidget *parent)
    : QWidget(parent), doc_(std::move(document))
{
    // With height-for-width set, layouts ask heightForWidth for the real height instead of relying
    // only on sizeHint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The document is complete when it comes here: a change signalled later is a picture that
    // replaced its stand-in (the layout's own update signal fires on every layout pass).
    connect(doc_.get(), &QTextDocument::contentsChanged, this, [this] { update(); });
}

MarkdownTextBlock::~MarkdownTextBlock() = default;

int MarkdownTextBlock::heightForWidth(int width) const
{
    // Cached widths are answered without a layout pass. A query at an uncached width also leaves
    // the document laid out at that width.
    for (const auto &[w, h] : heights_)
        if (w == width)
            return h;
    doc_->setTextWidth(width);
    const int height = int(std::ceil(doc_->size().height()));
    // The cache is dropped oldest-first once it reaches its capacity of 4, so it always keeps the
    // most recent widths.
    if (heights_.size() == heights_.capacity())
        heights_.erase(heights_.begin());
    heights_.append({width, height});
    return height;
}

QSize MarkdownTextBlock::sizeHint() const
{
    // Before the widget has a width, 600 px is used to estimate the height.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

void MarkdownTextBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laying out at the new width here fills the cache for the width the widget now actually has.
    heightForWidth(width());
}

void MarkdownTextBlock::paintEvent(QPaintEvent *event)
{
    // The document may be laid out at another width a layout asked about last.
    if (doc_->textWidth() != width())
        doc_->setTextWidth(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = MaterialTheme::scheme();
    // Quote bars and rules first, under the text.
    const QRect visible = event->rect();
    // Every block is checked, but only quote and rule blocks that overlap the exposed rectangle
    // are painted.
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        const bool quote = f.hasProperty(kQuoteDepthProperty), ruleBlock = f.hasProperty(kRuleProperty);
        if (!quote && !ruleBlock)
            continue;
        const QRectF r = doc_->documentLayout()->blockBoundingRect(b);
        if (r.bottom() < visible.top() || r.top() > visible.bottom())
            continue;
        if (ruleBlock) {
            // The block's rectangle starts below its top margin: the rule runs through the
            // middle of its 4 px line. (After a code frame the block is the frame's trailing
            // block, laid out without its margins; the middle of its line is still inside the
            // document, where the margin-based position fell past its end.)
            const double y = std::round(r.top() + 1.5); // one whole pixel row: a crisp line
            // The line starts at the block's left margin, so inside a quote it begins after the
            // bars.
            p.fillRect(QRectF(r.left() + f.leftMargin(), y, r.width() - f.leftMargin(), 1), colors.outlineVariant);
        }
        if (quote) {
            const int depth = f.intProperty(kQuoteDepthProperty);
            for (int d = 0; d < depth; ++d)
                p.fillRect(QRectF(d * kQuoteIndent + 2, r.top() - 1, 3, r.height() + 2), colors.outlineVariant);
        }
    }
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = visible;
    ctx.palette = palette();
    // Setting the palette's text colour covers any text written without an explicit foreground,
    // such as code frames' plain parts.
    ctx.palette.setColor(QPalette::Text, colors.onSurface);
    doc_->documentLayout()->draw(&p, ctx);
}

} // namespace quillon
