// The WYSIWYG codec: the note's text to a block document and back.
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include "widgets/wysiwyg_codec.h"

using namespace quillon;
using namespace quillon::wysiwyg;

// These printers sit in Qt's namespace so that googletest finds them by argument-dependent lookup
// for QString, and a failed comparison shows the text in quotes instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace quillon::wysiwyg {
// Prints a block as its type followed by its own Markdown, made by encoding a one-block list, so
// that a failed comparison of block lists is readable.
inline void PrintTo(const Block &b, std::ostream *os)
{
    *os << b.type.toStdString() << "(" << encode({b}).toStdString() << ")";
}
} // namespace quillon::wysiwyg

namespace {

// Decodes the note into a document and writes it back with the same note directory both ways, so
// relative image targets made absolute on the way in come out relative again.
QString roundTrip(const QString &markdown, const QString &noteDir = QStringLiteral("/n"))
{
    const auto doc = stateFromMarkdown(markdown, noteDir);
    return markdownFrom(*doc, noteDir);
}

// Builds a plain span from its text, mark bits and link; the last three fields are always false
// and empty here.
Span text(const QString &t, int marks = 0, const QString &link = {}) { return Span{t, marks, link, false, {}, {}}; }

// A note of one to `most` random pieces, each followed by a line feed or a blank line.
QString randomNote(QRandomGenerator &rng, const QStringList &pieces, int most)
{
    QString md;
    // bounded(most) yields 0 to most−1, so a note has 1 to `most` pieces; with most = 6 that is
    // one to six.
    const int count = 1 + int(rng.bounded(most));
    for (int i = 0; i < count; ++i) {
        // Pieces are picked uniformly and may repeat, so the empty and whitespace-only pieces can
        // pile up into runs of blank lines.
        md += pieces[int(rng.bounded(pieces.size()))];
        // One separator in three is a single line feed, which puts the next piece directly under
        // the previous one (a paragraph right after a list, say) with no blank line between.
        md += rng.bounded(3) == 0 ? QStringLiteral("\n") : QStringLiteral("\n\n");
    }
    return md;
}

// Only the type and spans are set; every other field keeps its default, so callers set level,
// number, language and so on afterwards.
Block block(const QString &type, QList<Span> spans = {})
{
    Block b;
    b.type = type;
    b.spans = std::move(spans);
    return b;
}

} // namespace

// Each input is round-tripped and compared byte for byte; the outputs show the rules: a final line
// feed is added, runs of blank lines become one, "-" bullets become "*", and text after an image
// moves to its own line.
TEST(WysiwygCodec, EdgeCasesKeepTheNotesShape)
{
    struct Case {
        const char *name;
        QString in;
        QString out;
    };
    const QString z = QString(kBlankMarker);
    const Case cases[] = {
        {"blank line between paragraphs", "a\n\nb", "a\n\nb\n"},
        {"three blank lines become one", "a\n\n\n\nb\n", "a\n\nb\n"},
        {"lines stay lines", "a\nb\n", "a\nb\n"},
        {"fence keeps blank inner lines", "```\nx\n\ny\n```\n\nz\n", "```\nx\n\ny\n```\n\nz\n"},
        {"fence with language", "```js\nlet a;\n```\n", "```js\nlet a;\n```\n"},
        {"list of three then text", "- a\n- b\n- c\n\nz\n", "* a\n* b\n* c\n\nz\n"},
        {"table of three rows", "|a|b|\n|-|-|\n|c|d|\n\nz\n", "|a|b|\n|-|-|\n|c|d|\n\nz\n"},
        {"percent-encoded target", "![x](img%20one.png)\n", "![x](img%20one.png)\n"},
        {"web target untouched", "![x](https://e.org/a%20b.png)\n", "![x](https://e.org/a%20b.png)\n"},
        {"outside absolute untouched", "![x](/other/a.png)\n", "![x](/other/a.png)\n"},
        {"link followed by text", "![x](a.png) text\n", "![x](a.png)\n text\n"},
        {"trailing line feeds", "a\n\n\n\n", "a\n"},
        {"bare percent", "![x](50%.png)\n", "![x](50%.png)\n"},
        {"tasks", "- [ ] one\n- [x] two\n", "- [ ] one\n- [x] two\n"},
        {"numbered from three", "3. a\n4. b\n", "3. a\n4. b\n"},
        {"heading", "## Title\n\ntext\n", "## Title\n\ntext\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundTrip(c.in), c.out) << c.name;
}

// The single blank line in "a\n\nb" becomes a paragraph of its own holding only the marker,
// between the two text blocks.
TEST(WysiwygCodec, BlankLinesBecomeOneMarkerParagraph)
{
    const auto doc = stateFromMarkdown(QStringLiteral("a\n\nb"), QStringLiteral("/n"));
    ASSERT_EQ(doc->blockCount(), 3);
    EXPECT_EQ(doc->findBlockByNumber(0).text(), QStringLiteral("a"));
    EXPECT_EQ(doc->findBlockByNumber(1).text(), QString(kBlankMarker));
    EXPECT_EQ(doc->findBlockByNumber(2).text(), QStringLiteral("b"));
}

TEST(WysiwygCodec, ImagesAreSeenFromAbsolutePaths)
{
    // The relative, percent-encoded target is resolved against "/n" and decoded, giving "/n/img
    // one.png".
    const QList<Block> blocks = blocksFromDocument(*stateFromMarkdown(QStringLiteral("![x](img%20one.png)\n"), QStringLiteral("/n")));
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks[0].type, QStringLiteral("image"));
    EXPECT_EQ(blocks[0].url, QStringLiteral("/n/img one.png"));
    // "%zz" is not a valid escape, so the link is left exactly as written.
    EXPECT_EQ(relToAbs(QStringLiteral("![a](b%zz.png)"), QStringLiteral("/n")), QStringLiteral("![a](b%zz.png)"));
    // Making the path relative drops the "/n/" prefix and percent-encodes the space and the
    // non-ASCII letter as its UTF-8 bytes.
    EXPECT_EQ(absToRel(QStringLiteral("![a](/n/sub/ä b.png)"), QStringLiteral("/n")), QStringLiteral("![a](sub/%C3%A4%20b.png)"));
    // "/nn/b.png" shares the characters "/n" but is not inside the directory "/n", so it stays
    // absolute: the prefix has to end at a path separator.
    EXPECT_EQ(absToRel(QStringLiteral("![a](/nn/b.png)"), QStringLiteral("/n")), QStringLiteral("![a](/nn/b.png)"));
}

TEST(WysiwygCodec, NormalizeAndRestoreFollowTheLayoutRules)
{
    const QString z = QString(kBlankMarker);
    // Two blank lines between "a" and "b" give one marker paragraph, and every block ends up
    // followed by a blank line.
    EXPECT_EQ(normalizeForDoc(QStringLiteral("a\n\n\nb")), QStringLiteral("a\n\n") + z + QStringLiteral("\n\nb\n\n"));
    // The list lines stay together with no blank line between them; only "c", which is not a list
    // item, is separated from the list.
    EXPECT_EQ(normalizeForDoc(QStringLiteral("* a\n1) b\nc")), QStringLiteral("* a\n1) b\n\nc\n\n"));
    // The blank line inside the fence is left alone, with no marker added, because fence content
    // is not split into blocks.
    EXPECT_EQ(normalizeForDoc(QStringLiteral("```\n\n```\nx")), QStringLiteral("```\n\n```\n\nx\n\n"));
    // The table lines, including the first one that starts with a space, stay together as one
    // block, and here a marker paragraph follows it.
    EXPECT_EQ(normalizeForDoc(QStringLiteral(" |a|\n|b|\n")), QStringLiteral(" |a|\n|b|\n\n") + z + QStringLiteral("\n\n"));
    // U+00A0 and U+3000 count as blank; U+200B does not.
    EXPECT_EQ(normalizeForDoc(QStringLiteral("\u00a0\u3000")), z + QStringLiteral("\n\n"));
    // Restoring removes the marker together with the spaces around it, and removes it in the
    // middle of text too ("b" + marker + "c" gives "bc"); the trailing line feeds shrink to one.
    EXPECT_EQ(restoreFromDoc(QStringLiteral("a\n ") + z + QStringLiteral(" \nb") + z + QStringLiteral("c\n\n\n")),
              QStringLiteral("a\n\nbc\n"));
    // Two images that touch on one line are written back on separate lines.
    EXPECT_EQ(restoreFromDoc(QStringLiteral("![a](b)![c](d)")), QStringLiteral("![a](b)\n![c](d)"));
}

TEST(WysiwygCodec, EncoderWritesEachBlockTypeAsTheTableSays)
{
    Block h = block(QStringLiteral("heading"), {text(QStringLiteral("T"))});
    h.level = 3;
    Block todo = block(QStringLiteral("todo_list"), {text(QStringLiteral("t"))});
    todo.checked = true;
    Block num = block(QStringLiteral("numbered_list"), {text(QStringLiteral("n"))});
    num.number = 7;
    Block code = block(QStringLiteral("code"));
    code.language = QStringLiteral("py");
    code.delta = QStringLiteral("x = 1");
    Block image = block(QStringLiteral("image"));
    image.url = QStringLiteral("/n/a.png");
    image.alt = QStringLiteral("A");
    Block table = block(QStringLiteral("table"));
    // Two rows of two cells, each cell a list of spans; the first row's second cell is empty and
    // is written as a single space.
    table.rows = {{{text(QStringLiteral("a"))}, {}}, {{text(QStringLiteral("c"))}, {text(QStringLiteral("d"))}}};
    Block parent = block(QStringLiteral("bulleted_list"), {text(QStringLiteral("p"))});
    // One child item nested under the parent item.
    parent.children = {block(QStringLiteral("bulleted_list"), {text(QStringLiteral("c"))})};

    struct Row {
        const char *name;
        QList<Block> blocks;
        QString out;
    };
    // Heading, code and image rows get no final line feed when they are the last block, but one
    // line feed when another block follows, so the separator depends on the next block.
    const Row rows[] = {
        {"paragraph", {block(QStringLiteral("paragraph"), {text(QStringLiteral("p"))})}, "p\n"},
        {"heading last", {h}, "### T"},
        {"heading then block", {h, block(QStringLiteral("paragraph"), {text(QStringLiteral("p"))})}, "### T\np\n"},
        {"bulleted", {block(QStringLiteral("bulleted_list"), {text(QStringLiteral("b"))})}, "* b\n"},
        {"numbered", {num}, "7. n\n"},
        {"todo", {todo}, "- [x] t\n"},
        {"quote", {block(QStringLiteral("quote"), {text(QStringLiteral("q"))})}, "> q\n"},
        {"code last", {code}, "```py\nx = 1\n```"},
        {"code then block", {code, block(QStringLiteral("divider"))}, "```py\nx = 1\n```\n---\n"},
        {"image", {image}, "![A](/n/a.png)"},
        {"divider", {block(QStringLiteral("divider"))}, "---\n"},
        {"table with an empty cell", {table}, "|a| |\n|-|-|\n|c|d|\n"},
        {"children indented by a tab", {parent}, "* p\n\t* c\n"},
    };
    // Every row encodes its block list on its own and compares the text exactly.
    for (const Row &r : rows)
        EXPECT_EQ(encode(r.blocks), r.out) << r.name;
}

TEST(WysiwygCodec, InlineMarksOpenInOrderAndCloseInReverse)
{
    struct Row {
        const char *name;
        QList<Span> spans;
        QString out;
    };
    // Bold opens before italic; in "nested" the bold that both spans share opens once around both,
    // and only the italic is opened and closed inside it.
    const Row rows[] = {
        {"bold", {text(QStringLiteral("b"), Bold)}, "**b**\n"},
        {"bold italic", {text(QStringLiteral("b"), Bold | Italic)}, "***b***\n"},
        {"italic", {text(QStringLiteral("i"), Italic)}, "_i_\n"},
        {"strike", {text(QStringLiteral("s"), Strike)}, "~~s~~\n"},
        {"underline", {text(QStringLiteral("u"), Underline)}, "<u>u</u>\n"},
        {"code", {text(QStringLiteral("c"), Code)}, "`c`\n"},
        {"link", {text(QStringLiteral("l"), 0, QStringLiteral("https://e.org"))}, "[l](https://e.org)\n"},
        {"nested", {text(QStringLiteral("a "), Bold), text(QStringLiteral("b"), Bold | Italic)}, "**a _b_**\n"},
        {"text is escaped", {text(QStringLiteral("*not* [x]"))}, "\\*not\\* \\[x\\]\n"},
        {"list marker escaped", {text(QStringLiteral("- a"))}, "\\- a\n"},
        {"number escaped", {text(QStringLiteral("12. a"))}, "12\\. a\n"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(encode({block(QStringLiteral("paragraph"), r.spans)}), r.out) << r.name;
}

TEST(WysiwygCodec, ConversionsArePureAndTheDocumentHoldsTheBlocks)
{
    // One note with a heading, tasks, a numbered list, a quote, a table, a mermaid fence, a
    // divider and inline marks.
    const QString md = QStringLiteral("# H\n\n- [ ] a\n- [x] b\n\n1. one\n2. two\n\n> q\n\n|x|y|\n|-|-|\n|1|2|\n\n"
                                      "```mermaid\ngraph TD\n  A-->B\n```\n\n---\n\n**b** _i_ `c` [l](u)\n");
    const QList<Block> blocks = blocksFromMarkdown(md, QStringLiteral("/n"));
    const auto doc = documentFromBlocks(blocks);
    // Building a document from the blocks and reading it back must give equal lists, so the
    // document holds every field of every block.
    EXPECT_EQ(blocksFromDocument(*doc), blocks);
    // Building the document must not mark it modified, so the editor's change tracking starts
    // clean.
    EXPECT_FALSE(doc->isModified());
    // After the first round trip the text is stable: a second and third pass change nothing.
    EXPECT_EQ(roundTrip(md), roundTrip(roundTrip(md)));
}

TEST(WysiwygCodec, WhatTheModelCannotHoldStaysAsWritten)
{
    // Constructs the block model has no place for: HTML blocks, reference definitions, setext
    // headings, multi-paragraph items, link titles, tilde fences, indented code and lists inside
    // quotes.
    const char *kept[] = {
        "<div>\n*raw* html\n</div>\n",
        "[ref]: https://e.org \"Title\"\n\nsee [ref]\n",
        "Title\n=====\n\ntext\n",
        "- item\n\n  second paragraph\n",
        "[a](https://e.org \"title\")\n",
        "~~~\ncode\n~~~\n",
        "    indented code\n",
        "> quote\n> - with list\n",
    };
    for (const char *k : kept) {
        const QString md = QString::fromUtf8(k);
        const QString back = roundTrip(md);
        // Compares the rendered HTML, not the bytes, so only changes that alter how the note
        // renders count as failures.
        EXPECT_EQ(comparableHtml(back), comparableHtml(md)) << k << "\n--- became ---\n" << back.toStdString();
    }
    // A fence left open at the end stays as written, and only it: the blocks before it are
    // still blocks.
    const QList<Block> open = blocksFromMarkdown(QStringLiteral("# Title\n\ntext\n\n```\nopen\n\n"), QStringLiteral("/n"));
    // Heading, paragraph and raw block sit at even indices; indices 1 and 3 stand for the blank
    // lines between them and are not checked here.
    ASSERT_EQ(open.size(), 5);
    EXPECT_EQ(open[0].type, QStringLiteral("heading"));
    EXPECT_EQ(open[2].type, QStringLiteral("paragraph"));
    EXPECT_EQ(open[4].type, QStringLiteral("raw"));
    // The raw block keeps the open fence with its trailing blank line, byte for byte.
    EXPECT_EQ(open[4].delta, QStringLiteral("```\nopen\n\n"));
    EXPECT_EQ(roundTrip(QStringLiteral("# Title\n\ntext\n\n```\nopen\n\n")), QStringLiteral("# Title\n\ntext\n\n```\nopen\n\n"));
    // A raw block is written back byte for byte, even next to edited blocks.
    const QList<Block> blocks = blocksFromMarkdown(QStringLiteral("<div>\n  x\n</div>\n\n- a\n"), QStringLiteral("/n"));
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks[0].type, QStringLiteral("raw"));
    // The raw text keeps the inner two-space indent but drops the final line feed and the blank
    // line before the list.
    EXPECT_EQ(blocks[0].delta, QStringLiteral("<div>\n  x\n</div>"));
}

// Blocks that each survive their own round trip can still change the whole note together (a
// footnote-like definition below a paragraph reads differently once the paragraph is written
// back): then every block stays as written. The last check runs beside the document's build;
// its answer must still decide the document.
TEST(WysiwygCodec, BlocksThatChangeTheWholeNoteTogetherStayAsWritten)
{
    const QString notes[] = {
        QStringLiteral("A[^n]\n\n[^n]: first\n    continued"),
        QStringLiteral("# Title\n\nA[^n]\n\n- item\n\n[^n]: first\n    continued\n"),
    };
    for (const QString &md : notes) {
        // The result carries the decoded blocks, a check callable and the blocks kept as written.
        const NoteBlocks note = noteBlocksFromMarkdown(md, QStringLiteral("/n"));
        ASSERT_TRUE(note.check) << md.toStdString();
        const QList<Block> asWritten = note.asWritten();
        // The decoded blocks must differ from the as-written ones, which shows the decoder split
        // the note into separate blocks.
        ASSERT_NE(note.blocks, asWritten) << "some blocks were taken apart: " << md.toStdString();
        // The check rejects these notes, so the as-written blocks are the ones that must be used.
        EXPECT_FALSE(note.check());
        // Each kept block is either raw text or a paragraph holding only the blank marker.
        for (const Block &b : asWritten)
            EXPECT_TRUE(b.type == QLatin1String("raw") || b.spans == QList<Span>{text(QString(kBlankMarker))})
                << b.type.toStdString();
        // The plain decoder and the document both follow the check's verdict and give the
        // as-written blocks.
        EXPECT_EQ(blocksFromMarkdown(md, QStringLiteral("/n")), asWritten);
        const auto doc = stateFromMarkdown(md, QStringLiteral("/n"));
        EXPECT_EQ(blocksFromDocument(*doc), asWritten);
        // Written back, the note equals the input up to leading and trailing whitespace.
        EXPECT_EQ(trimmed(markdownFrom(*doc, QStringLiteral("/n"))), trimmed(md)) << md.toStdString();
    }
    // A note the check approves keeps its decoded blocks.
    const QString fine = QStringLiteral("# Title\n\ntext\n\n- a\n- b\n");
    const NoteBlocks approved = noteBlocksFromMarkdown(fine, QStringLiteral("/n"));
    const QList<Block> decoded = approved.blocks;
    // The check may be empty for a note like this one, so it is only called when it is set.
    if (approved.check) {
        EXPECT_TRUE(approved.check());
    }
    EXPECT_EQ(blocksFromDocument(*stateFromMarkdown(fine, QStringLiteral("/n"))), decoded);
    EXPECT_EQ(decoded.first().type, QStringLiteral("heading"));
}

// Random notes made of common constructs keep their rendering through the round trip, and a
// second round trip changes nothing more.
TEST(WysiwygCodec, RoundTripPropertyOverGeneratedMarkdown)
{
    const QStringList pieces = {
        QStringLiteral("plain text"), QStringLiteral("**bold** and _it_"), QStringLiteral("# Heading"),
        QStringLiteral("### Third *level*"), QStringLiteral("- a\n- b"), QStringLiteral("1. x\n2. y"),
        QStringLiteral("- [ ] t\n- [x] u"), QStringLiteral("> quoted"), QStringLiteral("```\ncode\n\nmore\n```"),
        QStringLiteral("```mermaid\ngraph LR\n  A-->B\n```"), QStringLiteral("|h|i|\n|-|-|\n|1|2|"),
        QStringLiteral("---"), QStringLiteral("![pic](my%20pic.png)"), QStringLiteral("a [link](https://e.org) b"),
        QStringLiteral("`code` ~~gone~~"), QStringLiteral("<span>inline</span> html"), QStringLiteral("<div>\nblock\n</div>"),
        QStringLiteral("line one\nline two"), QStringLiteral("Setext\n---"), QStringLiteral("[r]: /u\n\n[r]"),
        QStringLiteral("* nested\n  * deeper"), QStringLiteral("Ünïcödé ✓ 日本語"), QStringLiteral("a\\*b &amp; c"),
        QStringLiteral(""), QStringLiteral("   "),
    };
    // A fixed seed makes every run produce the same 300 notes, so a failure can be reproduced.
    QRandomGenerator rng(12345);
    for (int round = 0; round < 300; ++round) {
        const QString md = randomNote(rng, pieces, 6);
        const QString once = roundTrip(md);
        EXPECT_EQ(QString::fromUtf8(comparableHtml(once)), QString::fromUtf8(comparableHtml(md)))
            << "input:\n" << md.toStdString() << "\noutput:\n" << once.toStdString();
        // The second round trip must be byte-identical to the first, not just render the same.
        EXPECT_EQ(roundTrip(once), once) << md.toStdString();
    }
}

// Without reference definitions the blocks of a note are decoded and compared in one parse for
// many of them; a "]:" anywhere (here in a code block in front) makes each block read on its
// own. Both ways must give the same blocks.
TEST(WysiwygCodec, BlocksReadTogetherAreTheBlocksReadOneByOne)
{
    const QStringList pieces = {
        QStringLiteral("plain text"), QStringLiteral("**bold** and _it_\nsecond line"), QStringLiteral("# Heading"),
        QStringLiteral("- a\n- b"), QStringLiteral("1. x\n2. y"), QStringLiteral("- [ ] t\n- [x] u"),
        QStringLiteral("> quoted\n> more"), QStringLiteral("```\ncode\n\nmore\n```"), QStringLiteral("|h|i|\n|-|-|\n|1|2|"),
        QStringLiteral("| a | b |\n|---|---|\n| 1 | x |"), QStringLiteral("---"), QStringLiteral("![pic](my%20pic.png)"),
        QStringLiteral("![pic](/abs/my pic.png) after"), QStringLiteral("a [link](https://e.org) b"),
        QStringLiteral("<span>inline</span> html"), QStringLiteral("<div>\nblock\n</div>"), QStringLiteral("Setext\n---"),
        QStringLiteral("* nested\n  * deeper"), QStringLiteral("    indented code"), QStringLiteral("<!-- open comment"),
        QStringLiteral("~~~\nfence ``` inside\n~~~"), QStringLiteral("1.  wide marker"), QStringLiteral("   three spaces"),
    };
    // A fence whose only content is "]:", placed in front of each note, so the note's blocks are
    // read one by one.
    const QString front = QStringLiteral("```\n]:\n```\n\n");
    QRandomGenerator rng(4242);
    for (int round = 0; round < 300; ++round) {
        const QString md = randomNote(rng, pieces, 7);
        const QList<Block> together = blocksFromMarkdown(md, QStringLiteral("/n"));
        const QList<Block> alone = blocksFromMarkdown(front + md, QStringLiteral("/n"));
        // The front code block (raw when the whole note is kept as written) and the blank line.
        ASSERT_GE(alone.size(), 2) << md.toStdString();
        // mid(2) skips the front fence's block and the blank-line block after it; what remains
        // must equal the note decoded by itself.
        EXPECT_EQ(alone.mid(2), together) << md.toStdString();
    }
}
