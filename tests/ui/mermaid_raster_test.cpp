// The web renderer's parts that need no web engine: keys, the page text and the bounded cache.
#include <QColor>

#include <gtest/gtest.h>

#include "render/mermaid_raster.h"

using namespace quillon;

namespace {

// Builds a fake rendered image whose payload is exactly `bytes` bytes of filler, with a 10 by 10
// size. The cache charges below then depend only on that byte count.
MermaidPng png(int bytes) { return {QByteArray(bytes, 'x'), 10, 10}; }

// The key joins three parts with '|': the brightness as "true" or "false", the background text,
// and the source trimmed of surrounding blank lines and spaces. colorText gives lowercase #rrggbb,
// so (18, 10, 171) becomes 12, 0a and ab.
TEST(MermaidRasterKey, BrightnessBackgroundAndTrimmedSource)
{
    EXPECT_EQ(MermaidRaster::key(QStringLiteral("\n\n  sequenceDiagram\nA->>B: x \n\n"), QStringLiteral("#fafafa"), true),
              QStringLiteral("true|#fafafa|sequenceDiagram\nA->>B: x"));
    EXPECT_EQ(MermaidRaster::key(QStringLiteral("pie"), QStringLiteral("#ffffff"), false), QStringLiteral("false|#ffffff|pie"));
    EXPECT_EQ(MermaidRaster::colorText(QColor(255, 255, 255)), QStringLiteral("#ffffff"));
    EXPECT_EQ(MermaidRaster::colorText(QColor(18, 10, 171)), QStringLiteral("#120aab"));
}

TEST(MermaidRasterPage, SourceIsEscapedAndStrict)
{
    // The source holds a closing pre tag and a script tag. The page must carry them as escaped
    // text, so the diagram cannot add markup. Mermaid must run with strict security and HTML
    // labels off, using the dark theme for true and the default theme for false.
    const QString page = MermaidRaster::html(QStringLiteral("graph TD\nA[</pre><script>alert(1)</script>] --> B & C"), true,
                                             QStringLiteral("#101418"));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert(1)")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;/pre&gt;&lt;script&gt;alert(1)&lt;/script&gt;] --&gt; B &amp; C")));
    EXPECT_TRUE(page.contains(QStringLiteral("securityLevel: \"strict\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("theme: \"dark\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("htmlLabels: false")));
    EXPECT_TRUE(page.contains(QStringLiteral("background:#101418")));
    EXPECT_FALSE(page.contains(QStringLiteral("loose")));
    EXPECT_TRUE(MermaidRaster::html(QStringLiteral("x"), false, QStringLiteral("#ffffff")).contains(QStringLiteral("theme: \"default\"")));
}

TEST(MermaidRasterCache, LeastRecentlyUsedGoesFirstWithinTheLimit)
{
    MermaidRaster::clearCache();
    const QString bg = QStringLiteral("#ffffff");
    auto keyOf = [&](const char *s) { return MermaidRaster::key(QString::fromLatin1(s), bg, false); };
    // An entry is charged its payload bytes plus two bytes per key character. A key of k
    // characters therefore costs 1000 + 2k, and the limit is set to hold exactly three such
    // entries.
    const qint64 entry = 1000 + keyOf("a").size() * 2;
    MermaidRaster::setCacheLimit(3 * entry);
    MermaidRaster::store(keyOf("a"), png(1000));
    MermaidRaster::store(keyOf("b"), png(1000));
    MermaidRaster::store(keyOf("c"), png(1000));
    EXPECT_EQ(MermaidRaster::cacheBytes(), 3 * entry);
    // A hit makes "a" the most recent, so "b" is the one to go.
    ASSERT_TRUE(MermaidRaster::cached(QStringLiteral("  a\n"), bg, false));
    MermaidRaster::store(keyOf("d"), png(1000));
    EXPECT_EQ(MermaidRaster::cacheEntries(), 3);
    EXPECT_TRUE(MermaidRaster::cached(QStringLiteral("a"), bg, false));
    EXPECT_FALSE(MermaidRaster::cached(QStringLiteral("b"), bg, false));
    EXPECT_TRUE(MermaidRaster::cached(QStringLiteral("c"), bg, false));
    EXPECT_TRUE(MermaidRaster::cached(QStringLiteral("d"), bg, false));
    // Another brightness or background is another entry.
    EXPECT_FALSE(MermaidRaster::cached(QStringLiteral("a"), bg, true));
    EXPECT_FALSE(MermaidRaster::cached(QStringLiteral("a"), QStringLiteral("#000000"), false));
    // Storing a key again replaces it without counting it twice.
    MermaidRaster::store(keyOf("a"), png(500));
    // Storing "a" again at 500 bytes lowers its charge from entry to entry - 500. The total drops
    // by 500 rather than growing by another entry.
    EXPECT_EQ(MermaidRaster::cacheBytes(), 2 * entry + entry - 500);
    // An image bigger than the whole limit is kept alone: it is the one on screen.
    MermaidRaster::store(keyOf("huge"), png(10 * 1000));
    EXPECT_EQ(MermaidRaster::cacheEntries(), 1);
    EXPECT_TRUE(MermaidRaster::cached(QStringLiteral("huge"), bg, false));
    // The limit and the contents are process-wide, so both are put back for the tests that run
    // after this one.
    MermaidRaster::setCacheLimit(MermaidRaster::kDefaultCacheBytes);
    MermaidRaster::clearCache();
}

TEST(MermaidRasterMessages, OnlyAWellFormedAnswerGivesAnImage)
{
    // Each message stands for what the page posts back. Only an object with a base64 string png
    // and numeric w and h gives an image. An error object, a null, number or non-base64 png, a
    // string width, text that is not JSON, and a JSON array all give nothing.
    struct Case {
        const char *message;
        bool image;
    } cases[] = {
        {R"({"png":"iVBORw0KGgo=","w":120,"h":80.5})", true},
        {R"({"error":"Parse error on line 2"})", false},
        {R"({"png":null})", false},
        {R"({"png":42,"w":1,"h":1})", false},
        {R"({"png":"iVBORw0KGgo=","w":"120","h":80})", false},
        {R"({"png":"***","w":1,"h":1})", false},
        {R"(not json)", false},
        {R"([1,2])", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MermaidRaster::parseMessage(QString::fromUtf8(c.message)).has_value(), c.image) << c.message;
    const auto image = MermaidRaster::parseMessage(QString::fromUtf8(cases[0].message));
    // The png field is base64-decoded, and w and h stay fractional (80.5 here) rather than being
    // rounded.
    EXPECT_EQ(image->png, QByteArray::fromBase64("iVBORw0KGgo="));
    EXPECT_DOUBLE_EQ(image->w, 120);
    EXPECT_DOUBLE_EQ(image->h, 80.5);
}

} // namespace
