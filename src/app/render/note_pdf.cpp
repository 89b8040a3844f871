/*
 * Turns a note's Markdown into a PDF. The text is parsed into a tree, and PdfBuilder walks that
 * tree, writing blocks, inline runs, lists, quotes, code boxes, tables, rules and pictures into
 * one QTextDocument through a single cursor. The document is then laid out once on a 72-dpi A4
 * QPdfWriter and painted page by page through clipped bands. Code blocks whose trimmed text has a
 * diagram image are drawn as that image. Pictures from the note's directory are embedded inline
 * and remembered, so the closing attachment list skips them. fresh_ records whether the cursor
 * sits in an empty block that the next block must reuse rather than follow.
 */
#include "render/note_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <mutex>
#include <optional>

#include "util/errors.h"
#include "util/markdown_tree.h"

namespace quillon {

namespace {

// Black text, blue links, grey for rules, quote bars and table borders, light grey behind code.
const QColor kText(0, 0, 0);
const QColor kLink(25, 118, 210);
const QColor kGrey(189, 189, 189);
const QColor kCodeBackground(238, 238, 238);
const QString kFamily = QStringLiteral("DejaVu Sans");

// Every font built here, including the document's default font, takes this list, so its order is
// the fallback order for each character.
QStringList families()
{
    // Per character: DejaVu first, then the Noto faces for the scripts it lacks.
    return {kFamily, QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans")};
}

// The extension carries its leading dot and must already be lower case: "photo.JPG" reaches here
// as ".jpg" and matches.
bool isImageExtension(const QString &ext)
{
    static const QStringList set{QStringLiteral(".png"),  QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                 QStringLiteral(".gif"),  QStringLiteral(".webp"), QStringLiteral(".bmp"),
                                 QStringLiteral(".heic"), QStringLiteral(".svg")};
    return set.contains(ext);
}

// The inline style inherited down the tree; the size is in points, and 11 is body text.
struct Span {
    bool bold = false, italic = false, strike = false;
    double size = 11;
};

class PdfBuilder {
public:
    // `device` measures text as the document will be laid out on it.
    PdfBuilder(QTextDocument &doc, QPaintDevice *device, QString noteDir, const DiagramImages &diagrams,
               double contentWidth)
        : doc_(doc), device_(device), cursor_(&doc), noteDir_(std::move(noteDir)), diagrams_(diagrams),
          width_(contentWidth)
    {
    }

    void blocks(const std::vector<MdNode> &nodes)
    {
        for (const MdNode &n : nodes)
            block(n);
    }

    // Must run after blocks(): shown_ is filled while pictures are placed, and any attachment
    // found there, or deleted, is left out here.
    void attachments(const std::vector<Attachment> &list)
    {
        std::vector<const Attachment *> rest;
        for (const Attachment &a : list)
            if (!a.deletedAt && !shown_.contains(a.fileName))
                rest.push_back(&a);
        // No rule is drawn when nothing is left to list.
        if (rest.empty())
            return;
        // The rule gets 14 extra points above it, separating the list from the note body.
        rule(14);
        for (const Attachment *a : rest) {
            if (const auto pic = picture(a->fileName)) {
                pictureBlock(*pic);
                continue;
            }
            // Hanging bullet: a left margin of 12 with an indent of -10 starts the bullet 2 points
            // in, and wrapped lines align 12 points in.
            QTextBlockFormat f = blockFormat(0, 2);
            f.setLeftMargin(12);
            f.setTextIndent(-10);
            newBlock(f);
            cursor_.insertText(QStringLiteral("•  ") + a->fileName, chars({false, false, false, 10}));
        }
    }

private:
    // FontPropertiesAll sets every font property on the run, so nothing is merged from the block
    // or the document default.
    QTextCharFormat chars(const Span &s, const QColor &color = kText) const
    {
        QTextCharFormat f;
        QFont font;
        font.setFamilies(families());
        font.setPointSizeF(s.size);
        font.setBold(s.bold);
        font.setItalic(s.italic);
        font.setStrikeOut(s.strike);
        f.setFont(font, QTextCharFormat::FontPropertiesAll);
        f.setForeground(color);
        return f;
    }
    static QTextBlockFormat blockFormat(double top, double bottom)
    {
        QTextBlockFormat f;
        f.setTopMargin(top);
        f.setBottomMargin(bottom);
        return f;
    }
    // Reuses the cursor's empty block when fresh_ is set (the document's first block, a quote
    // cell's first block, or the block after a table); otherwise a new block is inserted. Without
    // this, each of those places would start with an empty paragraph.
    void newBlock(const QTextBlockFormat &f)
    {
        if (fresh_) {
            cursor_.setBlockFormat(f);
            fresh_ = false;
        } else {
            cursor_.insertBlock(f);
        }
    }
    // After a table the document holds an empty block: the next block takes it. That block
    // lies inside the frame that holds the table (a quote's cell for a quote's code), so what
    // follows stays in the quote. (The table's own end is used, not the root frame's: asking
    // for the root frame rescans every frame of the document.)
    void afterFrame(const QTextTable *table)
    {
        // lastPosition() is the end of the last cell, so one past it is the empty block that
        // follows the table.
        cursor_.setPosition(table->lastPosition() + 1);
        fresh_ = true;
    }

    void block(const MdNode &n)
    {
        if (n.isText) {
            const QString t = n.text.trimmed();
            if (t.isEmpty())
                return;
            newBlock(blockFormat(0, 4));
            cursor_.insertText(t, chars({}));
            return;
        }
        // "h1"–"h9" become bold headings of 20 - 1.6 × level points: h1 is 18.4, h2 16.8, h6 10.4.
        if (n.tag.size() == 2 && n.tag[0] == QLatin1Char('h') && n.tag[1].isDigit()) {
            const int level = n.tag[1].digitValue();
            newBlock(blockFormat(10, 4));
            inlines(n.children, {true, false, false, 20 - 1.6 * level});
        } else if (n.is("p")) {
            paragraph(n);
        } else if (n.is("ul") || n.is("ol")) {
            list(n, 0);
        } else if (n.is("blockquote")) {
            quote(n);
        } else if (n.is("pre")) {
            code(n);
        } else if (n.is("table")) {
            table(n);
        } else if (n.is("hr")) {
            rule(0);
        } else {
            // Any other element is printed as a paragraph of its inline content.
            paragraph(n);
        }
    }

    // Splits the children into runs of inline content at every image that decodes as a picture;
    // each run becomes its own block.
    void paragraph(const MdNode &p)
    {
        std::vector<const MdNode *> run;
        auto emit = [&] {
            if (run.empty())
                return;
            // Taken before newBlock, so removing back to it also deletes the block separator that
            // newBlock inserted.
            const int before = cursor_.position();
            const bool wasFresh = fresh_;
            newBlock(blockFormat(0, 4));
            const int start = cursor_.position();
            for (const MdNode *n : run)
                inlineNode(*n, {});
            // When nothing was written and the block was reused rather than inserted, there is
            // nothing to remove; fresh_ is set again so the next block still takes it.
            if (cursor_.position() == start && !wasFresh) {
                // Nothing was written: take the empty paragraph back out.
                cursor_.setPosition(before, QTextCursor::KeepAnchor);
                cursor_.removeSelectedText();
            } else if (cursor_.position() == start) {
                fresh_ = true;
            }
            run.clear();
        };
        for (const MdNode &c : p.children) {
            // Images that picture() cannot resolve stay in the run and print as bracketed alt
            // text.
            if (c.is("img")) {
                if (const auto pic = picture(c.attr(QStringLiteral("src")))) {
                    // The text before it, then the picture as a block of its own.
                    emit();
                    pictureBlock(*pic);
                    continue;
                }
            }
            run.push_back(&c);
        }
        emit();
    }

    void inlines(const std::vector<MdNode> &nodes, const Span &s, const QColor *color = nullptr, bool link = false)
    {
        for (const MdNode &n : nodes)
            inlineNode(n, s, color, link);
    }

    // A null colour means the text colour; link underlines every run written beneath the link.
    void inlineNode(const MdNode &n, const Span &s, const QColor *color = nullptr, bool link = false)
    {
        auto format = [&](const Span &span) {
            QTextCharFormat f = chars(span, color ? *color : kText);
            if (link)
                f.setFontUnderline(true);
            return f;
        };
        if (n.isText) {
            QString t = n.text;
            // Newlines inside a text node are soft breaks in the source and print as spaces; only
            // <br> breaks a line.
            t.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cursor_.insertText(t, format(s));
            return;
        }
        Span inner = s;
        if (n.is("strong") || n.is("b")) {
            inner.bold = true;
        } else if (n.is("em") || n.is("i")) {
            inner.italic = true;
        } else if (n.is("del")) {
            inner.strike = true;
        } else if (n.is("code")) {
            // Inline code is one point smaller than its surroundings, plain and black even inside
            // a link: in an 11-point paragraph it is 10 points.
            QTextCharFormat f = chars({false, false, false, s.size - 1});
            f.setBackground(kCodeBackground);
            cursor_.insertText(n.textContent(), f);
            return;
        } else if (n.is("a")) {
            // The link's spans take the outer flags again, in link blue, underlined.
            Span outer{s.bold, s.italic, false, s.size};
            inlines(n.children, outer, &kLink, true);
            const QString href = n.attr(QStringLiteral("href"));
            // The target is printed after the text, two points smaller, unless it is empty or
            // equal to the visible text, as with a bare URL.
            if (!href.isEmpty() && href != n.textContent())
                cursor_.insertText(QStringLiteral(" (") + href + QStringLiteral(")"),
                                   chars({false, false, false, s.size - 2}));
            return;
        } else if (n.is("br")) {
            // A line separator breaks the line inside the same block, so the block's margins and
            // list indent still apply.
            cursor_.insertText(QString(QChar::LineSeparator), chars({false, false, false, s.size}));
            return;
        } else if (n.is("img")) {
            // An alt attribute that is present but empty prints "[]"; only a missing alt falls
            // back to the source.
            const QString alt = n.hasAttr(QStringLiteral("alt")) ? n.attr(QStringLiteral("alt"))
                                                                  : n.attr(QStringLiteral("src"));
            cursor_.insertText(QLatin1Char('[') + alt + QLatin1Char(']'), chars({false, false, false, s.size}));
            return;
        } else if (n.is("input")) {
            // Task-list checkboxes: only a checked attribute equal to "true" prints "[x]".
            cursor_.insertText(n.attr(QStringLiteral("checked")) == QLatin1String("true") ? QStringLiteral("[x] ")
                                                                                          : QStringLiteral("[ ] "),
                               chars({false, false, false, s.size}));
            return;
        }
        if (link) {
            // Nested formatting inside a link is redrawn with the link's own flags.
            inlines(n.children, s, color, link);
            return;
        }
        inlines(n.children, inner, color, link);
    }

    void list(const MdNode &l, int depth)
    {
        // A missing or non-numeric start attribute numbers from 1; the number grows only for <li>
        // children.
        const bool ordered = l.is("ol");
        bool ok = false;
        int number = l.attr(QStringLiteral("start")).toInt(&ok);
        if (!ok)
            number = 1;
        // Measured on the PDF writer, so the marker width matches the width the layout will give
        // it.
        const QFontMetricsF fm(chars({}).font(), device_);
        for (const MdNode &li : l.children) {
            if (!li.is("li"))
                continue;
            std::vector<MdNode> content;
            std::vector<const MdNode *> nested;
            // Paragraphs are unwrapped, so loose items print inline like tight ones. Nested lists
            // print after the item's own text wherever they appear in it, and any other child is
            // written as inline content.
            for (const MdNode &c : li.children) {
                if (c.is("ul") || c.is("ol"))
                    nested.push_back(&c);
                else if (c.is("p"))
                    content.insert(content.end(), c.children.begin(), c.children.end());
                else
                    content.push_back(c);
            }
            const QString marker = ordered ? QString::number(number) + QStringLiteral(". ") : QStringLiteral("-  ");
            const double markerWidth = fm.horizontalAdvance(marker);
            QTextBlockFormat f = blockFormat(0, 2);
            // Hanging indent: each level adds 14 points, and the text starts after the marker. At
            // depth 1 with marker "10. " of width m, the margin is 14 + m and the indent is -m.
            f.setLeftMargin(depth * 14 + markerWidth);
            f.setTextIndent(-markerWidth);
            newBlock(f);
            cursor_.insertText(marker, chars({}));
            inlines(content, {});
            for (const MdNode *n : nested)
                list(*n, depth + 1);
            ++number;
        }
    }

    // A one-cell table: the quote's bar is its left border.
    void quote(const MdNode &q)
    {
        // A borderless full-width table with one cell, so the quote can hold any blocks, including
        // nested quotes and code.
        QTextTableFormat tf;
        tf.setBorderCollapse(true);
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(0);
        tf.setTopMargin(4);
        tf.setBottomMargin(4);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable *t = cursor_.insertTable(1, 1, tf);
        QTextTableCell cell = t->cellAt(0, 0);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        cf.setLeftBorder(3);
        cf.setLeftBorderBrush(kGrey);
        cf.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cf.setTopBorder(0);
        cf.setRightBorder(0);
        cf.setBottomBorder(0);
        cf.setLeftPadding(10);
        cf.setTopPadding(2);
        cf.setBottomPadding(2);
        cell.setFormat(cf);
        // The shared cursor moves into the cell, so block() writes the quote's children there;
        // fresh_ lets the first of them take the cell's empty block.
        cursor_ = cell.firstCursorPosition();
        fresh_ = true;
        for (const MdNode &c : q.children)
            block(c);
        afterFrame(t);
    }

    void code(const MdNode &pre)
    {
        QString text;
        for (const MdNode &c : pre.children)
            text += c.textContent();
        // Only trailing whitespace is removed from the printed text, so the first line keeps its
        // indentation.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        const QString key = text.trimmed();
        // The lookup key is the fully trimmed text. An entry is used only if its width is positive
        // and its PNG decodes; otherwise the block prints as code.
        if (const auto it = diagrams_.constFind(key); it != diagrams_.constEnd() && it->w > 0) {
            // Only wide diagrams shrink: one twice the maximum width prints at half its logical
            // size, with its height scaled alike.
            const double s = it->w > notePdf::kMaxDiagramWidth ? notePdf::kMaxDiagramWidth / it->w : 1.0;
            QImage image;
            if (image.loadFromData(it->png, "PNG")) {
                QTextBlockFormat f = blockFormat(6, 6);
                f.setAlignment(Qt::AlignHCenter);
                newBlock(f);
                // Sized by the logical width and height, so the PNG, drawn at twice that size,
                // prints at double density.
                insertImage(image, it->w * s, it->h * s);
                return;
            }
        }
        // The code box is a full-width, one-cell table with a grey background and 8 points of
        // padding, set in 9.5-point text.
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(8);
        tf.setTopMargin(4);
        tf.setBottomMargin(4);
        tf.setBackground(kCodeBackground);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable *t = cursor_.insertTable(1, 1, tf);
        // The text goes through a separate cursor into the cell; afterFrame then puts cursor_
        // after the table.
        QTextCursor c = t->cellAt(0, 0).firstCursorPosition();
        c.insertText(text, chars({false, false, false, 9.5}));
        afterFrame(t);
    }

    // Collects the trimmed plain text of every <tr> at any depth, so rows under thead and tbody
    // are both found; inline formatting inside cells is dropped.
    void table(const MdNode &node)
    {
        std::vector<QStringList> rows;
        std::function<void(const MdNode &)> walk = [&](const MdNode &e) {
            for (const MdNode &c : e.children) {
                if (c.isText)
                    continue;
                if (c.is("tr")) {
                    QStringList cells;
                    for (const MdNode &cell : c.children)
                        if (!cell.isText)
                            cells << cell.textContent().trimmed();
                    rows.push_back(cells);
                } else {
                    walk(c);
                }
            }
        };
        walk(node);
        if (rows.empty())
            return;
        // Columns follow the widest row, so shorter rows leave their last cells empty: rows of 3
        // and 2 cells give 3 columns.
        int columns = 0;
        for (const QStringList &r : rows)
            columns = std::max(columns, int(r.size()));
        // Rows that hold no cells at all produce no table.
        if (columns == 0)
            return;
        QTextTableFormat tf;
        tf.setBorderCollapse(true);
        tf.setBorder(0.5);
        tf.setBorderBrush(kGrey);
        tf.setCellSpacing(0);
        tf.setCellPadding(4);
        tf.setTopMargin(6);
        tf.setBottomMargin(6);
        // The first row is bold and is marked as a header row for the layout.
        tf.setHeaderRowCount(1);
        QTextTable *t = cursor_.insertTable(int(rows.size()), columns, tf);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                t->cellAt(int(r), c).firstCursorPosition().insertText(rows[r][c], chars({r == 0, false, false, 10}));
        afterFrame(t);
    }

    // The line is 1 point high with 5.5 points above and below, plus gapAbove.
    void rule(double gapAbove)
    {
        // A grey line in a 12-point band.
        QTextBlockFormat f = blockFormat(gapAbove + 5.5, 5.5);
        newBlock(f);
        // A one-pixel grey image stretched to the column width draws the line.
        QImage line(1, 1, QImage::Format_RGB32);
        line.fill(kGrey);
        insertImage(line, width_, 1);
    }

    // Each image is registered as a document resource under its own "pdf-image:N" name and sized
    // in points, independent of its pixel size.
    void insertImage(const QImage &image, double w, double h)
    {
        const QString name = QStringLiteral("pdf-image:%1").arg(++images_);
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(w);
        f.setHeight(h);
        cursor_.insertImage(f);
    }

    // A picture of the note's directory, decoded; none when there is no such picture or the
    // writer cannot decode it. A picture file counts as shown either way.
    std::optional<QImage> picture(const QString &source)
    {
        // The source is percent-decoded and resolved against the note's directory when relative:
        // "my%20pic.png" becomes "<noteDir>/my pic.png".
        QString path = QUrl::fromPercentEncoding(source.toUtf8());
        if (!QDir::isAbsolutePath(path))
            path = QDir(noteDir_).filePath(path);
        const QFileInfo info(path);
        // Missing files and unlisted extensions give none and are not marked as shown, so they
        // still appear among the attachments.
        if (!info.isFile() || !isImageExtension(QLatin1Char('.') + info.suffix().toLower()))
            return std::nullopt;
        // Only the file name is recorded, because attachments are matched by name alone.
        shown_.insert(info.fileName());
        QImageReader reader(path);
        // Applies the orientation stored in the file, so photos print upright.
        reader.setAutoTransform(true);
        // Drawings print as their text, as pictures without a decoder do.
        const QByteArray format = reader.format().toLower();
        if (format == "svg" || format == "svgz")
            return std::nullopt;
        QImage img = reader.read();
        if (img.isNull() || img.width() <= 0 || img.height() <= 0)
            return std::nullopt;
        return img;
    }

    // Scaled to fit 240 points high and the column wide, centred.
    void pictureBlock(const QImage &img)
    {
        // Takes the smaller of the two fits. The scale can exceed 1, so a small picture is
        // enlarged until it reaches the height bound or the column width.
        const double scale = std::min(notePdf::kImageHeight / img.height(), width_ / img.width());
        QTextBlockFormat f = blockFormat(6, 6);
        f.setAlignment(Qt::AlignHCenter);
        newBlock(f);
        insertImage(img, img.width() * scale, img.height() * scale);
    }

    QTextDocument &doc_;
    // The writer, used for text metrics.
    QPaintDevice *device_;
    // The single insertion point; quotes move it into their cell and afterFrame moves it back out.
    QTextCursor cursor_;
    QString noteDir_;
    const DiagramImages &diagrams_;
    double width_;
    // File names of pictures already placed in the body.
    QSet<QString> shown_;
    bool fresh_ = true;
    // Counter that keeps image resource names unique within one document.
    int images_ = 0;
};

} // namespace

// Registers the four bundled faces once per process. The answer is true only if all four loaded,
// and a failure is remembered, not retried.
bool notePdf::loadFonts()
{
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        int ok = 0;
        for (const char *face : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"})
            if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/%1.ttf").arg(QLatin1String(face))) >= 0)
                ++ok;
        loaded = ok == 4;
    });
    return loaded;
}

QStringList mermaidBlocks(const QString &text)
{
    // Lazy match: each capture ends at the first ``` after the opening line. Spaces or tabs may
    // follow "mermaid", but no other text. "```mermaid\ngraph TD\n```" captures "graph TD\n",
    // newline included.
    static const QRegularExpression fence(QStringLiteral("```mermaid[ \\t]*\\n([\\s\\S]*?)```"));
    QStringList out;
    for (auto it = fence.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// Order: fonts, output device, page setup, building the document, one layout, then painting each
// page. Every failure throws Error naming the note.
void writeNotePdf(QIODevice &device, const Note &note, const QString &text, const std::vector<Attachment> &attachments,
                  const DiagramImages &diagrams)
{
    auto failed = [&](const QString &why) {
        return Error(QStringLiteral("Cannot export \"%1\" as PDF: %2").arg(note.title, why));
    };
    if (!notePdf::loadFonts())
        throw failed(QStringLiteral("the DejaVu Sans fonts are missing from the application's assets"));
    // A device that is already open is used as it is.
    if (!device.isOpen() && !device.open(QIODevice::WriteOnly))
        throw failed(QStringLiteral("cannot write the file (%1)").arg(device.errorString()));
    QPdfWriter writer(&device);
    // At 72 dpi the page units are points, the same units as the font sizes, margins and image
    // sizes above.
    writer.setResolution(72); // one unit is one point
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(notePdf::kMargin, notePdf::kMargin, notePdf::kMargin, notePdf::kMargin),
                                     QPageLayout::Point));
    writer.setCreator(QStringLiteral("Quillon"));
    writer.setTitle(note.title);
    // The A4 page minus the margins; its width is the column width for rules and pictures, and its
    // size becomes the document's page size.
    const QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);

    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setUseDesignMetrics(true);
    QFont base;
    base.setFamilies(families());
    base.setPointSizeF(11);
    doc.setDefaultFont(base);

    // The document gets its layout only once it is written: a document with a layout lays
    // out again after every insertion (each frame, table and block), which made a long note
    // take seconds. Asking for documentLayout() creates it, so nothing above may.
    // One edit: the document files its frames (about three per section of a long note) once
    // at the end instead of rescanning them all after each table.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    // Relative picture paths resolve against the absolute directory of the note's file.
    PdfBuilder builder(doc, &writer, QFileInfo(note.filePath).absolutePath(), diagrams, page.width());
    builder.blocks(markdown::parse(text));
    builder.attachments(attachments);
    edit.endEditBlock();
    // The paint device is set before the page size, so the single layout uses the writer's
    // metrics.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(page.size()); // lays the whole document out, once

    QPainter painter;
    if (!painter.begin(&writer)) {
        const QString why = device.errorString();
        throw failed(QStringLiteral("the PDF writer cannot write its output (%1)")
                         .arg(why.isEmpty() || why == QLatin1String("Unknown error") ? QStringLiteral("no reason given")
                                                                                      : why));
    }
    // An empty document still produces one page.
    const int pages = std::max(1, doc.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        // Shifts page i's band of the document to the top of the page: with page height H, page 2
        // shows document heights H to 2H.
        painter.translate(0, -page.height() * i);
        const QRectF band(0, page.height() * i, page.width(), page.height());
        // A line moved to the next page starts exactly at this band's end, and the layout
        // draws every line that touches the clip: without the shrunk band and the painter's
        // clip it printed on both pages, once in this page's bottom margin (and its text twice
        // for copy and search). The margins stay free sideways for table borders that stand
        // half outside the column.
        QAbstractTextDocumentLayout::PaintContext ctx;
        // Trimmed by 0.01 points at top and bottom.
        ctx.clip = band.adjusted(0, 0.01, 0, -0.01);
        ctx.palette.setColor(QPalette::Text, kText);
        // Widened by one margin on each side.
        painter.setClipRect(band.adjusted(-notePdf::kMargin, 0, notePdf::kMargin, 0));
        doc.documentLayout()->draw(&painter, ctx);
        painter.restore();
    }
    if (!painter.end())
        throw failed(QStringLiteral("the PDF writer could not finish the file (%1)").arg(device.errorString()));
}

// Writes the PDF into memory through the same path, and the errors of writeNotePdf propagate
// unchanged.
QByteArray buildNotePdf(const Note &note, const QString &text, const std::vector<Attachment> &attachments,
                        const DiagramImages &diagrams)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeNotePdf(buffer, note, text, attachments, diagrams);
    buffer.close();
    return bytes;
}

} // namespace quillon
