// The rendered note: what each image link becomes, tables, code and diagrams, inert links.
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "theme/material_theme.h"
#include "util/markdown_tree.h"
#include "widgets/markdown_table.h"
#include "widgets/markdown_text_block.h"
#include "widgets/mermaid_native.h"
#include "widgets/mermaid_view.h"
#include "widgets/note_attachments.h"
#include "widgets/note_markdown.h"

using namespace quillon;

namespace {

// Receives what the preview hands to the system.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Every URL delivered to open, in arrival order; the tests read its size to prove that exactly
    // one URL, or none, was handed over.
    QList<QUrl> urls;
public Q_SLOTS:
    // The name must match the "open" given to QDesktopServices::setUrlHandler, which calls this
    // slot by name with the requested QUrl.
    void open(const QUrl &url) { urls << url; }
};

class NoteMarkdownTest : public ::testing::Test {
protected:
    // Notes live two levels down in lib/Work, so relative targets resolve there, while
    // elsewhere.png sits at the root and is reachable only by an absolute path.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        noteDir = dir.path() + QStringLiteral("/lib/Work");
        QDir().mkpath(noteDir);
        QImage png(300, 200, QImage::Format_RGB32);
        png.fill(Qt::red);
        // At 300x200 the picture fits a 600 px column at its own size and stays under the 420 px
        // height limit, which is why the picture tests expect a height of 200.
        ASSERT_TRUE(png.save(noteDir + QStringLiteral("/my shot.png")));
        ASSERT_TRUE(png.save(dir.path() + QStringLiteral("/elsewhere.png")));
        // The capital extension is still expected to yield an SVG attachment, so the extension
        // must be matched without regard to case.
        write(QStringLiteral("diagram.SVG"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'><rect width='200' height='100' fill='blue'/></svg>");
        // Neither of these two files holds real media: the .mov file must still become a video
        // tile, and the .png must become a broken-picture tile.
        write(QStringLiteral("clip.mov"), "not really a film");
        write(QStringLiteral("broken.png"), "not a picture");
    }
    // ASSERT_TRUE inside a void helper only returns from the helper, so a failed open stops the
    // write but not the calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(noteDir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The view resolves relative targets against noteDir, and it is sized and shown so that layout
    // and heightForWidth work with a real width; the caller owns it until the end of the test.
    std::unique_ptr<NoteMarkdown> show(const QString &text)
    {
        auto view = std::make_unique<NoteMarkdown>(text, noteDir);
        view->resize(800, 600);
        view->show();
        return view;
    }
    // The content a loaded attachment frame ends with.
    static QWidget *settled(QWidget *block)
    {
        // Plain blocks come back as they are, and tiles come back at once because a tile is
        // already final; otherwise this waits up to 5 s for loaded, unless a PictureView already
        // holds its picture.
        auto *frame = qobject_cast<AttachmentFrame *>(block);
        if (!frame || qobject_cast<AttachmentTile *>(frame->content()))
            return frame ? frame->content() : block;
        QSignalSpy loaded(frame, &AttachmentFrame::loaded);
        if (!qobject_cast<PictureView *>(frame->content()) || !static_cast<PictureView *>(frame->content())->hasPicture())
            loaded.wait(5000);
        // A timed-out wait does not fail the test here; callers see the failure when their
        // qobject_cast returns null.
        return frame->content();
    }

    QTemporaryDir dir;
    QString noteDir;
};

TEST_F(NoteMarkdownTest, ImageTargetsBecomeTheRightViews)
{
    QImage png(40, 30, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray pngBytes;
    {
        QBuffer b(&pngBytes);
        b.open(QIODevice::WriteOnly);
        png.save(&b, "PNG");
    }
    QHttpServer server;
    // Only /pic.png is routed, so /nothing.png reaches a path the server does not match and must
    // end as a broken tile; the PNG bytes are captured by value.
    server.route(QStringLiteral("/pic.png"), [pngBytes] { return QHttpServerResponse("image/png", pngBytes); });
    // With no port given, listen picks a free one and returns 0 on failure.
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QString web = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // Eleven targets at indices 0 to 10: the name with a literal space, the same name
    // percent-encoded, the SVG, the video, a missing video, a missing png, an unreadable png, an
    // absolute path, a served URL, an unserved URL and an ftp URL. Blank lines make each target
    // its own block.
    const QString text = QStringLiteral(
        "![a](my shot.png)\n\n![b](my%20shot.png)\n\n![c](diagram.SVG)\n\n![d](clip.mov)\n\n![e](gone.mov)\n\n"
        "![f](missing.png)\n\n![g](broken.png)\n\n![h](%1/elsewhere.png)\n\n![i](%2/pic.png)\n\n![j](%2/nothing.png)\n\n"
        "![k](ftp://host/x.png)\n")
                             .arg(dir.path(), web);
    auto view = show(text);
    const QList<QWidget *> blocks = view->blocks();
    ASSERT_EQ(blocks.size(), 11);

    // Each call settles again; the first call waits, and later calls return at once.
    auto picture = [&](int i) { return qobject_cast<PictureView *>(settled(blocks[i])); };
    auto tile = [&](int i) { return qobject_cast<AttachmentTile *>(settled(blocks[i])); };
    for (int i : {0, 1, 7}) {
        ASSERT_NE(picture(i), nullptr) << i;
        EXPECT_EQ(picture(i)->image().pixelColor(5, 5), QColor(Qt::red)) << i;
        EXPECT_EQ(picture(i)->heightForWidth(600), 200) << i; // its own size, under the 420 limit
    }
    // The block itself must be the SVG attachment, and its settled content must be a PictureView
    // that holds the rendered picture.
    ASSERT_NE(qobject_cast<SvgAttachment *>(blocks[2]), nullptr);
    ASSERT_NE(picture(2), nullptr);
    EXPECT_TRUE(picture(2)->hasPicture());

    // A readable video gets a play icon and no subtitle, while every failed target gets the
    // broken_image icon and a dash. Local failures are titled by file name, remote ones by the
    // full URL.
    ASSERT_NE(tile(3), nullptr);
    EXPECT_EQ(tile(3)->title(), QStringLiteral("clip.mov"));
    EXPECT_EQ(tile(3)->iconName(), QStringLiteral("play_circle"));
    EXPECT_TRUE(tile(3)->subtitle().isEmpty());
    for (auto [i, name] : std::vector<std::pair<int, QString>>{{4, QStringLiteral("gone.mov")},
                                                              {5, QStringLiteral("missing.png")},
                                                              {6, QStringLiteral("broken.png")},
                                                              {9, web + QStringLiteral("/nothing.png")},
                                                              {10, QStringLiteral("ftp://host/x.png")}}) {
        ASSERT_NE(tile(i), nullptr) << i;
        EXPECT_EQ(tile(i)->title(), name);
        EXPECT_EQ(tile(i)->subtitle(), QStringLiteral("—"));
        EXPECT_EQ(tile(i)->iconName(), QStringLiteral("broken_image"));
    }
    ASSERT_NE(picture(8), nullptr);
    // Green marks the picture fetched over HTTP, as opposed to the red local files.
    EXPECT_EQ(picture(8)->image().pixelColor(5, 5), QColor(Qt::green));

    // Tapping the video tile hands the file to the system.
    UrlSink sink;
    // Routing file: URLs to the sink keeps the click from opening a real player; the handler is
    // unset before the checks so that it does not outlive this test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    QTest::mouseClick(tile(3), Qt::LeftButton, {}, tile(3)->rect().center());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(sink.urls.size(), 1);
    // The tile hands over an absolute file URL resolved against noteDir.
    EXPECT_EQ(sink.urls[0], QUrl::fromLocalFile(noteDir + QStringLiteral("/clip.mov")));
}

TEST_F(NoteMarkdownTest, TallPicturesAreLimitedTo420)
{
    // At 100x2000 the natural height is far above the limit, so the view must cap it at 420.
    QImage tall(100, 2000, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    ASSERT_TRUE(tall.save(noteDir + QStringLiteral("/tall.png")));
    auto view = show(QStringLiteral("![](tall.png)"));
    auto *picture = qobject_cast<PictureView *>(settled(view->blocks().at(0)));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->heightForWidth(600), 420);
    // The stored image is no taller than the cache height for this view, so the full 2000 px image
    // is not kept.
    EXPECT_LE(picture->image().height(), attachmentCacheHeight(picture)); // decoded small
}

TEST_F(NoteMarkdownTest, TablesCodeAndDiagrams)
{
    // Five blocks are expected: a paragraph, a table, a mermaid flowchart, a cpp fence and a
    // header-only table.
    const QString text = QStringLiteral(
        "Intro with `inline code` and [a link](https://example.org).\n\n"
        "| Name | Qty |\n|------|----:|\n| apples and pears | **3** |\n| figs | 12 |\n\n"
        "```mermaid\ngraph TD\nA-->B\n```\n\n"
        "```cpp\nint main() {}\n```\n\n"
        "| only | header |\n|---|---|\n");
    auto view = show(text);
    const QList<QWidget *> blocks = view->blocks();
    // The class names are printed only when the block count is wrong, to show what was built
    // instead.
    QStringList kinds;
    for (QWidget *b : blocks)
        kinds << QString::fromLatin1(b->metaObject()->className());
    ASSERT_EQ(blocks.size(), 5) << kinds.join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(qobject_cast<MarkdownTextBlock *>(blocks[0]), nullptr);

    auto *table = qobject_cast<MarkdownTable *>(blocks[1]);
    ASSERT_NE(table, nullptr);
    // A header row plus two body rows, with the header flag set only on the first.
    ASSERT_EQ(table->tableRows().size(), 3u);
    EXPECT_TRUE(table->tableRows()[0].header);
    EXPECT_FALSE(table->tableRows()[1].header);
    EXPECT_EQ(table->tableRows()[1].cells[1], QStringLiteral("3")); // formatting dropped
    // The "----:" separator right-aligns the second column.
    EXPECT_EQ(table->tableRows()[1].align[1], Qt::AlignRight);
    // Each column as wide as its widest cell.
    EXPECT_GT(table->columnWidths()[0], table->columnWidths()[1]);

    auto *diagram = qobject_cast<MermaidView *>(blocks[2]);
    ASSERT_NE(diagram, nullptr);
    // "graph TD" is drawn natively; its single edge A-->B gives two nodes.
    EXPECT_EQ(diagram->state(), MermaidView::State::native);
    EXPECT_EQ(diagram->flowchart()->graph().nodeIds.size(), 2u);

    // Other code stays text; so does inline code.
    EXPECT_NE(qobject_cast<MarkdownTextBlock *>(blocks[3]), nullptr);
    EXPECT_TRUE(static_cast<MarkdownTextBlock *>(blocks[3])->document()->toPlainText().contains(QStringLiteral("int main() {}")));
    EXPECT_TRUE(static_cast<MarkdownTextBlock *>(blocks[0])->document()->toPlainText().contains(QStringLiteral("inline code")));

    auto *headerOnly = qobject_cast<MarkdownTable *>(blocks[4]);
    ASSERT_NE(headerOnly, nullptr);
    // A table with only a header and a separator still yields a table, holding one row.
    EXPECT_EQ(headerOnly->tableRows().size(), 1u);
}

// A rule is a line of the outline colour across the column, wherever it stands: between
// paragraphs, and last after a code block (where it once fell past the document's end).
TEST_F(NoteMarkdownTest, RulesAreDrawnAfterTextAndAfterCode)
{
    const QRgb rule = MaterialTheme::scheme().outlineVariant.rgb();
    // A row counts as rule only when both the midpoint and the quarter point match the rule
    // colour, so glyph pixels are unlikely to pass. A result of exactly 1 means the line is one
    // pixel thick and drawn once.
    auto ruleRows = [&](QWidget *block) {
        const QImage image = block->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixel(image.width() / 2, y) == rule && image.pixel(image.width() / 4, y) == rule;
        return rows;
    };
    for (const QString &text : {QStringLiteral("above\n\n---\n\nbelow\n"), QStringLiteral("```\ncode\n```\n\n---\n")}) {
        auto view = show(text);
        // Events are processed so that the block is laid out before it is grabbed.
        QApplication::processEvents();
        auto *block = qobject_cast<MarkdownTextBlock *>(view->blocks().value(0));
        ASSERT_NE(block, nullptr) << text.toStdString();
        EXPECT_EQ(ruleRows(block), 1) << text.toStdString();
    }
}

// A long note: the first screen is there before the first paint, the rest is built after it
// without moving what is shown, and every block ends up once and in order.
QString longNote(int sections)
{
    QString text;
    // Each section tags its heading, paragraph, list, quote, code and table cell with its index,
    // so order and duplicates can be checked per section.
    for (int i = 0; i < sections; ++i)
        text += QStringLiteral("## Part%1\n\nWords%1 of a paragraph that runs on for a while, long enough to wrap over "
                               "a line or two of the reading column.\n\n- item%1\n- another\n\n> quote%1\n\n"
                               "```\ncode%1\n```\n\n| a | b |\n|---|---|\n| cell%1 | x |\n\n")
                    .arg(i);
    return text;
}

// The text of the note's text views and tables, in order.
QString shownText(NoteMarkdown &view)
{
    QString out;
    // Only text blocks and table cells are collected, each followed by a newline; pictures and
    // diagrams add nothing.
    for (QWidget *b : view.blocks()) {
        if (auto *text = qobject_cast<MarkdownTextBlock *>(b))
            out += text->document()->toPlainText() + QLatin1Char('\n');
        else if (auto *table = qobject_cast<MarkdownTable *>(b))
            for (const MarkdownTable::Row &row : table->tableRows())
                for (const QString &cell : row.cells)
                    out += cell + QLatin1Char('\n');
    }
    return out;
}

TEST_F(NoteMarkdownTest, ALongNoteShowsItsTopFirstAndBuildsTheRestBelow)
{
    constexpr int kSections = 150;
    auto view = show(longNote(kSections));
    QWidget *page = view->widget();
    // 150 sections are too many to build at once, so right after show the view is only partly
    // built.
    EXPECT_FALSE(view->isBuilt());
    EXPECT_GE(page->height(), view->viewport()->height()); // the first screen is full
    auto *first = page->findChild<MarkdownTextBlock *>();
    ASSERT_NE(first, nullptr);
    // The first block's place and text are recorded to prove that the later build neither moves
    // nor rewrites it.
    const QRect firstPlace = first->geometry();
    const QString firstText = first->document()->toPlainText();
    EXPECT_TRUE(firstText.startsWith(QStringLiteral("Part0")));

    QSignalSpy built(view.get(), &NoteMarkdown::built);
    // The remaining blocks are built after the first paint; this waits up to 20 s for built.
    ASSERT_TRUE(built.wait(20000));
    QApplication::processEvents();
    EXPECT_TRUE(view->isBuilt());
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(first->geometry(), firstPlace);
    EXPECT_EQ(first->document()->toPlainText(), firstText);

    const QString text = shownText(*view);
    qsizetype at = 0;
    for (int i = 0; i < kSections; ++i)
        for (const char *kind : {"Part", "Words", "item", "quote", "code", "cell"}) {
            const QString word = QLatin1String(kind) + QString::number(i);
            // The search starts at the previous match, so each word must come later in the text.
            // Word boundaries stop Part1 from matching inside Part10 or Part100.
            const qsizetype found = text.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)), at);
            ASSERT_GE(found, 0) << "missing or out of order: " << word.toStdString();
            // Counting over the whole text catches a block that was built twice.
            EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))), 1) << word.toStdString();
            at = found;
        }
}

// The text is cut into several documents where a run grows long; the cuts must not show: the
// documents stack exactly as high as the whole text in one document.
TEST_F(NoteMarkdownTest, CutTextRunsStackLikeOneDocument)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("# Head %1\n\nA paragraph of words that wraps over the column at least once, if not "
                               "twice, before it ends.\n\n- one\n- two\n  - nested\n\n1. first\n2. second\n\n"
                               "> quoted **words**\n\n```\nsome code\n```\n\nAfter the code.\n\n---\n\n")
                    .arg(i);
    auto view = show(text);
    const QList<QWidget *> blocks = view->blocks();
    // More than three blocks means the text was cut more than once; every block must still be a
    // text run.
    ASSERT_GT(blocks.size(), 3); // cut more than once
    QApplication::processEvents();
    const int width = blocks.front()->width();
    ASSERT_GT(width, 100);
    int stacked = 0;
    for (QWidget *b : blocks) {
        auto *run = qobject_cast<MarkdownTextBlock *>(b);
        ASSERT_NE(run, nullptr);
        stacked += run->heightForWidth(width);
    }
    // For reference, the same parse is written into one document with the same style and width.
    // The sum of the run heights may exceed that height by under one pixel per run.
    QTextDocument whole;
    MarkdownDocumentWriter writer(&whole, PreviewStyle::fromTheme());
    for (const MdNode &block : markdown::parse(text))
        writer.block(block);
    whole.setTextWidth(width);
    EXPECT_NEAR(stacked, whole.size().height(), blocks.size())
        << blocks.size() << " runs; each rounds its height up by under a pixel";
}

// The editor keeps the place when the view flips: a share of the whole height, which needs
// the whole note; and a rebuild (new text, new theme) comes back at the same pixel.
TEST_F(NoteMarkdownTest, TheScrollPlaceIsKeptThroughBuildsInSteps)
{
    const QString text = longNote(150);
    auto view = show(text);
    QScrollBar *bar = view->verticalScrollBar();
    // The fraction needs the whole height, so setting it forces a full build at once.
    view->setScrollFraction(0.5);
    EXPECT_TRUE(view->isBuilt());
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    // This allows 1 px for integer rounding of the half.
    EXPECT_NEAR(bar->value(), bar->maximum() / 2, 1);

    const int value = bar->value();
    // New text starts a fresh build in steps, yet the bar must already stand at the same pixel
    // before that build finishes.
    view->setMarkdown(text + QStringLiteral("\nOne more line.\n"), noteDir);
    EXPECT_FALSE(view->isBuilt());
    EXPECT_EQ(bar->value(), value); // the first paint is already at the place
    QSignalSpy built(view.get(), &NoteMarkdown::built);
    ASSERT_TRUE(built.wait(20000));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), value);
    // One extra line barely changes the total height, so the share stays near 0.5.
    EXPECT_NEAR(view->scrollFraction(), 0.5, 0.01);
}

// A picture inside a list is drawn in the text: a transparent stand-in of its size at once,
// the photo when a worker has decoded it, in the same room; one whose data breaks off after a
// readable header does not stay an empty hole (the broken-picture sign, or what could be read).
TEST_F(NoteMarkdownTest, PicturesInListsArriveLaterInTheirOwnRoom)
{
    QFile whole(noteDir + QStringLiteral("/my shot.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The first half of a readable PNG: its header can be read, but the pixel data stops short.
    write(QStringLiteral("cut.png"), whole.read(whole.size() / 2)); // its header, half its pixels
    // All three list items stay in one text block, with the two pictures inline in the text.
    auto view = show(QStringLiteral("- ![a](my%20shot.png) first\n- ![b](cut.png) second\n- after\n"));
    auto *text = qobject_cast<MarkdownTextBlock *>(view->blocks().value(0));
    ASSERT_NE(text, nullptr);
    QTextDocument *doc = text->document();
    // Inline pictures are registered as inline-image:N resources, numbered in order of appearance.
    auto resource = [doc](int n) {
        return doc->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("inline-image:%1").arg(n))).value<QImage>();
    };
    const int width = 600;
    // The height is taken before any decoding, to prove later that arrivals do not change it.
    const int height = text->heightForWidth(width);
    EXPECT_EQ(resource(1).size(), QSize(300, 200));
    // Right after show, the picture already has its final 300x200 size but is fully transparent,
    // so no decoding has happened yet.
    EXPECT_EQ(qAlpha(resource(1).pixel(150, 100)), 0) << "decoded on the interface thread";

    EXPECT_TRUE(QTest::qWaitFor([&] { return resource(1).pixelColor(150, 100) == QColor(Qt::red); }, 5000));
    // Any non-transparent pixel on the cut picture's middle row counts as arrival, whether that is
    // the broken-picture sign or the rows that could be read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage cut = resource(2);
            for (int x = 0; x < cut.width(); ++x)
                if (qAlpha(cut.pixel(x, cut.height() / 2)) > 0)
                    return true;
            return false;
        },
        5000));
    EXPECT_EQ(text->heightForWidth(width), height);
    // A new width of 601 forces a fresh layout, which must round up to the same height.
    text->document()->setTextWidth(width + 1); // laid out afresh: still the same room
    EXPECT_EQ(int(std::ceil(text->document()->size().height())), height);
}

TEST_F(NoteMarkdownTest, LinksAreDrawnButDoNothing)
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    auto view = show(QStringLiteral("[example](https://example.org) and more text"));
    auto *text = qobject_cast<MarkdownTextBlock *>(view->blocks().at(0));
    ASSERT_NE(text, nullptr);
    QTextCursor c(text->document());
    // Position 2 falls inside "example", which must be drawn underlined.
    c.setPosition(2);
    EXPECT_TRUE(c.charFormat().fontUnderline());
    // The clicks sweep the first 80 px of the link's line, and none of them may reach the https
    // handler.
    for (int x = 2; x < 80; x += 10)
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, 10));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(sink.urls.isEmpty());
}

} // namespace

#include "note_markdown_test.moc"
