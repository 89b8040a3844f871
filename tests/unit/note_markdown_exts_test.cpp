// How the preview reads a note: the image-target normalising and resolving, and the
// cmark-gfm element tree it renders from.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "util/markdown_tree.h"
#include "util/note_markdown_exts.h"

using namespace quillon;
using namespace quillon::noteMarkdown;

namespace {

// Each case expects the exact output of normalize. Only image targets ("![...](...)") that contain
// a space are rewritten: padding is trimmed, spaces become %20, non-ASCII characters are
// percent-encoded, and an existing "%" becomes %25 so "a b%20c" keeps its literal "%20". Link
// targets, angle-bracket targets and targets broken by a line end stay as written. Each image in a
// line is handled on its own.
TEST(Normalize, EncodesOnlyImageTargetsWithSpaces)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"![shot](my shot.png)", "![shot](my%20shot.png)"},
        {"![]( padded name.png )", "![](padded%20name.png)"},
        {"![a](no-space.png)", "![a](no-space.png)"},
        {"[link](my file.md)", "[link](my file.md)"},
        {"![x](Фото 1.jpg)", "![x](%D0%A4%D0%BE%D1%82%D0%BE%201.jpg)"},
        {"![x](a b%20c.png)", "![x](a%20b%2520c.png)"},
        {"![x](keep!$&'*+,;=:@?~_.png x)", "![x](keep!$&'*+,;=:@?~_.png%20x)"},
        {"![x](line\nbreak.png)", "![x](line\nbreak.png)"},
        {"![x](<angle form.png>)", "![x](<angle form.png>)"},
        {"one ![a](x y.png) two ![b](p q.svg)", "one ![a](x%20y.png) two ![b](p%20q.svg)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Fixture with a "Work" folder holding four empty files, one per kind the resolver tells apart.
// The files only need to exist, so nothing is written to them, and QTemporaryDir removes them all
// at teardown.
class ImageTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any path is built on an invalid temporary
        // directory.
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Work");
        QDir().mkpath(base);
        for (const char *name : {"my shot.png", "diagram.SVG", "clip.mov", "notes.pdf"}) {
            QFile f(base + QLatin1Char('/') + QString::fromUtf8(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The preview's path: normalize the text, parse it, take the image's src.
    QString srcOf(const QString &markdown)
    {
        // Goes through the same normalize-then-parse steps as the preview, so resolveImageTarget
        // gets the src cmark-gfm produced, such as "my%20shot.png" for "my shot.png". Only the
        // children of top-level blocks are searched, which is where an image in a plain paragraph
        // lands.
        const auto blocks = markdown::parse(normalize(markdown));
        for (const MdNode &b : blocks)
            for (const MdNode &c : b.children)
                if (c.is("img"))
                    return c.attr(QStringLiteral("src"));
        // The sentinel is not a file in base, so a parse that yields no image makes the cases
        // below fail visibly.
        return QStringLiteral("<no image>");
    }
    QTemporaryDir dir;
    QString base;
};

TEST_F(ImageTargets, ResolveAgainstTheNoteDirectory)
{
    using K = ImageTarget::Kind;
    struct Case {
        const char *markdown;
        K kind;
        const char *path; // relative to base, or absolute when starting with "/"
        const char *name;
    } cases[] = {
        {"![](my shot.png)", K::raster, "my shot.png", "my shot.png"},
        {"![](my%20shot.png)", K::raster, "my shot.png", "my shot.png"},
        {"![](<my shot.png>)", K::raster, "my shot.png", "my shot.png"},
        {"![](diagram.SVG)", K::svg, "diagram.SVG", "diagram.SVG"},
        {"![](clip.mov)", K::video, "clip.mov", "clip.mov"},
        {"![](gone.mov)", K::video, "gone.mov", "gone.mov"},
        {"![](missing.png)", K::raster, "missing.png", "missing.png"},
        {"![](notes.pdf)", K::file, "notes.pdf", "notes.pdf"},
        {"![](pic.png#frag)", K::raster, "pic.png", "pic.png"},
        {"![](/abs/pic.png)", K::raster, "/abs/pic.png", "pic.png"},
        {"![](file:///abs/other.jpg)", K::raster, "/abs/other.jpg", "other.jpg"},
    };
    for (const Case &c : cases) {
        const auto t = resolveImageTarget(srcOf(QString::fromUtf8(c.markdown)), base);
        ASSERT_TRUE(t.has_value()) << c.markdown;
        EXPECT_EQ(t->kind, c.kind) << c.markdown;
        // A relative expected path is joined to base with one '/', so "my shot.png" expects
        // "<tmp>/Work/my shot.png" with the space decoded.
        const QString want = c.path[0] == '/' ? QString::fromUtf8(c.path) : base + QLatin1Char('/') + QString::fromUtf8(c.path);
        EXPECT_EQ(t->path, want) << c.markdown;
        EXPECT_EQ(t->name, QString::fromUtf8(c.name)) << c.markdown;
    }
}

// An https address resolves to network, keeping the URL and using the whole address as the name.
// The ftp, javascript: and smb targets still resolve to a value, with kind refused rather than
// nullopt.
TEST_F(ImageTargets, WebAddressesAreFetchedOtherSchemesNever)
{
    const auto web = resolveImageTarget(QStringLiteral("https://example.org/a.png"), base);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->kind, ImageTarget::Kind::network);
    EXPECT_EQ(web->url, QUrl(QStringLiteral("https://example.org/a.png")));
    EXPECT_EQ(web->name, QStringLiteral("https://example.org/a.png"));
    for (const char *other : {"ftp://host/a.png", "javascript:alert(1)", "smb://server/share/a.png"}) {
        const auto t = resolveImageTarget(QString::fromUtf8(other), base);
        ASSERT_TRUE(t) << other;
        EXPECT_EQ(t->kind, ImageTarget::Kind::refused) << other;
    }
}

// One document covering each block and inline the tree maps to element tags. Blocks are checked by
// index, so their order in the source text matters.
TEST(MarkdownTree, BlocksAndInlinesAsElements)
{
    const auto blocks = markdown::parse(QStringLiteral(
        "# Title\n\nSome **bold** and *it* ~~gone~~ `code` [l](http://x \"t\") www.auto.org\nnext\n\n"
        "- [x] done\n- [ ] todo\n\n3. three\n4. four\n\n> quoted\n\n---\n\n"
        "```mermaid extra\ngraph TD\nA-->B\n```\n\n| a | b |\n|:-|-:|\n| 1 | **2** |\n\n<div>raw</div>\n"));
    // At least the nine blocks indexed below must be present.
    ASSERT_GE(blocks.size(), 9u);
    EXPECT_TRUE(blocks[0].is("h1"));
    EXPECT_EQ(blocks[0].textContent(), QStringLiteral("Title"));

    const MdNode &p = blocks[1];
    ASSERT_TRUE(p.is("p"));
    QStringList tags;
    for (const MdNode &c : p.children)
        tags << (c.isText ? QStringLiteral("#") : c.tag);
    EXPECT_TRUE(tags.contains(QStringLiteral("strong")));
    EXPECT_TRUE(tags.contains(QStringLiteral("em")));
    EXPECT_TRUE(tags.contains(QStringLiteral("del")));
    EXPECT_TRUE(tags.contains(QStringLiteral("code")));
    // The two anchors are the explicit link and the www autolink from the GFM extension. The next
    // check shows that a soft line break stays "\n" in the text.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), QStringLiteral("a")), 2); // link + autolink
    EXPECT_TRUE(p.textContent().contains(QStringLiteral("www.auto.org\nnext")));

    const MdNode &tasks = blocks[2];
    ASSERT_TRUE(tasks.is("ul"));
    ASSERT_EQ(tasks.children.size(), 2u);
    // A task item's first child is an input whose checked attribute is the string "true" or
    // "false".
    EXPECT_TRUE(tasks.children[0].children[0].is("input"));
    EXPECT_EQ(tasks.children[0].children[0].attr(QStringLiteral("checked")), QStringLiteral("true"));
    EXPECT_EQ(tasks.children[1].children[0].attr(QStringLiteral("checked")), QStringLiteral("false"));
    EXPECT_EQ(tasks.children[1].textContent(), QStringLiteral("todo"));

    EXPECT_TRUE(blocks[3].is("ol"));
    EXPECT_EQ(blocks[3].attr(QStringLiteral("start")), QStringLiteral("3"));
    EXPECT_TRUE(blocks[4].is("blockquote"));
    EXPECT_TRUE(blocks[5].is("hr"));

    const MdNode &pre = blocks[6];
    ASSERT_TRUE(pre.is("pre"));
    // The first word of the info string becomes the code element's class, and "extra" is dropped.
    EXPECT_EQ(pre.children[0].attr(QStringLiteral("class")), QStringLiteral("language-mermaid"));
    EXPECT_EQ(pre.textContent(), QStringLiteral("graph TD\nA-->B\n"));

    const MdNode &table = blocks[7];
    ASSERT_TRUE(table.is("table"));
    ASSERT_EQ(table.children.size(), 2u);
    EXPECT_TRUE(table.children[0].is("thead"));
    // Alignments from the delimiter row (":-" left, "-:" right) land on header and body cells
    // alike.
    EXPECT_TRUE(table.children[0].children[0].children[0].is("th"));
    EXPECT_EQ(table.children[0].children[0].children[0].attr(QStringLiteral("align")), QStringLiteral("left"));
    EXPECT_EQ(table.children[1].children[0].children[1].attr(QStringLiteral("align")), QStringLiteral("right"));
    EXPECT_EQ(table.children[1].children[0].children[1].textContent(), QStringLiteral("2"));

    // Raw HTML stays a text node carrying its source and is not parsed into elements.
    EXPECT_TRUE(blocks[8].isText);
    EXPECT_TRUE(blocks[8].text.startsWith(QStringLiteral("<div>raw</div>")));
}

// Parses on several threads at once each read the extensions' inline syntax: cmark-gfm keeps
// the characters that start it in one table for the whole process, and a parse that ends on
// one thread must not take them away from a parse still reading on another.
TEST(MarkdownTree, ParsesOnSeveralThreadsAtOnceEachReadStrikethroughAndAutolinks)
{
    // Builds 400 paragraphs, each with one strikethrough and one autolink, so each parse of it
    // overlaps many short parses on the other threads.
    QString long_;
    for (int i = 0; i < 400; ++i)
        long_ += QStringLiteral("word ~~gone %1~~ and www.site%1.org here\n\n").arg(i);
    const QString short_ = QStringLiteral("~~x~~ www.e.org");
    // Atomic because all three threads increment it. Assertions run only on the main thread after
    // the joins.
    std::atomic<int> wrong{0};
    auto parseMany = [&](const QString &text, int times, int strikes) {
        for (int i = 0; i < times; ++i) {
            const QByteArray html = GfmTree::toHtml(text);
            // Each result must hold exactly `strikes` del tags and link anchors. A parse that lost
            // the extensions' start characters midway would show fewer.
            if (html.count("<del>") != strikes || html.count("<a href") != strikes)
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(parseMany, long_, 30, 400);
    threads.emplace_back(parseMany, short_, 3000, 1);
    threads.emplace_back(parseMany, short_, 3000, 1);
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
