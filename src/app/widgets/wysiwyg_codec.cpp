#include "widgets/wysiwyg_codec.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "theme/material_theme.h"

namespace quillon {

namespace wysiwyg {

namespace {

const QChar kObjectChar = QChar::ObjectReplacementCharacter;

bool isList(const QString &type)
{
    return type == QLatin1String("bulleted_list") || type == QLatin1String("numbered_list") ||
           type == QLatin1String("todo_list");
}

QTextListFormat::Style listStyle(const QString &type)
{
    return type == QLatin1String("numbered_list") ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
}

struct Builder {
    QTextDocument &doc;
    QTextCursor cursor;
    bool fresh = true; // the cursor's block is empty and not yet used
    // The list the previous block belongs to, per depth, for items that continue it.
    // lists[d]: the list at depth d, null where none continues. A plain list by depth: a hash
    // would be walked bucket by bucket for every block that ends the deeper lists.
    QList<QTextList *> lists;
    QString previousType;
    // Formats made once per build and then shared: most blocks and runs use a few, and the
    // document hashes a shared format only once when it looks it up. Block formats are keyed by
    // blockKey; run formats by their base (0 plain text, 1–6 heading level, 7 header cell) and
    // marks.
    QHash<quint64, QTextBlockFormat> blockFormats;
    QHash<int, QTextCharFormat> runFormats;
    QTextCharFormat headingFormats[6];
    const QTextCharFormat plain;
    QHash<int, QTextTableFormat> tableFormats; // by depth

    explicit Builder(QTextDocument &d) : doc(d), cursor(&d)
    {
        for (int level = 1; level <= 6; ++level) {
            QTextCharFormat &cf = headingFormats[level - 1];
            cf.setFontWeight(700);
            cf.setProperty(QTextFormat::FontPixelSize, headingPixelSize(level));
        }
    }

    enum Shape : quint64 { ListItem, Heading, Quote, Divider, Object, Paragraph };

    // kind in the low byte, the depth above it, a kind's own detail (heading level, to-do
    // marker) in the high half.
    static quint64 blockKey(Shape kind, int depth, int detail)
    {
        return quint64(kind) | (quint64(quint32(depth)) << 8) | (quint64(quint32(detail)) << 40);
    }

    const QTextBlockFormat &blockFormat(Shape kind, int depth, int detail)
    {
        const quint64 key = blockKey(kind, depth, detail);
        auto it = blockFormats.constFind(key);
        if (it != blockFormats.constEnd())
            return *it;
        QTextBlockFormat bf;
        bf.setProperty(Depth, depth);
        switch (kind) {
        case ListItem:
            if (detail != int(QTextBlockFormat::MarkerType::NoMarker))
                bf.setMarker(QTextBlockFormat::MarkerType(detail));
            break;
        case Heading:
            bf.setHeadingLevel(detail);
            bf.setTopMargin(8);
            bf.setBottomMargin(2);
            break;
        case Quote:
            bf.setProperty(BlockKind, QStringLiteral("quote"));
            bf.setLeftMargin(20 + 24 * depth);
            break;
        case Divider:
            bf.setProperty(BlockKind, QStringLiteral("divider")); // the editor draws its rule
            break;
        case Object:
        case Paragraph:
            bf.setLeftMargin(24 * depth);
            break;
        }
        return *blockFormats.insert(key, bf);
    }

    // The format of a run with marks and no link on a base (see runFormats).
    const QTextCharFormat &runFormat(int baseKey, const QTextCharFormat &base, int marks)
    {
        const int key = baseKey | (marks << 3);
        auto it = runFormats.constFind(key);
        if (it != runFormats.constEnd())
            return *it;
        QTextCharFormat f = base;
        f.merge(spanFormat(marks, {}));
        if ((marks & Bold) && base.fontWeight() >= 700)
            f.setFontWeight(900); // bold inside a heading or a header cell
        return *runFormats.insert(key, f);
    }

    void insertSpans(const QList<Span> &spans, int baseKey, const QTextCharFormat &base)
    {
        for (const Span &s : spans) {
            if (s.image) {
                QTextCharFormat f = imageFormat(s.url, s.alt);
                if (!s.link.isEmpty()) {
                    f.setAnchor(true);
                    f.setAnchorHref(s.link);
                }
                cursor.insertText(QString(kObjectChar), f);
                continue;
            }
            if (s.marks == 0 && s.link.isEmpty()) {
                cursor.insertText(s.text, base); // nothing to merge
                continue;
            }
            if (s.link.isEmpty()) {
                cursor.insertText(s.text, runFormat(baseKey, base, s.marks));
                continue;
            }
            QTextCharFormat f = base;
            f.merge(spanFormat(s.marks, s.link));
            if ((s.marks & Bold) && base.fontWeight() >= 700)
                f.setFontWeight(900); // bold inside a heading or a header cell
            cursor.insertText(s.text, f);
        }
    }

    void newBlock(const QTextBlockFormat &bf, const QTextCharFormat &cf)
    {
        if (fresh) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(cf);
            cursor.setCharFormat(cf);
        } else {
            cursor.insertBlock(bf, cf);
        }
        fresh = false;
    }

    void add(const Block &b, int depth)
    {
        if (b.type == QLatin1String("table")) {
            addTable(b, depth);
            previousType = b.type;
            return;
        }
        if (isList(b.type)) {
            const auto marker = b.type != QLatin1String("todo_list") ? QTextBlockFormat::MarkerType::NoMarker
                                : b.checked                          ? QTextBlockFormat::MarkerType::Checked
                                                                     : QTextBlockFormat::MarkerType::Unchecked;
            const QTextBlockFormat &bf = blockFormat(ListItem, depth, int(marker));
            QTextList *list = lists.value(depth, nullptr);
            const bool continues = list && previousType == b.type && list->format().style() == listStyle(b.type);
            if (continues && !fresh) {
                // A block inserted with the list's object index joins the list as it is made.
                QTextBlockFormat item = bf;
                item.setObjectIndex(list->objectIndex());
                newBlock(item, plain);
            } else if (continues) {
                newBlock(bf, plain);
                list->add(cursor.block());
            } else {
                newBlock(bf, plain);
                QTextListFormat lf;
                lf.setStyle(listStyle(b.type));
                lf.setIndent(depth + 1);
                if (b.type == QLatin1String("numbered_list"))
                    lf.setProperty(ListStart, b.number); // the first item's number
                list = cursor.createList(lf);
                if (lists.size() <= depth)
                    lists.resize(depth + 1);
                lists[depth] = list;
            }
            insertSpans(b.spans, 0, plain);
        } else if (b.type == QLatin1String("heading")) {
            const int level = std::clamp(b.level, 1, 6);
            const QTextCharFormat &cf = headingFormats[level - 1];
            newBlock(blockFormat(Heading, depth, level), cf);
            insertSpans(b.spans, level, cf);
        } else if (b.type == QLatin1String("quote")) {
            newBlock(blockFormat(Quote, depth, 0), plain);
            insertSpans(b.spans, 0, plain);
        } else if (b.type == QLatin1String("divider")) {
            newBlock(blockFormat(Divider, depth, 0), plain);
        } else if (b.type == QLatin1String("code") || b.type == QLatin1String("raw") ||
                   b.type == QLatin1String("image")) {
            newBlock(blockFormat(Object, depth, 0), plain);
            cursor.insertText(QString(kObjectChar), objectFormat(b));
        } else {
            newBlock(blockFormat(Paragraph, depth, 0), plain);
            insertSpans(b.spans, 0, plain);
        }
        if (!isList(b.type))
            if (depth < lists.size())
                lists[depth] = nullptr;
        // Deeper lists end where a shallower block starts.
        if (lists.size() > depth + 1)
            lists.resize(depth + 1);
        previousType = b.type;
        for (const Block &child : b.children)
            add(child, depth + 1);
        if (!b.children.isEmpty())
            previousType = b.type; // siblings after the children continue the same list
    }

    void addTable(const Block &b, int depth)
    {
        int columns = 0;
        for (const QList<Cell> &row : b.rows)
            columns = std::max(columns, int(row.size()));
        if (b.rows.isEmpty() || columns == 0)
            return;
        // A table goes after the cursor's block, which stays as an empty gap before it.
        QTextBlockFormat gap;
        gap.setProperty(BlockKind, QStringLiteral("gap"));
        gap.setProperty(Depth, depth);
        if (fresh)
            cursor.setBlockFormat(gap);
        else
            cursor.insertBlock(gap, QTextCharFormat());
        auto tf = tableFormats.constFind(depth);
        if (tf == tableFormats.constEnd()) {
            QTextTableFormat f;
            f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            f.setBorder(1);
            f.setCellSpacing(0);
            f.setCellPadding(6);
            f.setBorderCollapse(true);
            f.setHeaderRowCount(1);
            f.setProperty(Depth, depth);
            f.setBorderBrush(MaterialTheme::scheme().outlineVariant);
            tf = tableFormats.insert(depth, f);
        }
        QTextTable *table = cursor.insertTable(int(b.rows.size()), columns, *tf);
        QTextCharFormat header;
        header.setFontWeight(700);
        const QBrush headerBackground(MaterialTheme::scheme().surfaceContainerHighest);
        for (int r = 0; r < b.rows.size(); ++r) {
            for (int c = 0; c < b.rows[r].size(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                cursor = cell.firstCursorPosition();
                if (r == 0) {
                    QTextCharFormat cellFormat = cell.format();
                    cellFormat.setBackground(headerBackground);
                    cell.setFormat(cellFormat);
                }
                insertSpans(b.rows[r][c], r == 0 ? 7 : 0, r == 0 ? header : plain);
            }
        }
        cursor.setPosition(table->lastPosition() + 1);
        fresh = true;
        lists.clear();
    }
};

int marksOf(const QTextCharFormat &f, bool boldBase)
{
    int marks = 0;
    if (f.fontWeight() >= (boldBase ? 800 : 600))
        marks |= Bold;
    if (f.fontItalic())
        marks |= Italic;
    if (f.fontStrikeOut())
        marks |= Strike;
    if (f.boolProperty(UnderlineMark))
        marks |= Underline;
    if (f.boolProperty(CodeMark))
        marks |= Code;
    if (f.boolProperty(HtmlMark))
        marks |= Html;
    return marks;
}

QList<Span> spansOf(const QTextBlock &block, bool inHeading, bool inTableHeader)
{
    QList<Span> spans;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        const QString text = frag.text();
        QString run;
        auto flushRun = [&] {
            if (run.isEmpty())
                return;
            // The heading's or header's own weight is no bold mark; extra weight is.
            const int marks = marksOf(f, inHeading || inTableHeader);
            const QString link = f.isAnchor() ? f.anchorHref() : QString();
            if (!spans.isEmpty() && !spans.last().image && spans.last().marks == marks && spans.last().link == link &&
                !(marks & (Code | Html)))
                spans.last().text += run;
            else
                spans.append(Span{run, marks, link, false, {}, {}});
            run.clear();
        };
        for (QChar c : text) {
            if (c == kObjectChar) {
                flushRun();
                if (f.objectType() == kBlockObject && f.stringProperty(ObjectKind) == QLatin1String("image"))
                    spans.append(Span{{}, 0, f.isAnchor() ? f.anchorHref() : QString(), true, f.stringProperty(Url),
                                      f.stringProperty(Alt)});
                continue;
            }
            run += c;
        }
        flushRun();
    }
    return spans;
}

// The block a lone object character stands for, if the block is one.
std::optional<Block> objectBlock(const QTextBlock &block)
{
    if (block.length() != 2 || block.text().at(0) != kObjectChar)
        return std::nullopt;
    const QTextCharFormat f = block.begin().fragment().charFormat();
    if (f.objectType() != kBlockObject)
        return std::nullopt;
    Block b;
    b.type = f.stringProperty(ObjectKind);
    if (b.type == QLatin1String("image")) {
        if (f.isAnchor())
            return std::nullopt; // a linked image stays inline in a paragraph
        b.url = f.stringProperty(Url);
        b.alt = f.stringProperty(Alt);
    } else {
        b.language = f.stringProperty(Language);
        b.delta = f.stringProperty(Delta);
        b.toEnd = f.boolProperty(RawToEnd) && !block.next().isValid();
    }
    return b;
}

// Rebuilds the tree from depths: a block one level deeper than the block before it becomes
// that block's child.
struct Reader {
    QList<Block> top;
    QList<QList<Block> *> chain; // chain[d]: where blocks of depth d go

    void place(Block b, int depth)
    {
        if (chain.isEmpty())
            chain.append(&top);
        if (depth >= chain.size()) {
            QList<Block> *deepest = chain.last();
            if (!deepest->isEmpty())
                chain.append(&deepest->last().children);
            depth = int(chain.size()) - 1;
        } else {
            chain.resize(std::max(depth, 0) + 1);
            depth = std::max(depth, 0);
        }
        chain[depth]->append(std::move(b));
    }
};

} // namespace

int headingPixelSize(int level)
{
    static constexpr int kSizes[] = {26, 22, 19, 17, 15, 14};
    return kSizes[std::clamp(level, 1, 6) - 1];
}

QTextCharFormat spanFormat(int marks, const QString &link)
{
    const ColorScheme &c = MaterialTheme::scheme();
    QTextCharFormat f;
    if (marks & Bold)
        f.setFontWeight(700);
    if (marks & Italic)
        f.setFontItalic(true);
    if (marks & Strike)
        f.setFontStrikeOut(true);
    if (marks & Underline) {
        f.setProperty(UnderlineMark, true);
        f.setFontUnderline(true);
    }
    if (marks & Code) {
        f.setProperty(CodeMark, true);
        f.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        f.setFontFixedPitch(true);
        f.setBackground(c.surfaceContainerHighest);
    }
    if (marks & Html) {
        f.setProperty(HtmlMark, true);
        f.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        f.setForeground(c.onSurfaceVariant);
    }
    if (!link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(link);
        f.setForeground(QColor(0x4F, 0xC3, 0xF7)); // light blue
        f.setFontUnderline(true);
    }
    return f;
}

QTextCharFormat objectFormat(const Block &block)
{
    if (block.type == QLatin1String("image"))
        return imageFormat(block.url, block.alt);
    QTextCharFormat f;
    f.setObjectType(kBlockObject);
    f.setProperty(ObjectKind, block.type);
    f.setProperty(Language, block.language);
    f.setProperty(Delta, block.delta);
    if (block.toEnd)
        f.setProperty(RawToEnd, true);
    return f;
}

QTextCharFormat imageFormat(const QString &url, const QString &alt)
{
    QTextCharFormat f;
    f.setObjectType(kBlockObject);
    f.setProperty(ObjectKind, QStringLiteral("image"));
    f.setProperty(Url, url);
    f.setProperty(Alt, alt);
    return f;
}

std::unique_ptr<QTextDocument> documentFromBlocks(const QList<Block> &blocks)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    Builder builder(*doc);
    // One edit for the whole build: each table is a frame, and every edit that ends after a
    // frame was inserted rescans all frames of the document (quadratic in the tables).
    builder.cursor.beginEditBlock();
    for (const Block &b : blocks)
        builder.add(b, 0);
    builder.cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    return doc;
}

QList<Block> blocksFromDocument(const QTextDocument &doc)
{
    Reader reader;
    QTextTable *lastTable = nullptr;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        if (QTextTable *table = at.currentTable()) {
            if (table == lastTable)
                continue;
            lastTable = table;
            Block b;
            b.type = QStringLiteral("table");
            for (int r = 0; r < table->rows(); ++r) {
                QList<Cell> row;
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    Cell spans;
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        const QTextBlock cb = it.currentBlock();
                        if (!cb.isValid())
                            continue;
                        if (!spans.isEmpty())
                            spans.append(Span{QStringLiteral(" "), 0, {}, false, {}, {}});
                        spans += spansOf(cb, false, r == 0);
                    }
                    row.append(spans);
                }
                b.rows.append(row);
            }
            reader.place(b, table->format().intProperty(Depth));
            continue;
        }
        const QTextBlockFormat bf = block.blockFormat();
        const int depth = bf.intProperty(Depth);
        Block b;
        if (QTextList *list = block.textList()) {
            if (bf.marker() != QTextBlockFormat::MarkerType::NoMarker) {
                b.type = QStringLiteral("todo_list");
                b.checked = bf.marker() == QTextBlockFormat::MarkerType::Checked;
            } else if (list->format().style() == QTextListFormat::ListDecimal) {
                b.type = QStringLiteral("numbered_list");
                b.number = (list->format().hasProperty(ListStart) ? list->format().intProperty(ListStart) : 1) + list->itemNumber(block);
            } else {
                b.type = QStringLiteral("bulleted_list");
            }
            b.spans = spansOf(block, false, false);
            reader.place(b, std::max(depth, list->format().indent() - 1));
            continue;
        }
        if (std::optional<Block> object = objectBlock(block)) {
            reader.place(*object, depth);
            continue;
        }
        const QString kind = bf.stringProperty(BlockKind);
        if (kind == QLatin1String("gap") && block.length() <= 1)
            continue;
        if (bf.headingLevel() > 0) {
            b.type = QStringLiteral("heading");
            b.level = bf.headingLevel();
            b.spans = spansOf(block, true, false);
        } else if (kind == QLatin1String("divider")) {
            b.type = QStringLiteral("divider");
        } else if (kind == QLatin1String("quote")) {
            b.type = QStringLiteral("quote");
            b.spans = spansOf(block, false, false);
        } else {
            b.spans = spansOf(block, false, false);
        }
        reader.place(b, depth);
    }
    return reader.top;
}

} // namespace wysiwyg

namespace {

// The thread of the whole-note check, kept for the process's lifetime: a thread started for
// every conversion touched its memory afresh each time (some 900 page faults on a 100 KB note,
// which tripled the check), and a thread of the shared pool could sit behind long work queued
// there. Never destroyed: its parked thread ends with the process.
QThreadPool &checkThread()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

std::unique_ptr<QTextDocument> stateFromMarkdown(const QString &markdown, const QString &noteDir)
{
    wysiwyg::NoteBlocks note = wysiwyg::noteBlocksFromMarkdown(markdown, noteDir);
    if (!note.check)
        return wysiwyg::documentFromBlocks(note.blocks);
    // The whole-note check (cmark-gfm parsing and rendering the written text) runs on a thread
    // of its own while the document is built here from the blocks it will most likely approve.
    // The check owns all it reads.
    QFuture<bool> alike = QtConcurrent::run(&checkThread(), std::move(note.check));
    auto doc = wysiwyg::documentFromBlocks(note.blocks);
    if (alike.result())
        return doc;
    doc.reset();
    return wysiwyg::documentFromBlocks(note.asWritten());
}

QString markdownFrom(const QTextDocument &doc, const QString &noteDir)
{
    return wysiwyg::markdownFromBlocks(wysiwyg::blocksFromDocument(doc), noteDir);
}

} // namespace quillon
