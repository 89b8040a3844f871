// A note handed on as Markdown (alone or zipped with its attachments) and as PDF, checked with
// the tools a user would open the files with: unzip's view of the archive, pdffonts, pdftotext
// and pdfimages. And the same exports from quillonctl.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <quazip.h>

#include "data/models.h"
#include "render/flowchart.h"
#include "render/note_pdf.h"
#include "util/errors.h"
#include "util/share_note.h"

using namespace quillon;

namespace {

// Runs a command-line tool and returns its standard output. A tool that does not finish within 60
// s gives an empty string, so the checks on its output fail instead of hanging.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a fresh temporary directory holding a note "Trip" whose file sits in lib/Travel.
// The attachment files the tests write go into that same folder.
class NoteExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        noteDir = dir.path() + QStringLiteral("/lib/Travel");
        QDir().mkpath(noteDir);
        note.id = QStringLiteral("n1");
        note.title = QStringLiteral("Trip");
        note.filePath = noteDir + QStringLiteral("/Trip.md");
    }
    // Writes a file beside the note; by default it holds a single byte.
    void file(const QString &name, const QByteArray &bytes = "x")
    {
        QFile f(noteDir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds a record whose id and file name are both name. A nonzero deletedAt marks it as
    // deleted.
    Attachment att(const QString &name, bool deleted = false)
    {
        Attachment a;
        a.id = name;
        a.noteId = note.id;
        a.fileName = name;
        if (deleted)
            a.deletedAt = 1;
        return a;
    }
    // Returns the entry names in archive order. A file that cannot be opened as a zip gives one
    // marker entry, so the comparison fails with a readable value.
    static QStringList zipEntries(const QString &path)
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip))
            return {QStringLiteral("<cannot open>")};
        return zip.getFileNameList();
    }

    QTemporaryDir dir;
    QString noteDir;
    Note note;
};

TEST_F(NoteExportTest, MarkdownAloneOrZippedWithItsAttachments)
{
    const QString out = dir.path() + QStringLiteral("/out");
    // Only a deleted record, or a record whose file is not here: the text alone.
    file(QStringLiteral("old.png"));
    // old.png is on disk but its record is deleted, and cloud-only.jpg is not on disk. Neither
    // counts, so the share is the plain .md file.
    SharedFile plain = writeMarkdownShare(note, QStringLiteral("# Trip\n"), {att(QStringLiteral("old.png"), true),
                                                                             att(QStringLiteral("cloud-only.jpg"))},
                                          out);
    EXPECT_EQ(plain.path, out + QStringLiteral("/Trip.md"));
    EXPECT_EQ(plain.mimeType, QStringLiteral("text/markdown"));

    file(QStringLiteral("photo.jpg"), "jpeg bytes");
    file(QStringLiteral("drawing_1700000000000.svg"), "<svg/>");
    // Two of the three attached files exist. The zip holds the Markdown first, then the files that
    // exist in record order, skipping the missing one.
    const SharedFile zipped = writeMarkdownShare(
        note, QStringLiteral("# Trip\n![](photo.jpg)\n"),
        {att(QStringLiteral("photo.jpg")), att(QStringLiteral("cloud-only.jpg")), att(QStringLiteral("drawing_1700000000000.svg"))},
        out);
    EXPECT_EQ(zipped.path, out + QStringLiteral("/Trip.zip"));
    EXPECT_EQ(zipped.mimeType, QStringLiteral("application/zip"));
    EXPECT_EQ(zipEntries(zipped.path),
              (QStringList{QStringLiteral("Trip.md"), QStringLiteral("photo.jpg"), QStringLiteral("drawing_1700000000000.svg")}));

    // Sharing again replaces the files of the same name.
    const SharedFile again = writeMarkdownShare(note, QStringLiteral("changed"), {att(QStringLiteral("photo.jpg"))}, out);
    EXPECT_EQ(zipEntries(again.path), (QStringList{QStringLiteral("Trip.md"), QStringLiteral("photo.jpg")}));
}

TEST_F(NoteExportTest, PdfHasEveryBlockInOrderWithEmbeddedFonts)
{
    // The 400 by 300 size of this photo is looked for in the pdfimages listing below.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(200, 80, 40));
    ASSERT_TRUE(photo.save(noteDir + QStringLiteral("/photo.png")));
    file(QStringLiteral("sketch.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    file(QStringLiteral("report.pdf"), "%PDF-1.4");
    const QString flow = QStringLiteral("graph TD\nA[Pack]-->B[Fly]");
    // The text holds one block of each kind, in this order: headings, inline styles, links, a list
    // with task items and nesting, an ordered list starting at 3, a quote, code, a mermaid block,
    // two tables (one with a header only), a rule, three pictures, and CJK and Devanagari text.
    const QString text = QStringLiteral(
        "# Heading One\n\n## Second level\n\n"
        "Plain **bold** *italic* ***both*** ~~gone~~ `code` text.\n\n"
        "[https://example.org](https://example.org) and [the site](https://example.com/page)\n\n"
        "- alpha\n- [x] done\n- [ ] open\n  - nested\n\n"
        "3. three\n4. four\n\n"
        "> quoted words\n\n"
        "```\n  indented code\n```\n\n"
        "```mermaid\n%1\n```\n\n"
        "| Col A | Col B |\n|---|---|\n| a1 | **b1** |\n\n"
        "| Only | Header |\n|---|---|\n\n"
        "---\n\n"
        "![a photo](photo.png) ![the sketch](sketch.svg) ![gone](missing.png)\n\n"
        "日本語の段落です。 हिन्दी पाठ\n")
                             .arg(flow);
    DiagramImages diagrams;
    // The diagram is passed in already rendered, keyed by its trimmed source.
    diagrams.insert(flow.trimmed(), *flowchart::rasterizeToPng(flow));
    // The attachments are a photo and an SVG that the text shows, a PDF that it does not, and a
    // deleted picture.
    const QByteArray pdf = buildNotePdf(note, text,
                                        {att(QStringLiteral("photo.png")), att(QStringLiteral("sketch.svg")),
                                         att(QStringLiteral("report.pdf")), att(QStringLiteral("trashed.png"), true)},
                                        diagrams);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString path = dir.path() + QStringLiteral("/Trip.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    // The check asks for each DejaVu Sans face (regular, bold, oblique and bold oblique), plus the
    // Noto faces for the CJK and Devanagari lines.
    for (const char *face : {"DejaVuSans ", "DejaVuSans-Bold ", "DejaVuSans-Oblique ", "DejaVuSans-BoldOblique "})
        EXPECT_TRUE(fonts.contains(QString::fromLatin1(face))) << face << "\n" << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJK"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansDevanagari"))) << fonts.toStdString();
    // After the two header lines of pdffonts, every font row must contain " yes ", as an embedded
    // font's row does.
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "not embedded: " << line.toStdString();
        }
    }

    const QString words = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The expected fragments follow the text's order. A link whose text is its address prints
    // once; any other link prints its text, then its address in parentheses. The SVG and the
    // missing picture print their alt text in brackets, and report.pdf is listed by name.
    const QStringList inOrder{
        QStringLiteral("Heading One"), QStringLiteral("Second level"), QStringLiteral("Plain bold italic both gone code text."),
        QStringLiteral("https://example.org and the site (https://example.com/page)"),
        QStringLiteral("alpha"), QStringLiteral("[x] done"), QStringLiteral("[ ] open"), QStringLiteral("nested"),
        QStringLiteral("3. three"), QStringLiteral("4. four"), QStringLiteral("quoted words"), QStringLiteral("indented code"),
        QStringLiteral("Col A"), QStringLiteral("b1"), QStringLiteral("Only"), QStringLiteral("[the sketch]"),
        QStringLiteral("[gone]"), QStringLiteral("report.pdf")};
    // Each fragment is searched for after the end of the previous match, which checks both
    // presence and order. A missing fragment leaves the position unchanged, so the fragments after
    // it are still checked.
    qsizetype at = 0;
    for (const QString &w : inOrder) {
        const qsizetype found = words.indexOf(w, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << w.toStdString() << "\n" << words.toStdString();
        if (found >= 0)
            at = found + w.size();
    }
    EXPECT_FALSE(words.contains(QStringLiteral("https://example.org)"))); // text equal to its address
    EXPECT_FALSE(words.contains(QStringLiteral("graph TD")));             // the diagram is a picture
    EXPECT_FALSE(words.contains(QStringLiteral("trashed.png")));
    // Shown pictures are not listed again; the drawing was shown as its text, so it is not either.
    EXPECT_FALSE(words.mid(words.indexOf(QStringLiteral("[gone]"))).contains(QStringLiteral("photo.png")));
    EXPECT_FALSE(words.mid(words.indexOf(QStringLiteral("[gone]"))).contains(QStringLiteral("sketch.svg")));
    // (pdftotext may read 日 as the Kangxi radical of the same glyph.)
    EXPECT_TRUE(words.contains(QStringLiteral("本語の段落です"))) << words.toStdString();

    // The photo, the diagram and the rules are images of the page.
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    // There must be at least three image objects, and the photo must keep its 400 by 300 pixels.
    EXPECT_GE(images.count(QStringLiteral(" image ")), 3) << images.toStdString();
    EXPECT_TRUE(images.contains(QStringLiteral(" 400   300 "))) << images.toStdString();
}

TEST_F(NoteExportTest, ALongNoteFlowsOverPagesInOrder)
{
    // Sixty sections of every framed kind (tables, quotes, code boxes): each marker word is
    // printed exactly once, in order, across many pages (a line cut at a page edge would be lost
    // or printed twice), and no page is blank. A code box inside a quote keeps the quote's text
    // after it inside the quote: indented past the bar, not back at the margin.
    QString text;
    // Sixty sections give enough text to spread over many pages.
    constexpr int kSections = 60;
    for (int i = 0; i < kSections; ++i)
        text += QStringLiteral("## Sec%1\n\nPara%1 runs on long enough to wrap over the width of the A4 column a "
                               "couple of times, so lines are cut where the page ends.\n\n"
                               "| h%1 | k |\n|---|---|\n| cell%1 | v |\n\n"
                               "> Quote%1\n>\n> ```\n> inner%1\n> ```\n>\n> After%1\n\n"
                               "```\ncode%1\n```\n\n")
                    .arg(i);
    const QString path = dir.path() + QStringLiteral("/long.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(buildNotePdf(note, text, {}, {}));
    }
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    // The page count comes from the "Pages:" line of pdfinfo. If that line is missing, the count
    // is 0 and the check fails.
    const int pages = pagesLine.match(info).captured(1).toInt();
    ASSERT_GE(pages, 5) << info.toStdString();
    // Each page is extracted on its own and must have some text.
    for (int p = 1; p <= pages; ++p) {
        const QString page = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                                QString::number(p), path, QStringLiteral("-")});
        EXPECT_FALSE(page.trimmed().isEmpty()) << "page " << p << " is blank";
    }

    // Word boxes: the words in reading order, each with its left edge in points.
    const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // The pattern captures each word's xMin and its text. left keeps one edge per word, which is
    // enough because every marker word occurs once.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QStringList words;
    QHash<QString, double> left;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        words << m.captured(2);
        left.insert(m.captured(2), m.captured(1).toDouble());
    }
    QStringList expected;
    for (int i = 0; i < kSections; ++i)
        for (const char *kind : {"Sec", "Para", "h", "cell", "Quote", "inner", "After", "code"})
            expected << QLatin1String(kind) + QString::number(i);
    // Only marker words are kept, so ordinary words and anything else on the pages cannot disturb
    // the order check.
    QStringList markers;
    for (const QString &w : words)
        if (expected.contains(w))
            markers << w;
    // Both sequences are joined into strings, so a failure prints the whole order.
    EXPECT_EQ(markers.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    for (int i = 0; i < kSections; ++i) {
        const QString after = QStringLiteral("After%1").arg(i);
        // After%1 must start within 0.5 pt of Quote%1's left edge and more than 6 pt past the
        // margin. That is, it stays inside the quote after the code box.
        EXPECT_NEAR(left.value(after), left.value(QStringLiteral("Quote%1").arg(i)), 0.5) << after.toStdString();
        EXPECT_GT(left.value(after), notePdf::kMargin + 6) << after.toStdString();
    }
}

TEST_F(NoteExportTest, WideDiagramsAreScaledToTheColumn)
{
    // A diagram wider than 409.89 points is drawn at that width; a narrower one at its own.
    const QString wide = QStringLiteral("graph LR\nA[one]-->B[two]\nB-->C[three]\nC-->D[four]\nD-->E[five]");
    const auto png = flowchart::rasterizeToPng(wide);
    ASSERT_TRUE(png);
    // A five-node left-to-right chart comes out wider than the column, so it has to be scaled
    // down.
    ASSERT_GT(png->w, notePdf::kMaxDiagramWidth);
    DiagramImages diagrams{{wide.trimmed(), *png}};
    const QByteArray pdf = buildNotePdf(note, QStringLiteral("```mermaid\n%1\n```\n").arg(wide), {}, diagrams);
    const QString path = dir.path() + QStringLiteral("/wide.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(images.contains(QStringLiteral(" image "))) << images.toStdString();
    // A mermaid fence followed by spaces or a tab still counts, while blocks in other languages
    // are skipped. Each body keeps its final newline.
    EXPECT_EQ(mermaidBlocks(QStringLiteral("```mermaid \t\nA\n```\n```mermaid\nB\n```\n```js\nC\n```")),
              (QStringList{QStringLiteral("A\n"), QStringLiteral("B\n")}));
}

TEST_F(NoteExportTest, AFailedPdfSaysWhichNoteAndWhy)
{
    // An output that cannot be opened: the message names the note and the device's reason.
    QFile nowhere(dir.path() + QStringLiteral("/no/such/dir/Trip.pdf"));
    // The directory does not exist, so opening the file fails and writeNotePdf must throw Error.
    // The message names the quoted title and gives the system's reason.
    try {
        writeNotePdf(nowhere, note, QStringLiteral("# Trip\n"), {}, {});
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot export \"Trip\" as PDF: "))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("No such file or directory"))) << e.text().toStdString();
    }
    // The tool quillonctl runs for PDFs says why on standard error, and exits with 1.
    QProcess p;
    // quillon-pdf is pointed at a library path that does not exist. It must exit with 1, explain
    // on standard error, and leave no output file.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillon-pdf"),
            {QStringLiteral("--library"), dir.path() + QStringLiteral("/nothing"), QStringLiteral("n1"), QStringLiteral("-o"),
             dir.path() + QStringLiteral("/x.pdf")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("no library at")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/x.pdf")));
}

TEST_F(NoteExportTest, QuillonctlExportsTheSameFiles)
{
    const QString root = dir.path() + QStringLiteral("/ctl_library");
    // Runs quillonctl on a library inside the temporary directory. It writes the input to standard
    // input, then closes it, so a command reading "-" sees the end of its input. It returns the
    // exit code and the trimmed standard output.
    auto ctl = [&](const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl"));
        p.setArguments(QStringList{QStringLiteral("--library"), root} + args);
        p.start();
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed());
    };
    // "new -" reads the note from standard input and prints the new note's id, which the exports
    // below use.
    const auto [created, id] = ctl({QStringLiteral("new"), QStringLiteral("-")},
                                   "# Report\n\n```mermaid\ngraph TD\nA-->B\n```\n\n日本語\n");
    ASSERT_EQ(created, 0);
    const QString out = dir.path() + QStringLiteral("/exports");
    QDir().mkpath(out);
    // Each format must write its file, print that file's path, and exit with 0.
    for (const char *format : {"md", "zip", "pdf"}) {
        const QString file = out + QStringLiteral("/report.") + QLatin1String(format);
        const auto [code, printed] = ctl({QStringLiteral("export"), id, QStringLiteral("--format"),
                                          QLatin1String(format), QStringLiteral("-o"), file});
        EXPECT_EQ(code, 0) << format;
        EXPECT_EQ(printed, file);
        ASSERT_TRUE(QFileInfo(file).size() > 0) << format;
    }
    QFile md(out + QStringLiteral("/report.md"));
    ASSERT_TRUE(md.open(QIODevice::ReadOnly));
    EXPECT_TRUE(md.readAll().startsWith("# Report"));
    // With zip asked for, an archive is written even though the note has no attachments, and it
    // holds the single Markdown entry.
    EXPECT_EQ(zipEntries(out + QStringLiteral("/report.zip")).size(), 1);
    // The note's mermaid block must become an image in the exported PDF.
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out + QStringLiteral("/report.pdf")});
    EXPECT_TRUE(images.contains(QStringLiteral(" image "))) << images.toStdString();

    // Nothing is written, and the exit status says so, for a wrong format or an unknown note.
    EXPECT_NE(ctl({QStringLiteral("export"), id, QStringLiteral("--format"), QStringLiteral("doc"), QStringLiteral("-o"),
                   out + QStringLiteral("/x.doc")})
                  .first,
              0);
    // This id matches no note, so the export must fail and write nothing.
    EXPECT_NE(ctl({QStringLiteral("export"), QStringLiteral("ffffffff-0000"), QStringLiteral("--format"),
                   QStringLiteral("md"), QStringLiteral("-o"), out + QStringLiteral("/y.md")})
                  .first,
              0);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/x.doc")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/y.md")));
}

} // namespace
