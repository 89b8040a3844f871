// The source editor's formatting commands and the notes screens' fixed time texts.
#include <QDateTime>

#include <gtest/gtest.h>

#include "util/markdown_format.h"
#include "util/time_format.h"

using namespace quillon;

namespace {

// A state written with "{" and "}" marking the selection ("|" for a bare cursor).
TextSelectionState parse(QString marked)
{
    // A '|' marks a bare cursor. Otherwise '{' and '}' mark the selection. The index of '}' is
    // taken after '{' is removed, so both are positions in the unmarked text: "say {hello} world"
    // gives start 4 and end 9.
    TextSelectionState s;
    if (const int c = int(marked.indexOf(QLatin1Char('|'))); c >= 0) {
        marked.remove(c, 1);
        s.selectionStart = s.selectionEnd = c;
    } else {
        const int a = int(marked.indexOf(QLatin1Char('{')));
        marked.remove(a, 1);
        const int b = int(marked.indexOf(QLatin1Char('}')));
        marked.remove(b, 1);
        s.selectionStart = a;
        s.selectionEnd = b;
    }
    s.text = marked;
    return s;
}

// Applies the replacement and writes the markers back at its resulting selection. '}' is inserted
// first so inserting '{' before it cannot shift its index.
QString show(const TextSelectionState &s, const TextReplacement &r)
{
    QString t = r.applyTo(s.text);
    if (r.selectionStart == r.selectionEnd)
        return t.insert(r.selectionStart, QLatin1Char('|'));
    t.insert(r.selectionEnd, QLatin1Char('}'));
    return t.insert(r.selectionStart, QLatin1Char('{'));
}

struct WrapCase {
    const char *name, *before, *prefix, *suffix, *after;
};

// With an empty suffix the prefix closes the selection too, as the bold rows show. A second
// application that finds the marks inside or around the selection removes them.
const WrapCase kWrap[] = {
    {"bold adds and keeps the word selected", "say {hello} world", "**", "", "say **{hello}** world"},
    {"bold again removes", "say {**hello**} world", "**", "", "say {hello} world"},
    {"bold again on the selection it left removes", "say **{hello}** world", "**", "", "say {hello} world"},
    {"italic inside bold adds", "**{b}**", "*", "", "***{b}***"},
    {"link removed from the selection it left", "[{site}](url)", "[", "](url)", "{site}"},
    {"empty selection puts the cursor between the marks", "ab|cd", "**", "", "ab**|**cd"},
    {"link on empty selection", "see |", "[", "](url)", "see [|](url)"},
    {"link around a word", "{site}", "[", "](url)", "[{site}](url)"},
    {"link removed again", "{[site](url)}", "[", "](url)", "{site}"},
    {"too short to hold both marks is wrapped", "{**}", "**", "", "**{**}**"},
    {"strike", "{x}", "~~", "", "~~{x}~~"},
    {"code removes the outer marks only", "{`a` b`}", "`", "", "{a` b}"},
    {"marks only on one side are added", "{**a}", "**", "", "**{**a}**"},
    {"multi-line selection", "{a\nb}", "*", "", "*{a\nb}*"},
};

struct PrefixCase {
    const char *name, *before, *prefix, *after;
};

// The whole lines touched by the selection are affected, and the cursor ends at the end of the
// last one. If every line already has the mark, it is removed; otherwise every line gets it, even
// one that has it.
const PrefixCase kPrefix[] = {
    {"cursor at the very start prefixes the first line", "|title\nbody", "# ", "# title|\nbody"},
    {"middle line only", "a\nb|b\nc", "- ", "a\n- bb|\nc"},
    {"mixed lines all get the mark", "{one\n- two}", "- ", "- one\n- - two|"},
    {"all marked lines lose it", "{- one\n- two}", "- ", "one\ntwo|"},
    {"selection inside lines widens to whole lines", "x{yz\nab}c\nd", "> ", "> xyz\n> abc|\nd"},
    {"checklist", "|task", "- [ ] ", "- [ ] task|"},
    {"empty text", "|", "# ", "# |"},
    {"cursor on an empty last line", "a\n|", "- ", "a\n- |"},
    {"selection ending right before a line feed", "{a}\nb", "# ", "# a|\nb"},
};

} // namespace

TEST(MarkdownFormat, WrapSelection)
{
    for (const auto &c : kWrap) {
        SCOPED_TRACE(c.name);
        const auto s = parse(QString::fromUtf8(c.before));
        const auto r = wrapSelection(s, QString::fromUtf8(c.prefix), QString::fromUtf8(c.suffix));
        // Both commands return an optional that is empty when there is nothing to act on, so each
        // row first requires a result.
        ASSERT_TRUE(r);
        EXPECT_EQ(show(s, *r).toStdString(), c.after);
    }
}

TEST(MarkdownFormat, PrefixLines)
{
    for (const auto &c : kPrefix) {
        SCOPED_TRACE(c.name);
        const auto s = parse(QString::fromUtf8(c.before));
        const auto r = prefixLines(s, QString::fromUtf8(c.prefix));
        ASSERT_TRUE(r);
        EXPECT_EQ(show(s, *r).toStdString(), c.after);
    }
}

TEST(MarkdownFormat, NoSelectionDoesNothingAndOutOfRangeIsClamped)
{
    // -1 for both ends means no selection, and neither command gives a result.
    TextSelectionState none{QStringLiteral("abc"), -1, -1};
    EXPECT_FALSE(wrapSelection(none, QStringLiteral("**")));
    EXPECT_FALSE(prefixLines(none, QStringLiteral("# ")));

    TextSelectionState beyond{QStringLiteral("abc"), 1, 99};
    const auto r = wrapSelection(beyond, QStringLiteral("*"));
    ASSERT_TRUE(r);
    // The end 99 is clamped to the text length 3, so "bc" is wrapped: "a*bc*".
    EXPECT_EQ(r->applyTo(beyond.text), QStringLiteral("a*bc*"));

    // A selection made backwards (anchor after the cursor) acts like the forward one.
    TextSelectionState backwards{QStringLiteral("abc"), 2, 0};
    EXPECT_EQ(wrapSelection(backwards, QStringLiteral("*"))->applyTo(backwards.text), QStringLiteral("*ab*c"));
}

TEST(TimeFormat, PadsEverythingButTheYear)
{
    const auto ms = [](int y, int mo, int d, int h, int mi, int s, int z) {
        // Built in local time so the expected texts hold whatever the machine's time zone is.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, z), Qt::LocalTime).toMSecsSinceEpoch();
    };
    EXPECT_EQ(timefmt::minutes(ms(2024, 3, 7, 9, 5, 0, 0)), QStringLiteral("2024-03-07 09:05"));
    // The year is not padded: 987 stays three digits.
    EXPECT_EQ(timefmt::minutes(ms(987, 12, 31, 23, 59, 0, 0)), QStringLiteral("987-12-31 23:59"));
    EXPECT_EQ(timefmt::milliseconds(ms(2025, 3, 4, 9, 5, 7, 120)), QStringLiteral("2025-03-04 09:05:07.120"));
    // Milliseconds are padded to three digits, so 5 becomes "005".
    EXPECT_EQ(timefmt::milliseconds(ms(2025, 3, 4, 9, 5, 7, 5)), QStringLiteral("2025-03-04 09:05:07.005"));
    EXPECT_EQ(timefmt::clock(ms(2025, 3, 4, 0, 7, 0, 0)), QStringLiteral("00:07"));
    EXPECT_EQ(timefmt::clockSeconds(ms(2025, 3, 4, 0, 7, 3, 0)), QStringLiteral("00:07:03"));
    EXPECT_EQ(timefmt::dayMonthYear(ms(2025, 3, 4, 22, 0, 0, 0)), QStringLiteral("04.03.2025"));
}
