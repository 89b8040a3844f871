// The diagram builder's model: reading Mermaid flowcharts and writing them back.
#include <gtest/gtest.h>

#include "util/mermaid_builder_model.h"

using namespace quillon::diagram;

TEST(MermaidBuilderModel, ParseFollowsTheLineRules)
{
    const auto rl = parse(QStringLiteral("flowchart RL\n  A[One] --> B[Two]\n"));
    ASSERT_TRUE(rl);
    EXPECT_EQ(rl->direction, QStringLiteral("TD"));
    const auto lr = parse(QStringLiteral("graph lr\nA-->B"));
    ASSERT_TRUE(lr);
    EXPECT_EQ(lr->direction, QStringLiteral("LR"));
    // No node or edge line: nothing parsed, a header alone is not enough.
    EXPECT_FALSE(parse(QStringLiteral("sequenceDiagram\n  A->>B: hi\n")));
    EXPECT_FALSE(parse(QStringLiteral("graph TD\n")));

    // Labels written on either side of an arrow are kept, so a diagram opened and inserted
    // again loses none of them; a later non-empty label replaces an earlier one.
    const auto edge = parse(QStringLiteral("graph TD\nA[Start] --> B{Ok?}\nB -->|no| A\nB --> C(Done)\nA[Begin]\n"));
    ASSERT_TRUE(edge);
    ASSERT_EQ(edge->blocks.size(), 3);
    EXPECT_EQ(edge->blocks[0].label, QStringLiteral("Begin"));
    EXPECT_EQ(edge->blocks[1].label, QStringLiteral("Ok?"));
    EXPECT_EQ(edge->blocks[2].label, QStringLiteral("Done"));
    const auto again = parse(mermaid(*edge));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->blocks.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again->blocks[i].label, edge->blocks[i].label);
    EXPECT_EQ(linkText(*again, again->links[1]), QStringLiteral("Ok? → Begin  (no)"));
    // Empty brackets on the source side keep the id as the label.
    EXPECT_EQ(parse(QStringLiteral("graph TD\nA[] --> B"))->blocks[0].label, QStringLiteral("A"));

    const auto labelled = parse(QStringLiteral("graph TD\nA -->| yes | B\nB --> A\n"));
    ASSERT_EQ(labelled->links.size(), 2);
    EXPECT_EQ(labelled->links[0].label, QStringLiteral("yes"));
    EXPECT_EQ(labelled->links[1].from, labelled->blocks[1].id);
    // Labels in brackets are taken as written.
    EXPECT_EQ(parse(QStringLiteral("X[ spaced ]"))->blocks[0].label, QStringLiteral(" spaced "));
}

TEST(MermaidBuilderModel, IdsComeFromOneCounterAndReopeningRenumbers)
{
    const Block a = Block::create(QStringLiteral("a"));
    const Block b = Block::create(QStringLiteral("b"));
    EXPECT_EQ(b.id, a.id + 1);
    Diagram d;
    d.direction = QStringLiteral("LR");
    d.blocks = {a, b};
    d.links = {Link{a.id, b.id, QStringLiteral("go")}};
    const auto again = parse(mermaid(d));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->direction, QStringLiteral("LR"));
    ASSERT_EQ(again->blocks.size(), 2);
    EXPECT_GT(again->blocks[0].id, b.id);
    EXPECT_EQ(again->blocks[0].label, QStringLiteral("a"));
    EXPECT_EQ(again->links.size(), 1);
    EXPECT_EQ(again->links[0].label, QStringLiteral("go"));
}

TEST(MermaidBuilderModel, MermaidAndBlockWriteTheExactText)
{
    Diagram d;
    d.blocks = {Block{QStringLiteral("Start"), 0}, Block{QStringLiteral("a[1]"), 1}};
    d.links = {Link{0, 1, {}}, Link{1, 0, QStringLiteral("b[x]")}, Link{0, 0, QStringLiteral("  ")}};
    const QString text = QStringLiteral("graph TD\n  N0[Start]\n  N1[a(1)]\n  N0 --> N1\n  N1 -->|b(x)| N0\n  N0 --> N0\n");
    EXPECT_EQ(mermaid(d), text);
    EXPECT_EQ(block(d), QStringLiteral("\n```mermaid\n") + text + QStringLiteral("```\n"));
}

TEST(MermaidBuilderModel, LinkTextsAndBlockRemoval)
{
    Diagram d;
    d.blocks = {Block{QStringLiteral("A"), 10}, Block{QStringLiteral("B"), 11}, Block{QStringLiteral("C"), 12}};
    d.links = {Link{10, 11, {}}, Link{12, 11, QStringLiteral("why")}, Link{10, 12, {}}};
    EXPECT_EQ(linkText(d, d.links[0]), QStringLiteral("A → B"));
    EXPECT_EQ(linkText(d, d.links[1]), QStringLiteral("C → B  (why)"));
    EXPECT_EQ(linkText(d, Link{10, 99, {}}), QStringLiteral("A → ?"));
    // Deleting a block that two links point at removes both.
    removeBlock(d, 11);
    EXPECT_EQ(d.blocks.size(), 2);
    ASSERT_EQ(d.links.size(), 1);
    EXPECT_EQ(d.links[0], (Link{10, 12, {}}));
}
