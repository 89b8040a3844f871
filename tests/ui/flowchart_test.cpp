// The native flowchart: parsing the subset, the layered layout and the PNG export.
#include <QImage>

#include <gtest/gtest.h>

#include "render/flowchart.h"

using namespace quillon;
using namespace quillon::flowchart;

namespace {

// One expected edge: endpoint ids and the label, where an empty label means the arrow had none.
struct Edge {
    const char *from, *to, *label;
};

// One row of the parse table. When parses is false, parse must return no value and the remaining
// fields go unchecked.
struct ParseCase {
    const char *name;
    const char *code;
    bool parses;
    const char *direction;
    std::vector<std::pair<const char *, const char *>> nodes; // id, label in order
    std::vector<Edge> edges;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// The test stops as soon as parsing fails, so a failing row never reads direction, nodes or edges.
TEST_P(ParseTable, GivesTheGraph)
{
    const ParseCase &c = GetParam();
    const auto g = parse(QString::fromUtf8(c.code));
    ASSERT_EQ(g.has_value(), c.parses);
    if (!g)
        return;
    EXPECT_EQ(g->direction, QLatin1String(c.direction));
    // This is an ASSERT rather than an EXPECT so that the indexing loop below never runs past the
    // shorter list.
    ASSERT_EQ(g->nodeIds.size(), c.nodes.size());
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        EXPECT_EQ(g->nodeIds[i], QString::fromUtf8(c.nodes[i].first));
        // The id is streamed into the failure message so a wrong label names the node it belongs
        // to.
        EXPECT_EQ(g->label(g->nodeIds[i]), QString::fromUtf8(c.nodes[i].second)) << c.nodes[i].first;
    }
    // Edges are compared in order, so the parser must keep them in the order their lines appear.
    ASSERT_EQ(g->edges.size(), c.edges.size());
    for (size_t i = 0; i < c.edges.size(); ++i) {
        EXPECT_EQ(g->edges[i].from, QLatin1String(c.edges[i].from));
        EXPECT_EQ(g->edges[i].to, QLatin1String(c.edges[i].to));
        EXPECT_EQ(g->edges[i].label, QString::fromUtf8(c.edges[i].label));
    }
}

// The rows pin the accepted subset. The header keyword and direction are case-insensitive, RL maps
// to LR and BT/TB to TD, and a later header wins. Only plain --> arrows, with or without a
// |label|, create nodes; other arrow styles, bare ids, comments, styles and non-ASCII ids add
// nothing. The lambda turns each row's name into the test suffix, so names must be unique and made
// only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Flowchart, ParseTable,
    ::testing::Values(
        ParseCase{"HeaderOnly", "graph TD", true, "TD", {}, {}},
        ParseCase{"NoHeader", "sequenceDiagram\nA->>B: hi", false, "", {}, {}},
        ParseCase{"EmptyText", "", false, "", {}, {}},
        ParseCase{"FlowchartRlIsLeftToRight", "flowchart rl\nA-->B", true, "LR", {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"GraphBtIsTopDown", "graph BT\nA-->B", true, "TD", {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"GraphTbIsTopDown", "  GRAPH   tb  \nA-->B", true, "TD", {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"DirectionMustEndAWord", "graph TDX\nA-->B", false, "", {}, {}},
        ParseCase{"LaterHeaderReplacesDirection", "graph TD\nA-->B\ngraph LR", true, "LR", {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"HeaderMayComeLast", "A-->B\nflowchart LR; ignored", true, "LR", {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"EdgeForms", "graph TD\nA --> B\nA-->C\nA -->|yes| D\nA -->| no |E", true, "TD",
                  {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "D"}, {"E", "E"}},
                  {{"A", "B", ""}, {"A", "C", ""}, {"A", "D", "yes"}, {"A", "E", "no"}}},
        ParseCase{"OtherArrowsIgnored", "graph TD\nA -- yes --> B\nA ==> B\nA -.-> B\nA --- B", true, "TD", {}, {}},
        ParseCase{"LaterLabelWins", "graph TD\nA[Start]\nA[Begin]", true, "TD", {{"A", "Begin"}}, {}},
        ParseCase{"BlankLabelDoesNotReplace", "graph TD\nA[Start]\nA[  ]-->B", true, "TD", {{"A", "Start"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"FirstBlankLabelKept", "graph TD\nA[ ]", true, "TD", {{"A", " "}}, {}},
        ParseCase{"BareIdIgnored", "graph TD\nA", true, "TD", {}, {}},
        ParseCase{"DiamondAndRound", "graph TD\nB{Ok?}\nC(Round)\nD(mixed]", true, "TD", {{"B", "Ok?"}, {"C", "Round"}, {"D", "mixed"}}, {}},
        ParseCase{"LabelsTrimmedNotUnquoted", "graph TD\nA[ \"quoted\" ]", true, "TD", {{"A", "\"quoted\""}}, {}},
        ParseCase{"ChainYieldsFirstEdge", "graph TD\nA --> B --> C", true, "TD", {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}},
        ParseCase{"EdgeLabelsBothEnds", "graph LR\nA[One] --> B(Two)", true, "LR", {{"A", "One"}, {"B", "Two"}}, {{"A", "B", ""}}},
        ParseCase{"NonAsciiIdsIgnored", "graph TD\nÄ --> B\nx_1 --> y2", true, "TD", {{"x_1", "x_1"}, {"y2", "y2"}}, {{"x_1", "y2", ""}}},
        ParseCase{"CommentsAndStylesIgnored", "graph TD\n%% note\nstyle A fill:#f00\nsubgraph S\nA-->B\nend", true, "TD",
                  {{"A", "A"}, {"B", "B"}}, {{"A", "B", ""}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Worked numbers: a TD layer pitch is 96 (a 40-high box plus a 56 gap) after an 8 top margin. So
// the tops are 8, 104 and 200, and the height is 8 + 3 × 96 = 296. C ends at 240, so the height
// keeps a trailing 56 gap rather than an 8 bottom margin.
TEST(FlowchartLayout, ThreeNodeChainTakesThreeLayers)
{
    const Laid laid = layout(*parse(QStringLiteral("graph TD\nA-->B\nB-->C")));
    ASSERT_EQ(laid.boxes.size(), 3u);
    EXPECT_DOUBLE_EQ(laid.height, 8 + 3 * (40 + 56)); // 296
    EXPECT_DOUBLE_EQ(laid.box(QStringLiteral("A"))->rect.top(), 8);
    EXPECT_DOUBLE_EQ(laid.box(QStringLiteral("B"))->rect.top(), 104);
    EXPECT_DOUBLE_EQ(laid.box(QStringLiteral("C"))->rect.top(), 200);
    for (const Box &b : laid.boxes)
        EXPECT_DOUBLE_EQ(b.rect.height(), 40);
    // One box per layer: each centred on the widest layer, 8 from the left edge.
    const double widest = std::max({laid.boxes[0].rect.width(), laid.boxes[1].rect.width(), laid.boxes[2].rect.width()});
    EXPECT_DOUBLE_EQ(laid.width, widest + 16);
}

// R takes layer 0 and X, Y, Z share layer 1 in the order they first appear. Siblings sit 28 apart
// starting at x = 8, and the narrower layer is centred within the widest layer's extent.
TEST(FlowchartLayout, LayerIsCentredAndKeepsNodeOrder)
{
    const Laid laid = layout(*parse(QStringLiteral("graph TD\nR-->X\nR-->Y\nR-->Z")));
    const QRectF x = laid.box(QStringLiteral("X"))->rect, y = laid.box(QStringLiteral("Y"))->rect,
                 z = laid.box(QStringLiteral("Z"))->rect, r = laid.box(QStringLiteral("R"))->rect;
    EXPECT_DOUBLE_EQ(x.left(), 8);
    EXPECT_DOUBLE_EQ(y.left(), x.right() + 28);
    EXPECT_DOUBLE_EQ(z.left(), y.right() + 28);
    // across is the extent of the widest layer measured from the left margin; adding 16 gives the
    // 8 margin on both sides.
    const double across = z.right() - 8;
    EXPECT_DOUBLE_EQ(laid.width, across + 16);
    EXPECT_DOUBLE_EQ(r.left(), (across - r.width()) / 2 + 8);
}

// In LR mode layers become columns. B starts 56 after A's right edge, and C shares B's column,
// placed 68 (40 + 28) below it. The width again ends with a 56 gap after the last column, while
// the height is two stacked boxes plus 16 for the margins.
TEST(FlowchartLayout, LeftToRightStacksLayersSideways)
{
    const Laid laid = layout(*parse(QStringLiteral("graph LR\nA[short]-->B[a rather longer label]\nA-->C")));
    const QRectF a = laid.box(QStringLiteral("A"))->rect, b = laid.box(QStringLiteral("B"))->rect,
                 c = laid.box(QStringLiteral("C"))->rect;
    EXPECT_DOUBLE_EQ(a.left(), 8);
    EXPECT_DOUBLE_EQ(b.left(), 8 + a.width() + 56);
    EXPECT_DOUBLE_EQ(c.left(), b.left());
    EXPECT_DOUBLE_EQ(c.top(), b.top() + 68);
    // The second layer is as thick as its widest box.
    EXPECT_DOUBLE_EQ(laid.width, b.left() + std::max(b.width(), c.width()) + 56);
    EXPECT_DOUBLE_EQ(laid.height, (40 + 28 + 40) + 16);
}

// Box width is the measured label width plus 28 padding, clamped to 60..260. The one-letter label
// hits the floor and the 200-character label hits the ceiling.
TEST(FlowchartLayout, BoxWidthsAreClamped)
{
    const Laid laid = layout(*parse(QStringLiteral("graph TD\nA[i]\nB[%1]").arg(QString(200, QLatin1Char('W')))));
    EXPECT_DOUBLE_EQ(laid.box(QStringLiteral("A"))->rect.width(), 60);
    EXPECT_DOUBLE_EQ(laid.box(QStringLiteral("B"))->rect.width(), 260);
    const QString mid = QStringLiteral("Medium label");
    const Laid m = layout(*parse(QStringLiteral("graph TD\nA[%1]").arg(mid)));
    // A mid-length label falls inside the range, so its width must equal the unclamped formula.
    EXPECT_DOUBLE_EQ(m.boxes[0].rect.width(), std::clamp(labelWidth(mid) + 28, 60.0, 260.0));
}

TEST(FlowchartLayout, SelfEdgeClimbsUntilThePassLimit)
{
    // One node, one pass: A rises to rank 1, leaving rank 0 empty (it takes no space).
    const Laid one = layout(*parse(QStringLiteral("graph TD\nA-->A")));
    // An empty rank takes no space, so A still sits at the 8 margin and the height is that of a
    // single layer.
    EXPECT_DOUBLE_EQ(one.box(QStringLiteral("A"))->rect.top(), 8);
    EXPECT_DOUBLE_EQ(one.height, 8 + 96);
    // With a second node, two passes: B (rank A + 1) ends below A's final rank.
    const Laid two = layout(*parse(QStringLiteral("graph TD\nA-->A\nA-->B")));
    // This only checks relative order, since the self-edge keeps lifting A for as many passes as
    // there are nodes.
    EXPECT_LT(two.box(QStringLiteral("A"))->rect.top(), two.box(QStringLiteral("B"))->rect.top());
    // Two occupied ranks give 8 + 2 × 96 = 200 regardless of which rank numbers they ended on.
    EXPECT_DOUBLE_EQ(two.height, 8 + 2 * 96);
}

TEST(FlowchartLayout, CycleStopsAtThePassLimit)
{
    // A three-node cycle never settles; the test only checks that layout finishes with every box
    // placed and a positive height.
    const Laid laid = layout(*parse(QStringLiteral("graph TD\nA-->B\nB-->C\nC-->A")));
    EXPECT_EQ(laid.boxes.size(), 3u);
    EXPECT_GT(laid.height, 0);
}

// The PNG size in points adds another 8 margin on each side to the layout size. It is rasterised
// at scale 3, with the pixel size rounded up, on a white background, so the corner pixel must be
// white.
TEST(FlowchartRaster, PngAtScaleThreeOnWhite)
{
    const auto png = rasterizeToPng(QStringLiteral("graph TD\nA[Start]-->|go|B{Done?}"));
    ASSERT_TRUE(png.has_value());
    const Laid laid = layout(*parse(QStringLiteral("graph TD\nA[Start]-->|go|B{Done?}")));
    EXPECT_DOUBLE_EQ(png->w, laid.width + 16);
    EXPECT_DOUBLE_EQ(png->h, laid.height + 16);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png->png, "PNG"));
    EXPECT_EQ(image.width(), int(std::ceil(png->w * 3)));
    EXPECT_EQ(image.height(), int(std::ceil(png->h * 3)));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    // The first box's fill (primary container of the export seed) sits inside it.
    const QRectF a = laid.box(QStringLiteral("A"))->rect.translated(8, 8);
    const QColor fill = ColorScheme::fromSeed(kExportSeed, ColorScheme::Brightness::light).primaryContainer;
    EXPECT_EQ(QColor(image.pixel(int((a.left() + 4) * 3), int(a.center().y() * 3))), fill);
}

TEST(FlowchartRaster, NothingWithoutNodesOrHeader)
{
    // A header with no nodes yields no PNG, and so does text without a flowchart header.
    EXPECT_FALSE(rasterizeToPng(QStringLiteral("graph TD")).has_value());
    EXPECT_FALSE(rasterizeToPng(QStringLiteral("sequenceDiagram\nA->>B: hi")).has_value());
}

} // namespace
