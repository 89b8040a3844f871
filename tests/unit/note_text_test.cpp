// Text rules of note files: first line, slug, stamp, toggle detection and edit snippet.
#include <QDateTime>

#include <gtest/gtest.h>

#include "data/note_text.h"
#include "util/errors.h"

using namespace quillon;
using namespace quillon::notetext;

TEST(NoteText, FirstLine)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("\n\n## Hello world  \nbody"), QStringLiteral("Hello world")},
        {QStringLiteral("####"), QString()},
        {QString(), QString()},
        {QStringLiteral("   \t plain line\r\nnext"), QStringLiteral("plain line")},
        {QStringLiteral("\uFEFF# Заголовок\u00A0\n"), QStringLiteral("Заголовок")},
        {QStringLiteral("a # not a heading"), QStringLiteral("a # not a heading")},
        {QStringLiteral("#tag first"), QStringLiteral("tag first")},
        {QString(250, QLatin1Char('x')), QString(200, QLatin1Char('x'))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstLine(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(titleFor(QString()), QStringLiteral("Untitled"));
}

TEST(NoteText, FirstLineOfNotesWrittenElsewhere)
{
    // Notes of Obsidian, Jekyll and Hugo, READMEs and package documents: front matter,
    // comments and a leading picture or badge do not make the title.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("---\ntitle: Trip to Rome\ntags: [travel]\n---\n# Day one\n"), QStringLiteral("Trip to Rome")},
        {QStringLiteral("---\nlayout: post\ntitle: \"Quoted: a \\\"title\\\"\"\n---\nbody"), QStringLiteral("Quoted: a \"title\"")},
        {QStringLiteral("---\ntitle: 'It''s mine'\n...\nbody"), QStringLiteral("It's mine")},
        {QStringLiteral("---\ndate: 2024-01-02\n---\n\n## Real heading\ntext"), QStringLiteral("Real heading")},
        {QStringLiteral("---\ntitle:\n---\nFirst line"), QStringLiteral("First line")},
        {QStringLiteral("---\ntitle: >\n  folded\n---\nAfter block"), QStringLiteral("After block")},
        {QStringLiteral("<!-- generated, do not edit -->\n<!--\nmore\n-->\n# Package notes"), QStringLiteral("Package notes")},
        {QStringLiteral("![Project logo](logo.png)\n# Name"), QStringLiteral("Project logo")},
        {QStringLiteral("# [Docs](https://example.org/docs)"), QStringLiteral("Docs")},
        {QStringLiteral("[![Build](b.svg)](ci) [![Coverage](c.svg)](cov)\nText"), QStringLiteral("Build Coverage")},
        {QStringLiteral("![](empty-alt.png)\n\nThe real start"), QStringLiteral("The real start")},
        // Without these, the title is what it always was.
        {QStringLiteral("---\nnot front matter, never closed"), QStringLiteral("---")},
        {QStringLiteral("See [the docs](x) first"), QStringLiteral("See [the docs](x) first")},
        {QStringLiteral("<!-- unclosed comment\nline"), QStringLiteral("<!-- unclosed comment")},
        {QStringLiteral("text\n---\ntitle: not at the start\n---"), QStringLiteral("text")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstLine(c.text), c.expected) << c.text.toStdString();
}

TEST(NoteText, FirstLineNeverEndsInHalfASurrogatePair)
{
    const QString text = QString(199, QLatin1Char('a')) + QStringLiteral("😀tail");
    const QString line = firstLine(text);
    EXPECT_EQ(line.size(), 199);
    EXPECT_FALSE(line.back().isHighSurrogate());
}

TEST(NoteText, Slug)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("Привет, World! 2024"), QStringLiteral("привет-world-202")},
        {QStringLiteral("  --Hello__World--  "), QStringLiteral("hello-world")},
        {QStringLiteral("Ёлка и ЯБЛОКО"), QStringLiteral("ёлка-и-яблоко")},
        {QStringLiteral("日本語!!!"), QStringLiteral("note")},
        {QString(), QStringLiteral("note")},
        {QStringLiteral("a b"), QStringLiteral("a-b")},
        {QStringLiteral("abcdefghijklmno-xyz"), QStringLiteral("abcdefghijklmno")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(slugForFile(c.text), c.expected) << c.text.toStdString();
}

TEST(NoteText, StampIsLocalMinute)
{
    const QDateTime t(QDate(2025, 3, 4), QTime(9, 5, 59), Qt::LocalTime);
    EXPECT_EQ(stamp(t.toMSecsSinceEpoch()), QStringLiteral("20250304_0905"));
}

TEST(NoteText, Toggles)
{
    auto toggles = detectToggles(QStringLiteral("list\n- [ ] milk\n  - [x] eggs"),
                                 QStringLiteral("list\n- [x]  milk \n  - [ ] eggs"));
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0].action, QStringLiteral("check"));
    EXPECT_EQ(toggles[0].snippet, QStringLiteral("milk"));
    EXPECT_EQ(toggles[1].action, QStringLiteral("uncheck"));
    EXPECT_EQ(toggles[1].snippet, QStringLiteral("eggs"));

    EXPECT_TRUE(detectToggles(QStringLiteral("- [ ] a"), QStringLiteral("- [X] a")).empty()) << "only lower-case x";
    EXPECT_TRUE(detectToggles(QStringLiteral("- [ ] a"), QStringLiteral("new\n- [x] a")).empty())
        << "lines are matched by position";

    QString before, after;
    for (int i = 0; i < 7; ++i) {
        before += QStringLiteral("- [ ] item %1\n").arg(i);
        after += QStringLiteral("- [x] item %1\n").arg(i);
    }
    EXPECT_EQ(detectToggles(before, after).size(), 5u);
}

TEST(NoteText, EditSnippet)
{
    EXPECT_EQ(editSnippet(QStringLiteral("a\n- [ ] milk"), QStringLiteral("a\n- [x] milk")), QStringLiteral("- [x] milk"));
    EXPECT_EQ(editSnippet(QStringLiteral("a\nb\nc"), QStringLiteral("a\nb")), QString()) << "only removed lines";
    EXPECT_EQ(editSnippet(QStringLiteral("a"), QStringLiteral("a\n  added  ")), QStringLiteral("added"));
    const QString longLine(100, QLatin1Char('y'));
    EXPECT_EQ(editSnippet(QString(), longLine), QString(80, QLatin1Char('y')) + QStringLiteral("…"));
}

TEST(NoteText, DecodeUtf8RejectsMalformedBytes)
{
    EXPECT_EQ(decodeUtf8(QByteArray("Привет"), QStringLiteral("x")), QStringLiteral("Привет"));
    EXPECT_EQ(decodeUtf8(QByteArray("\xEF\xBB\xBFhi"), QStringLiteral("x")), QStringLiteral("\uFEFFhi"))
        << "a byte-order mark survives a round trip";
    EXPECT_THROW(decodeUtf8(QByteArray("ab\xFF\xFE"), QStringLiteral("x")), Error);
}
