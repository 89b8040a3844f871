// wysiwyg-dump: prints, for a few thousand notes, everything the WYSIWYG conversions produce:
// the blocks (with their formats), the document's blocks, fragments and formats, its plain
// text, the blocks read back from it and markdownFrom. Two builds' dumps compared tell whether
// a change to the conversions changed any output. The notes: every case of the corpus (the
// argument, a file of "%%%% name" cases), the corpus as one note, a 100 KB note, generated
// notes and mixes of mutated corpus cases (seeded: the same notes on every run).
#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cstdio>
#include <random>

#include "theme/material_theme.h"
#include "widgets/wysiwyg_codec.h"
#include "support/wysiwyg_samples.h"

using namespace quillon;
using namespace quillon::wysiwyg;
using quillon::test::CorpusCase;
using quillon::test::note100K;
using quillon::test::readCorpusCases;

namespace {

// A note of about `bytes` characters built from the kinds of blocks notes hold.
QString generatedNote(std::mt19937 &rng, int bytes)
{
    // Each piece ends in a blank line so blocks stay apart; every %1 in a piece gets the same
    // random number from 0 to 999.
    static const QString pieces[] = {
        QStringLiteral("# Title %1\n\n"),
        QStringLiteral("Plain words %1 with **bold** and *italic* and ~~gone~~ and `code`.\nNext line %1.\n\n"),
        QStringLiteral("- item %1\n- item with [link](https://example.org/%1)\n  - nested %1\n\n"),
        QStringLiteral("1. first %1\n2. second\n\n"),
        QStringLiteral("- [ ] open %1\n- [x] done %1\n\n"),
        QStringLiteral("> quoted %1\n\n"),
        QStringLiteral("```python\nprint(%1)\n```\n\n"),
        QStringLiteral("| h | i |\n|:--|--:|\n| %1 | *y* |\n\n"),
        QStringLiteral("![img %1](images/p%1.png)\n\n"),
        QStringLiteral("---\n\nafter the rule %1\n\n"),
        QStringLiteral("<details>\n<summary>%1</summary>\n</details>\n\n"),
        QStringLiteral("Setext %1\n===\n\n"),
        QStringLiteral("[ref%1]: https://example.org/r%1\n\nsee [ref%1]\n\n"),
        QStringLiteral("text %1<br>\nhard break  \nend\n\n\n"),
    };
    QString md;
    // Whole pieces are appended until the size is reached, so a note overshoots bytes by at most
    // one piece.
    while (md.size() < bytes)
        md += pieces[rng() % std::size(pieces)].arg(rng() % 1000);
    return md;
}

void dumpSpans(QString &o, const QList<Span> &spans)
{
    // Each arg fills the lowest remaining placeholder; the two-string arg fills %5 with url and %6
    // with alt.
    for (const Span &s : spans)
        o += QStringLiteral("  span[%1|%2|%3|%4|%5|%6]\n").arg(s.text).arg(s.marks).arg(s.link).arg(s.image).arg(s.url, s.alt);
}

void dumpBlocks(QString &o, const QList<Block> &blocks, int depth)
{
    for (const Block &b : blocks) {
        // Placeholders go in order: language and delta fill %6 and %7, url and alt fill %9 and
        // %10.
        o += QStringLiteral("B%1 %2 l%3 c%4 n%5 lang[%6] delta[%7] end%8 url[%9] alt[%10]\n")
                 .arg(depth).arg(b.type).arg(b.level).arg(b.checked).arg(b.number).arg(b.language, b.delta)
                 .arg(b.toEnd).arg(b.url, b.alt);
        dumpSpans(o, b.spans);
        // A table's rows are written as row and cell markers, each followed by that cell's spans.
        for (const auto &row : b.rows) {
            o += QStringLiteral("  row\n");
            for (const Cell &c : row) {
                o += QStringLiteral("  cell\n");
                dumpSpans(o, c);
            }
        }
        // Children are written after their parent's spans with depth one higher, so the nesting
        // shows in the B prefix.
        dumpBlocks(o, b.children, depth + 1);
    }
}

// Writes the format type, then each property as a hex key and its value. When objects is given, an
// ObjectIndex is replaced by the order in which that index was first seen: raw indices 7 then 3
// print as obj=0 and obj=1.
QString props(const QTextFormat &f, QHash<int, int> *objects = nullptr)
{
    QString s;
    QDebug d(&s);
    d.nospace();
    d << "t" << f.type() << " ";
    const auto map = f.properties();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Without an objects map the raw index is printed like any other property.
        if (it.key() == QTextFormat::ObjectIndex && objects) {
            const int idx = it.value().toInt();
            if (!objects->contains(idx))
                objects->insert(idx, int(objects->size()));
            d << "obj=" << objects->value(idx) << " ";
            continue;
        }
        d << Qt::hex << it.key() << Qt::dec << "=" << it.value() << " ";
    }
    return s;
}

void dumpDoc(QString &o, const QTextDocument &doc)
{
    QHash<int, int> objects;
    o += QStringLiteral("blocks %1 chars %2\n").arg(doc.blockCount()).arg(doc.characterCount());
    o += QStringLiteral("root %1\n").arg(props(doc.rootFrame()->frameFormat()));
    // childFrames answers only the root's direct children; frames nested in them are not listed.
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        o += QStringLiteral("frame %1-%2 %3\n").arg(f->firstPosition()).arg(f->lastPosition()).arg(props(f->frameFormat()));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The block format is printed with the map, so a list's object index is registered here
        // before the next line looks it up.
        o += QStringLiteral("blk %1 len %2 bf{%3} bcf{%4}\n")
                 .arg(b.position()).arg(b.length()).arg(props(b.blockFormat(), &objects), props(b.charFormat()));
        // A list appears as its renumbered index, or -1 if no block format had registered it.
        if (QTextList *l = b.textList())
            o += QStringLiteral(" list %1 item %2 lf{%3}\n").arg(objects.value(l->objectIndex(), -1)).arg(l->itemNumber(b)).arg(props(l->format()));
        // A cursor at the block's start answers the table when the block lies in one of its cells.
        QTextCursor c(b);
        if (QTextTable *t = c.currentTable()) {
            const QTextTableCell cell = t->cellAt(c);
            o += QStringLiteral(" cell %1,%2 cf{%3}\n").arg(cell.row()).arg(cell.column()).arg(props(cell.format()));
        }
        // Fragments are runs of text sharing one character format.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            o += QStringLiteral(" frag[%1] {%2}\n").arg(fr.text(), props(fr.charFormat()));
        }
    }
    o += QStringLiteral("plain[%1]\n").arg(doc.toPlainText());
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform, so the tool runs without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MaterialTheme theme(0xFF6750A4);
    // A missing argument exits with 2, an unreadable file with 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: wysiwyg-dump CORPUS\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "wysiwyg-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString corpus = QString::fromUtf8(file.readAll());
    const QList<CorpusCase> cases = readCorpusCases(corpus);
    // Inputs in order: the corpus cases, "all", "100K", 300 generated notes and 2500 mixes.
    QList<CorpusCase> inputs = cases;
    QString all;
    for (const CorpusCase &c : cases)
        all += c.text + QStringLiteral("\n\n");
    inputs.append({QStringLiteral("all"), all});
    inputs.append({QStringLiteral("100K"), note100K()});
    // A fixed seed: std::mt19937 is fully specified, so with the same corpus every run makes the
    // same notes.
    std::mt19937 rng(12345);
    for (int i = 0; i < 300; ++i)
        inputs.append({QStringLiteral("gen%1").arg(i), generatedNote(rng, 200 + 37 * i)});
    const QString seps[] = {QStringLiteral("\n"), QStringLiteral("\n\n"), QString(), QStringLiteral("\n\n\n"), QStringLiteral("\r\n")};
    for (int i = 0; i < 2500; ++i) {
        QString t;
        // Each mix joins 1 to 6 corpus cases.
        const int parts = 1 + int(rng() % 6);
        for (int p = 0; p < parts; ++p) {
            QString body = cases[rng() % cases.size()].text;
            // One part in four is mutated; each of its lines is changed for 5 of the 12 draws and
            // left alone for the other 7.
            if (rng() % 4 == 0) {
                // mutate: indent, drop or duplicate lines
                QStringList lines = body.split(QLatin1Char('\n'));
                for (QString &l : lines) {
                    const int r = int(rng() % 12);
                    if (r == 0) l.prepend(QStringLiteral("  "));
                    else if (r == 1) l.prepend(QStringLiteral("\t"));
                    else if (r == 2) l.clear();
                    else if (r == 3) l.prepend(QStringLiteral("> "));
                    else if (r == 4) l.prepend(QStringLiteral("- "));
                }
                body = lines.join(QLatin1Char('\n'));
            }
            // An empty separator glues a case onto the next one's first line, and "\r\n" adds
            // carriage returns.
            t += body + seps[rng() % 5];
        }
        inputs.append({QStringLiteral("mix%1").arg(i), t});
    }
    const QString dirs[] = {QStringLiteral("/n"), QStringLiteral("/notes/dir"), QString()};
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    int k = 0;
    for (const CorpusCase &c : inputs) {
        // Directories rotate by input: the first input gets "/n", the second "/notes/dir", the
        // third an empty one, the fourth "/n" again.
        const QString dir = dirs[k++ % 3];
        QString o = QStringLiteral("==== %1 (%2)\n").arg(c.name, dir);
        // Four views in turn: blocks parsed from the Markdown, the document built from it, blocks
        // read back from that document, and the Markdown written from it.
        dumpBlocks(o, blocksFromMarkdown(c.text, dir), 0);
        const auto doc = stateFromMarkdown(c.text, dir);
        dumpDoc(o, *doc);
        dumpBlocks(o, blocksFromDocument(*doc), 0);
        o += QStringLiteral("md[%1]\n").arg(markdownFrom(*doc, dir));
        out.write(o.toUtf8());
    }
    // The count goes to standard error so that standard output holds only the dump.
    std::fprintf(stderr, "%lld inputs\n", qlonglong(inputs.size()));
    return 0;
}
